// "Datalight FlashFX Pro 3.0": the top of the device is a reserved block
// area whose blocks replace the bad user blocks; the highest pair of free
// reserved blocks carries the block map page in page 0, the image goes one
// to one onto the user blocks below.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/common/BBMarkDesc.h"
#include "bbm/common/FailedSockets.h"
#include "bbm/schemes/flashfx_monahans/FlashFxMapPage.h"

class BBMgrDatalight_v3 : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgrDatalight_v3)
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_BMPLogBlock + 2; }
    uint32_t NumBlocksReadGet() override { return m_BMPLogBlock; }
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
    uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

    // Both copies of the map page of every socket; true when a socket failed
    // and the host asked to stop.
    virtual bool BMPBufferGenerate();
    // Socket d's map: bad reserved blocks, the map pair and the replacements
    // (kept as the list entries' companions). The upper map block, or
    // NO_BLOCK when the reserved area holds no free adjacent pair.
    virtual uint32_t BlockMapGenerate(int d, uint32_t* map, bool from_top);

    uint32_t MapLogBlock() const { return m_BMPLogBlock; }
    uint32_t MapPhysBlock(int d) const { return m_BMPPhyBlock[d]; }
    uint8_t FailedMask() const { return m_failed.Mask(); }

protected:
    // The map page of `copy` of socket d as the last generation left it.
    uint8_t* MapPage(int d, int copy) const { return m_BMPBuf_p[d][copy]; }
    // v3's page data; true for page 0 of a map block, where `pointer` holds
    // each socket's map page (null for a failed socket).
    bool MapPageData(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window);

    uint32_t m_UBABlocks = 0;
    uint32_t m_RBABlocks = 0;
    uint32_t m_UBAStart = 0;
    uint32_t m_BMPLogBlock = 0;
    uint32_t m_PageBytes = 0;

private:
    void ReleaseOwned();

    uint8_t* m_BMPBuf_p[MAX_SOCKET_NUM][2] = {};
    uint8_t* m_FFPage_p = nullptr;
    bbm::MarkDesc m_SpecialBBmark;
    uint32_t m_BMPPhyBlock[MAX_SOCKET_NUM] = {};
    bbm::FailedSockets m_failed;
};
