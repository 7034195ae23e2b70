// "FlashFX Pro 3.0 with MarvelECC": the FlashFX Pro 3.0 map page on the
// highest pair of adjacent good blocks, replacements counted down below it,
// and the Monahans 6-byte code of every map sector in the spare area.
#pragma once

#include "bbm/schemes/flashfx_monahans/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v3MVECC : public BBMgrDatalight_v3 {
    BB_SCHEME_MEMBERS(BBMgrDatalight_v3MVECC)
    using BBMgrDatalight_v3::BBMgrDatalight_v3;

    bool BMPBufferGenerate() override;
    // The arithmetic walk; NO_BLOCK when the socket needs more reserved
    // blocks or map entries than there are.
    uint32_t BlockMapGenerate(int d, uint32_t* map, bool from_top) override;

private:
    void WriteSectorCodes(uint8_t* page);
};
