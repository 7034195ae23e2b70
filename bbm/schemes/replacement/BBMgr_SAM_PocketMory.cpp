#include "bbm/schemes/replacement/BBMgr_SAM_PocketMory.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Bch.h"
#include "bbm/common/BBSelect.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_SAMSUNG_Pocketmory, 111, "Samsung PocketMory Filesystem", "..\\BBMgr_SAM_PocketMory")

namespace {

const char* const kStartNames[7] = {"PocketMory 1 Start", "PocketMory 2 Start", "PocketMory 3 Start",
                                    "PocketMory 4 Start", "PocketMory 5 Start", "PocketMory 6 Start",
                                    "PocketMory 7 Start"};
const char* const kEndNames[7] = {"PocketMory 1 End", "PocketMory 2 End", "PocketMory 3 End", "PocketMory 4 End",
                                  "PocketMory 5 End", "PocketMory 6 End", "PocketMory 7 End"};
const char* const kLengthNames[7] = {"PocketMory 1 Length", "PocketMory 2 Length", "PocketMory 3 Length",
                                     "PocketMory 4 Length", "PocketMory 5 Length", "PocketMory 6 Length",
                                     "PocketMory 7 Length"};
const char* const kOptionNames[7] = {"PocketMory 1 Option", "PocketMory 2 Option", "PocketMory 3 Option",
                                     "PocketMory 4 Option", "PocketMory 5 Option", "PocketMory 6 Option",
                                     "PocketMory 7 Option"};

constexpr const char* kOutOfRange = "PocketMory area settings out of range";
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// g = (x + 1) m1 m3 m5 m7 over GF(2^13), 53 parity bits.
const Bch& Engine() {
    static Bch bch;
    static const bool ready = bch.Init(13, 0x201B, 4, true, Bch::Order::kMsbFirst);
    (void)ready;
    return bch;
}

}  // namespace

void BBMgr_SAMSUNG_Pocketmory::enc_reg(const uint8_t* data, uint32_t len, uint8_t parity[kParityBytes]) {
    Engine().Encode(data, len, Bch::kPlain, Bch::Packing::kHighFirstMsb, parity);
}

void BBMgr_SAMSUNG_Pocketmory::enc_mult(uint8_t t, uint8_t out[kParityBytes]) { enc_reg(&t, 1, out); }

void BBMgr_SAMSUNG_Pocketmory::ReleaseOwned() {
    for (bbm::DutPages& c : m_pVFLCxt) c.Release(*this);
    m_pdwBlockMap.Release(*this);
    m_pPageBuf.Release(*this);
    m_pBlankPage.Release(*this);
}

int BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(uint32_t block, int s) const { return IsListed(s, block) ? 0 : 1; }

uint32_t BBMgr_SAMSUNG_Pocketmory::NumBlocksProgGet() { return m_img_blocks; }

uint32_t BBMgr_SAMSUNG_Pocketmory::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    m_pdwBlockMap.Translate(logical, physical);
}

void BBMgr_SAMSUNG_Pocketmory::ReadSettings() {
    for (uint32_t i = 0; i < kAreas; ++i) {
        m_pszAreaStartName[i] = kStartNames[i];
        m_pszAreaEndName[i] = kEndNames[i];
        m_pszAreaLengthName[i] = kLengthNames[i];
        m_pszAreaOptionName[i] = kOptionNames[i];
    }
    for (uint32_t i = 0; i < kAreas; ++i) {
        SFValueGetPrivate(m_pszAreaStartName[i], &m_dwAreaStart[i], __LINE__, kFile);
        SFValueGetPrivate(m_pszAreaEndName[i], &m_dwAreaEnd[i], __LINE__, kFile);
        SFValueGetPrivate(m_pszAreaLengthName[i], &m_dwAreaLength[i], __LINE__, kFile);
        SFValueGetPrivate(m_pszAreaOptionName[i], &m_dwAreaOption[i], __LINE__, kFile);
        if (m_dwAreaEnd[i] > m_dev_blocks && m_dwAreaEnd[i] != kAllOnes) {
            Raise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
        }
    }
}

// Bounds the layout must keep so that pads, lists, bitmap, unit states and
// the block map stay inside their buffers; checked in 64 bits.
void BBMgr_SAMSUNG_Pocketmory::CheckLayout() {
    const uint64_t d = m_dev_blocks;
    const uint64_t n = m_dwTotBankNum;
    bool ok = true;
    for (uint32_t i = 0; i + 1 < kAreas; ++i) {
        ok = ok && uint64_t{m_dwAreaStart[i + 1]} >= uint64_t{m_dwAreaStart[i]} + m_dwAreaLength[i];
    }
    const uint64_t end7 = m_dwAreaEnd[6];
    ok = ok && uint64_t{m_dwAreaStart[6]} + m_dwAreaLength[6] <= end7 + 1 && end7 <= d;
    ok = ok && (n - 1) * (end7 + 1) + d / n <= d;
    ok = ok && uint64_t{m_dwAreaStart[6]} - m_dwAreaStart[5] <= kListEntries;
    ok = ok && uint64_t{m_dwAreaStart[5]} - m_dwAreaStart[4] <= 8;
    ok = ok && d / n <= 16384;
    ok = ok && m_mainarea_sz_bytes >= kCxtBytes;
    if (m_mainarea_sz_bytes == 2048) ok = ok && m_spare_sz_bytes >= 64;
    else if (m_mainarea_sz_bytes == 4096) ok = ok && m_spare_sz_bytes >= 104;
    else ok = ok && m_spare_sz_bytes >= 4;
    if (!ok) Raise(553, __LINE__, kFile, kOutOfRange);
}

void BBMgr_SAMSUNG_Pocketmory::SelectBlocks() {
    for (int i = static_cast<int>(kAreas) - 1; i >= 0; --i) {
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            const uint64_t log = m_dwBankLogStart[b];
            uint64_t pad = 0;
            if (i == 0) {
                pad = m_dwAreaStart[0];
            } else if (i < 6) {
                pad = uint64_t{m_dwAreaStart[i]} - (uint64_t{m_dwAreaStart[i - 1]} + m_dwAreaLength[i - 1]);
            } else {
                pad = uint64_t{m_dwAreaEnd[6]} + 1 - m_dwAreaStart[6] - m_dwAreaLength[6];
            }
            m_dwPad[i] = static_cast<uint32_t>(pad);
            dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", static_cast<int>(b),
                      static_cast<int>(log), i, static_cast<int>(pad));
            // Blocks past the device are never named.
            if (pad != 0) {
                uint64_t first = 0;
                uint64_t last = 0;
                if (i < 6) {
                    first = log + m_dwAreaStart[i] - pad;
                    last = log + m_dwAreaStart[i] - 1;
                } else {
                    first = log + m_dwAreaStart[6] + m_dwAreaLength[6];
                    last = log + m_dwAreaEnd[6];
                }
                if (first < m_dev_blocks) {
                    bbm::SelectRange(*this, bbm::kSelectProgram, static_cast<uint32_t>(first),
                                     static_cast<uint32_t>(last < m_dev_blocks ? last : m_dev_blocks - 1), false,
                                     i < 6);
                }
            }
            const uint64_t unit = log + m_dwAreaStart[4];
            if (unit < m_dev_blocks) m_flashapi_p->SectorEnableSet(bbm::kSelectProgram, static_cast<uint32_t>(unit), true);
        }
        m_flashapi_p->SectorEnableSet(bbm::kSelectProgram, 0, true);
    }
    bbm::SelectCommit(*this);
}

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
    BadBlockMgr::Initialize();
    ReadSettings();

    const uint32_t opt = m_dwAreaOption[0];
    const bool two = (opt & 0x0F000000u) != 0;
    const bool four = (opt & 0xF0000000u) != 0;
    m_dwTotBankNum = (two ? 2u : 1u) * (four ? 2u : 1u);
    m_dwDivisor = four ? 2u : 1u;
    m_dwPlanes = (opt & 0x000F0000u) != 0 ? 2u : 1u;
    dbgprintf("m_dwTotBankNum = %d\n", static_cast<int>(m_dwTotBankNum));
    CheckLayout();
    for (uint32_t b = 0; b < 4; ++b) {
        m_dwBankLogStart[b] = b < m_dwTotBankNum ? b * (m_dwAreaEnd[6] + 1) : 0;
        m_dwBankPhyStart[b] = b < m_dwTotBankNum ? b * (m_dev_blocks / m_dwTotBankNum) : 0;
    }
    SelectBlocks();

    m_pdwBlockMap.Ensure(*this, m_dev_blocks, bbm::Source::kHostMemory, "No enough memory m_pdwBlockMap");
    m_pPageBuf.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap, "No enough memory m_pPageBuf");
    m_pPageBuf.Fill(0xFF);
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        if (m_pVFLCxt[b].Page(0) == nullptr) {
            m_pVFLCxt[b].Ensure(*this, kCxtBytes, bbm::Source::kHostMemory, "No enough memory m_pVFLCxt");
            m_pVFLCxt[b].Fill(0xFF);
        }
    }
    if (m_pBlankPage.Page() == nullptr) {
        m_pBlankPage.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap, "No enough memory m_pBlankPage");
        m_pBlankPage.Fill(0xFF);
    }
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs(int s, uint32_t b, bbm::FailTally& tally) {
    uint8_t* c = m_pVFLCxt[b].Page(s);
    const uint32_t base = m_dwBankPhyStart[b];
    const uint32_t* start = m_dwAreaStart;
    std::memset(c, 0xFF, kCxtBytes);
    store_le32(c, b);
    for (uint32_t i = 0; i < 65; ++i) {
        store_le16(c + 4 + 2 * i, i < 10 ? static_cast<uint16_t>(start[6] / m_dwPlanes + i) : 0xFFFF);
    }
    store_le16(c + 134, 0);
    store_le32(c + 136, kAllOnes);
    store_le32(c + kCxtCurrentUnit, 3);
    store_le16(c + 146, 0);
    store_le16(c + 148, 0);
    std::memset(c + kCxtList, 0, 2 * kListEntries);

    uint32_t nbad = 0;
    const uint32_t reserve = start[6] - start[5];
    for (uint32_t blk = start[5]; blk < start[6]; ++blk) {
        const bool bad = Bad(s, base + blk);
        if (bad) ++nbad;
        store_le16(c + kCxtList + 2 * (blk - start[5]), bad ? 0xFFFF : 0);
    }
    // Index j names reserve block Start(6) + j: indices of bad reserve blocks
    // are passed over, and a reserve that runs out fails the socket.
    uint32_t j = 0;
    bool short_of_reserve = false;
    auto list_bad = [&](uint32_t blk) {
        ++nbad;
        while (j < reserve && load_le16(c + kCxtList + 2 * j) == 0xFFFF) ++j;
        if (j < reserve) {
            store_le16(c + kCxtList + 2 * j, static_cast<uint16_t>(blk));
            ++j;
        } else {
            short_of_reserve = true;
        }
        c[kCxtBitmap + (blk >> 6)] &= static_cast<uint8_t>(~(1u << (7 - ((blk >> 3) & 7))));
    };
    for (uint32_t blk = start[3]; blk < start[4]; ++blk) {
        if (Bad(s, base + blk)) list_bad(blk);
    }
    for (uint32_t blk = start[4]; blk < start[5]; blk += m_dwPlanes) {
        const bool bad = Bad(s, base + blk);
        if (bad) ++nbad;
        c[kCxtUnits + (blk - start[4]) / 2] = bad ? 1 : 0;
    }
    // Area 7 of this bank only.
    const uint32_t bank_end = static_cast<uint32_t>(BankBlocks());
    for (uint32_t blk = start[6]; blk < bank_end; ++blk) {
        if (Bad(s, base + blk)) list_bad(blk);
    }
    store_le16(c + kCxtBadCount, static_cast<uint16_t>(nbad));
    store_le16(c + kCxtBadCountHalf, static_cast<uint16_t>(m_dwPlanes == 1 ? nbad : nbad - nbad / 2));
    if (short_of_reserve) {
        char line[80];
        std::snprintf(line, sizeof line, "Not enough blocks in VFS reserved area on DUT%d \n", 4 - s);
        tally.add(bbm::ReportSocketFailed(*this, s, line));
    }
}

// Area 4 or 7: a bad block goes to the reserve block its list index names.
void BBMgr_SAMSUNG_Pocketmory::Replace(int s, uint32_t start, uint32_t length) {
    const uint32_t modulus = m_dev_blocks / m_dwDivisor / 2;
    for (uint64_t blk = start; blk <= uint64_t{start} + length; blk += 2) {
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            const uint8_t* c = m_pVFLCxt[b].Page(s);
            for (uint64_t x = blk; x <= blk + 1; ++x) {
                // Never past the bank's logical range.
                if (x > m_dwAreaEnd[6]) continue;
                const uint64_t logical = m_dwBankLogStart[b] + x;
                uint64_t p = m_dwBankPhyStart[b] + x;
                if (logical >= m_dev_blocks) continue;
                if (Bad(s, static_cast<uint32_t>(p)) && modulus != 0) {
                    const uint32_t want = static_cast<uint32_t>(p % modulus);
                    for (uint32_t j = 0; j < kListEntries; ++j) {
                        if (load_le16(c + kCxtList + 2 * j) == want) {
                            p = uint64_t{m_dwAreaStart[5]} + m_dwBankPhyStart[b] + j;
                            break;
                        }
                    }
                }
                m_pdwBlockMap.Set(s, static_cast<uint32_t>(logical), static_cast<uint32_t>(p));
            }
        }
    }
}

void BBMgr_SAMSUNG_Pocketmory::MapBlocks(bbm::FailTally& tally) {
    const uint32_t* start = m_dwAreaStart;
    const uint32_t* end = m_dwAreaEnd;
    const uint32_t* len = m_dwAreaLength;
    const uint32_t bank_blocks = static_cast<uint32_t>(BankBlocks());
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) MakeVFLCxtLs(s, b, tally);
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            for (uint32_t k = 0; k < bank_blocks; ++k) m_pdwBlockMap.Set(s, m_dwBankLogStart[b] + k, m_dwBankPhyStart[b] + k);
        }
        char line[80];
        uint32_t toc_bad = 0;
        uint32_t reserve_bad = 0;
        for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const uint32_t blk = m_bad_blk_list[s][i].block;
            if (blk >= start[1] && blk <= end[1]) ++toc_bad;
            if ((blk >= start[3] && blk <= end[3]) || (blk >= start[6] && blk <= end[6])) ++reserve_bad;
        }
        if (toc_bad > end[1] - start[1] - len[1] + 1) {
            std::snprintf(line, sizeof line, "Not enough blocks in TOC on DUT%d \n", 4 - s);
            tally.add(bbm::ReportSocketFailed(*this, s, line));
        }
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            if (reserve_bad > end[5] - start[5]) {
                std::snprintf(line, sizeof line, "Not enough blocks in VFS reserved area on DUT%d \n", 4 - s);
                tally.add(bbm::ReportSocketFailed(*this, s, line));
            }
        }
        // The TOC search stays inside its bank.
        const uint32_t toc_limit = end[1] < bank_blocks - 1 ? end[1] : bank_blocks - 1;
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            uint32_t t = start[1];
            while (t < toc_limit && Bad(s, m_dwBankPhyStart[b] + t)) ++t;
            m_pdwBlockMap.Set(s, m_dwBankLogStart[b] + start[1], m_dwBankPhyStart[b] + t);
        }
        uint32_t k = start[2];
        for (uint64_t blk = start[2]; blk <= uint64_t{start[2]} + len[2]; blk += 2) {
            const uint32_t p = static_cast<uint32_t>(blk);
            if (!Bad(s, p) && !Bad(s, p + 1)) {
                m_pdwBlockMap.Set(s, k, p);
                m_pdwBlockMap.Set(s, k + 1, p + 1);
                k += 2;
            }
        }
        Replace(s, start[3], len[3]);
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            uint8_t* c = m_pVFLCxt[b].Page(s);
            for (uint32_t unit = 0; unit < 4; ++unit) {
                if (c[kCxtUnits + unit] != 0) continue;
                store_le32(c + kCxtCurrentUnit, (unit + 3) & 3);
                m_pdwBlockMap.Set(s, m_dwBankLogStart[b] + start[4], m_dwBankPhyStart[b] + start[4] + unit);
                break;
            }
        }
        Replace(s, start[6], len[6]);
    }
}

int BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            if (!Bad(s, m_dwBankPhyStart[b])) continue;
            char line[96];
            std::snprintf(line, sizeof line, "System block is bad, %d bad block in socket %d \n",
                          static_cast<int>(m_dwBankPhyStart[b]), 4 - s);
            tally.add(bbm::ReportSocketFailed(*this, s, line));
        }
    }
    if (tally.result != 0) return tally.result;
    MapBlocks(tally);
    return tally.result;
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const uint8_t* main, uint8_t* spare, uint32_t flag) const {
    spare[0] = 0xFF;
    spare[1] = 0x00;
    spare[2] = 0xFF;
    spare[3] = 0xFF;
    uint32_t sectors = 0;
    uint32_t first = 0;
    if (m_mainarea_sz_bytes == 2048) {
        sectors = 4;
        first = 12;
    } else if (m_mainarea_sz_bytes == 4096) {
        sectors = 8;
        first = 20;
    } else {
        return;
    }
    uint8_t w[512];
    std::memset(w, 0xFF, sizeof w);
    w[4] = flag != 0 ? 0x00 : 0xFF;
    for (uint32_t i = 0; i < sectors; ++i) {
        enc_reg(main + 512 * i, 512, w + first + 8 * i);
        w[first + 8 * i + 7] = 0;
    }
    const uint32_t used = first + 8 * sectors;  // W bytes copied to spare 4..
    std::memcpy(spare + 4, w, used);
    uint8_t* own = spare + 4 + used;
    enc_reg(w, sizeof w, own);
    own[7] = 0;
    std::memcpy(own + 8, own, 8);
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                           uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    const uint32_t main = m_mainarea_sz_bytes;
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        const bool units = block == m_dwBankLogStart[b] && page == kUnitStatePage;
        const bool cxt = uint64_t{block} == uint64_t{m_dwBankLogStart[b]} + m_dwAreaStart[4] && page == 0;
        if (!units && !cxt) continue;
        mode = DATA_MODE_SET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            uint8_t* buf = m_pPageBuf.Page(s);
            const uint8_t* c = m_pVFLCxt[b].Page(s);
            std::memset(buf, 0xFF, m_page_sz_bytes);
            if (units) {
                std::memcpy(buf, c + kCxtUnits, 4);
            } else {
                std::memset(buf, 0, main);
                std::memcpy(buf, c, kCxtBytes);
            }
            MakeSpareData(buf, buf + main, cxt ? 1 : 0);
            pointer[s] = buf;
        }
    }
    if (mode == DATA_MODE_GANG && pointer[0] != nullptr &&
        std::memcmp(pointer[0], m_pBlankPage.Page(), m_page_sz_bytes) == 0) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = nullptr;
    }
}
