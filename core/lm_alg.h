#pragma once

// The module process body; it never returns.
void LmAlgInit();
