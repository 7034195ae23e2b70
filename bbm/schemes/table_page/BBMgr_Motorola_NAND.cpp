#include "bbm/schemes/table_page/BBMgr_Motorola_NAND.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/HammingParts.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "bbm/tables/Bbt2Map.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_Motorola_NAND, 174, "Motorola NAND", "..\\BBMgr_Motorola_NAND")

namespace {

constexpr uint32_t kMarkCodes = 64;
constexpr uint32_t kCodeSpare = 40;
constexpr const char* const kMarkers[BBMgr_Motorola_NAND::kTables] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};

}  // namespace

void ECC_Hamming_3BYTE(const uint8_t* data512, uint32_t word_bytes, uint8_t out[3]) {
    // Over the bytes: word index bit k is byte index bit k + 1, and the
    // word's high byte is the odd byte (8-bit device) or the even byte.
    const HammingParts h(data512, 512);
    const bool odd_high = word_bytes != 2;
    const uint32_t cp7 = odd_high ? h.x(0) : h.y(0);
    const uint32_t cp6 = odd_high ? h.y(0) : h.x(0);
    auto x = [&](int k) { return h.x(k + 1); };
    auto y = [&](int k) { return h.y(k + 1); };
    out[0] = static_cast<uint8_t>((y(3) << 7) | (y(2) << 6) | (y(1) << 5) | (y(0) << 4) | (cp6 << 3) |
                                  (h.cp(4) << 2) | (h.cp(2) << 1) | h.cp(0));
    out[1] = static_cast<uint8_t>((x(3) << 7) | (x(2) << 6) | (x(1) << 5) | (x(0) << 4) | (cp7 << 3) |
                                  (h.cp(5) << 2) | (h.cp(3) << 1) | h.cp(1));
    out[2] = static_cast<uint8_t>((x(7) << 7) | (x(6) << 6) | (x(5) << 5) | (x(4) << 4) | (y(7) << 3) |
                                  (y(6) << 2) | (y(5) << 1) | y(4));
}

void BBMgr_Motorola_NAND::Initialize() {
    BadBlockMgr::Initialize();
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
    const uint32_t main = m_mainarea_sz_bytes;
    // The codes of every 512-byte chunk and the marker must fit the spare.
    const uint32_t chunks = main / 512;
    const uint32_t unit = m_dev_word_size == 2 ? 1024 : 512;
    if (main == 0 || main % unit != 0 || kCodeSpare + 3 * chunks + m_marker_len > m_spare_sz_bytes) {
        Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    }
    if (m_dev_blocks < m_img_blocks) Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    // Five table blocks above the data area, and a data area below them.
    if (m_img_blocks < m_blk_bad_max + kTables + 1) {
        Raise(553, __LINE__, kFile, "Image blks too few for the table blocks");
    }
    m_bbt_pages = static_cast<uint32_t>((uint64_t{m_dev_blocks} + uint64_t{4} * main - 1) / (uint64_t{4} * main));
    m_bbm_pages = 2 * m_dev_blocks / main;
    if (m_bbm_pages < 1024 && m_page_size > 512) ++m_bbm_pages;
    // Every block's entry lies inside the pages the buffer holds.
    const uint32_t bbm_need = static_cast<uint32_t>((uint64_t{2} * m_dev_blocks + main - 1) / main);
    if (m_bbm_pages < bbm_need) m_bbm_pages = bbm_need;
    m_blank.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap, "Unable to allocate Blank Page memory");
    m_blank.Fill(0xFF);
    m_bbm.Ensure(*this, m_bbm_pages * m_page_sz_bytes, bbm::Source::kHeap, "Unable to allocate BBM table memory");
    m_bbt.Ensure(*this, m_bbt_pages * m_page_sz_bytes, bbm::Source::kHeap, "Unable to allocate BBT table memory");
    if (!m_mark.Ready()) {
        const uint32_t valid = bbm::Optional(*this, "Special BB Mark Valid", 0);
        const uint32_t offset = bbm::Optional(*this, "Bad Block Marker Offset", 0);
        const uint32_t masks = bbm::Optional(*this, "Bad Block Mark Masks", 0);
        m_mark.Create(*this, kMarkCodes, bbm::Source::kHostMemory);
        if (m_dev_word_size == 1) {
            m_mark.Set(*this, 0, kSpecialMarkLowAnd, "BB Marker Offset");
            if (m_page_size == 512) m_mark.Set(*this, 5, kSpecialMarkLowAnd, "BB Marker Offset");
            if (valid != 0) m_mark.Set(*this, offset, kSpecialMarkLowAnd, "BB Marker Offset");
        } else {
            uint16_t code = kSpecialMarkWordAnd;
            if (valid != 0 && masks == 1) code = kSpecialMarkLowAnd;
            if (valid != 0 && masks == 2) code = kSpecialMarkHighAnd;
            m_mark.Set(*this, 0, code, "BB Marker Offset");
            if (m_page_size == 256) m_mark.Set(*this, 5, code, "BB Marker Offset");
            if (valid != 0) m_mark.Set(*this, offset, code, "BB Marker Offset");
        }
    }
}

void BBMgr_Motorola_NAND::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    const uint32_t first_table = FirstTableLogical();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical < first_table) {
            uint32_t phys = logical;
            for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                if (m_bad_blk_list[s][i].block == logical) {
                    phys = m_bad_blk_list[s][i].companion;
                    break;
                }
            }
            physical[s] = phys;
        } else if (logical < m_logical_blocks) {
            physical[s] = bbm::NthGoodDown(*this, s, logical - first_table, m_dev_blocks - 1, 0);
        } else {
            physical[s] = NO_BLOCK;
        }
    }
}

uint32_t BBMgr_Motorola_NAND::FindReplacement(uint32_t, uint32_t position, int s) {
    // Replacements stay below the socket's lowest table block.
    const uint32_t lowest_table = bbm::NthGoodDown(*this, s, kTables - 1, m_dev_blocks - 1, 0);
    return bbm::NthGoodUp(*this, s, position, ReserveBase(), lowest_table);
}

void BBMgr_Motorola_NAND::UPDATE_BBT(uint32_t block, int s) {
    const uint32_t main = m_mainarea_sz_bytes;
    const uint32_t per_page = 4 * main;
    const uint32_t page = block / per_page;
    if (page >= m_bbt_pages) Raise(553, __LINE__, kFile, "Bad BBT table");
    uint8_t* p = m_bbt.Page(s) + page * m_page_sz_bytes;
    if (m_dev_word_size == 1) {
        bbm::Bbt2Map::Clear(p, block % per_page);
    } else {
        uint8_t* w = p + 2 * ((block / 8) % (main / 2));
        const uint16_t v = static_cast<uint16_t>(load_be16(w) & ~(3u << (2 * (block % 8))));
        store_be16(w, v);
    }
}

void BBMgr_Motorola_NAND::UPDATE_BBM(uint32_t block, uint32_t replacement, int s) {
    const uint32_t main = m_mainarea_sz_bytes;
    const uint32_t page = block / (main / 2);
    if (page >= m_bbm_pages) return;  // the pages cover every device block
    uint8_t* at = m_bbm.Page(s) + page * m_page_sz_bytes + (2 * block) % main;
    const uint16_t v = static_cast<uint16_t>(replacement - ReserveBase());
    if (m_dev_word_size == 1) {
        store_le16(at, v);
    } else {
        store_be16(at, v);
    }
}

void BBMgr_Motorola_NAND::MapTableGenerate(bbm::FailTally& tally) {
    if (m_dev_blocks > 8192) Raise(553, __LINE__, kFile, "BBM table is larger than one block");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memset(m_bbt.Page(s), 0xFF, m_bbt.Bytes());
        std::memset(m_bbm.Page(s), 0xFF, m_bbm.Bytes());
        for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j) {
            BadBlkEntry& e = m_bad_blk_list[s][j];
            UPDATE_BBT(e.block, s);
            e.companion = NO_BLOCK;
            if (m_last_data < 5 || e.block > m_last_data - 5) continue;
            const uint32_t g = FindReplacement(e.block, j, s);
            e.companion = g;
            if (g == NO_BLOCK) {
                char line[80];
                std::snprintf(line, sizeof line, "No replacement for block %d on Skt%d", static_cast<int>(e.block),
                              static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
                tally.add(bbm::ReportSocketFailed(*this, s, line));
                continue;
            }
            UPDATE_BBM(e.block, g, s);
        }
    }
}

void BBMgr_Motorola_NAND::InsertCodes(uint8_t* page) const {
    const uint32_t main = m_mainarea_sz_bytes;
    uint8_t* spare = page + main;
    spare[0] = 0xFF;
    const uint32_t chunks = main / 512;
    if (m_dev_word_size == 1) {
        for (uint32_t j = 0; j < chunks; ++j) ECC_Hamming_3BYTE(page + 512 * j, 1, spare + kCodeSpare + 3 * j);
        return;
    }
    for (uint32_t k = 0; 2 * k + 1 < chunks; ++k) {
        uint8_t c[3];
        uint8_t d[3];
        ECC_Hamming_3BYTE(page + 1024 * k, 2, c);
        ECC_Hamming_3BYTE(page + 1024 * k + 512, 2, d);
        uint8_t* o = spare + kCodeSpare + 6 * k;
        o[0] = c[1];
        o[1] = c[0];
        o[2] = d[0];
        o[3] = c[2];
        o[4] = d[2];
        o[5] = d[1];
    }
}

void BBMgr_Motorola_NAND::InsertTableMarker(uint8_t* page, uint32_t table) {
    uint8_t* spare = page + m_mainarea_sz_bytes;
    spare[1] = 0x00;
    std::memcpy(spare + m_spare_sz_bytes - m_marker_len, kMarkers[table], m_marker_len);
}

bool BBMgr_Motorola_NAND::OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  uint8_t* pointer[MAX_SOCKET_NUM]) {
    const uint32_t first_table = FirstTableLogical();
    if (block < first_table || block >= m_logical_blocks) return false;
    const uint32_t table = block - first_table;
    const bool map = table >= 3;
    const uint32_t pages = map ? m_bbm_pages : m_bbt_pages;
    mode = DATA_MODE_SET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (page >= pages) {
            pointer[s] = m_blank.Page();
            continue;
        }
        uint8_t* p = (map ? m_bbm.Page(s) : m_bbt.Page(s)) + page * m_page_sz_bytes;
        // The spare is rewritten for every request: NFI, BBT0 and BBT1 share
        // their pages and differ only in the marker.
        std::memset(p + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
        InsertCodes(p);
        if (page == 0) InsertTableMarker(p, table);
        pointer[s] = p;
    }
    return true;
}

int BBMgr_Motorola_NAND::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    bbm::FailTally tally;
    if (r == 0) {
        const uint32_t first_table = FirstTableLogical();
        bbm::SelectRange(*this, bbm::kSelectProgram, first_table, m_logical_blocks - 1, true);
        for (uint32_t b = m_last_data + 1; b < m_dev_blocks; ++b) {
            bbm::SelectRange(*this, bbm::kSelectErase, b, b, true);
            bbm::SelectRange(*this, bbm::kSelectProgram, b, b, false);
        }
        MapTableGenerate(tally);
    }
    bbm::SelectCommit(*this);
    return r != 0 ? r : tally.result;
}

void BBMgr_Motorola_NAND::ReleaseOwned() {
    m_bbt.Release(*this);
    m_bbm.Release(*this);
    m_blank.Release(*this);
    m_mark.Release(*this);
}
