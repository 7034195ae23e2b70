// Skip HCC EFFS: the plain skip scheme, with the last page of the first good
// block replaced by a page listing the socket's bad blocks for the target's
// file system.
#pragma once

#include "bbm/common/DutPages.h"
#include "bbm/schemes/table_page/TablePageScheme.h"

class BBMgr_Skip_HCC_EFFS : public bbm::TablePageScheme<BBMgr_Skip> {
    BB_SCHEME_MEMBERS(BBMgr_Skip_HCC_EFFS)
    using TablePageScheme::TablePageScheme;

    void Initialize() override;
    int BadBlocksReadNotify() override;

    // The check value over n bytes: a shift-right register from 1 with
    // 0x84088000, bits from the least significant, no final complement.
    static uint32_t CalculateECC_Page63_CRC32(const uint8_t* data, uint32_t n);
    // XOR of (k + 1) * 0xFFFF over every set bit k of the 2048 bytes, bit k
    // being bit k mod 32 of little-endian word k / 32.
    static uint32_t CalculateECC_SpareArea(const uint8_t* main2048);

    const uint8_t* ListPage(int s) const { return m_list_page.Page(s); }

    static constexpr uint32_t kMainBytes = 2048;
    static constexpr uint32_t kMaxEntries = (kMainBytes - 10) / 2;

protected:
    bool OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) override;

private:
    void ReleaseOwned() { m_list_page.Release(*this); }
    void BuildListPage(int s);

    bbm::DutPages m_list_page;
};
