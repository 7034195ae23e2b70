// The SG bad-block table scheme: the plain skip walk for the image and, on
// every socket, two copies of the SG bad-block table in pages 0 and 1 of the
// highest and the second-highest good block.
#pragma once

#include "bbm/common/SocketBlockMaps.h"
#include "bbm/schemes/table_page/TablePageScheme.h"

class BBMgr_SG_BBT : public bbm::TablePageScheme<BBMgr_Skip> {
    BB_SCHEME_MEMBERS(BBMgr_SG_BBT)
    explicit BBMgr_SG_BBT(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    // Every logical block through the maps the last scan built.
    using BBSkipBase::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override {
        m_maps.Translate(logical, physical);
    }
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    // The work space holding the four sockets' table pages (tests read it).
    uint8_t* WorkSpace() const { return m_work_space_p; }

protected:
    bool OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) override;

private:
    // Host memory would otherwise stay taken for the rest of the host's life.
    void ReleaseOwned() { m_maps.Release(*this); }

    // Per socket, one entry per logical block, in the table's byte order.
    bbm::SocketBlockMaps m_maps{bbm::MapOrder::kBig};
    uint8_t* m_work_space_p = nullptr;
};
