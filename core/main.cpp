// Entry of the module's process.
#include "core/include/LoadModule.h"
#include "core/lm_alg.h"
#include "platform/ose/ose.h"

extern "C" void lm_alg_main() {
    LmAlgInit();
    stop(current_process());
}
