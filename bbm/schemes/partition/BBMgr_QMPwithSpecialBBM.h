// The QMP master for devices whose maker marks bad blocks in the main area:
// the initial scan checks chosen main-area bytes of chosen pages of every
// block and the scheme collects which sockets found each block bad.
#pragma once

#include <cstdint>

#include "bbm/schemes/partition/BBMgr_QualcommMPF.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
    BB_SCHEME_MEMBERS(BBMgr_QMP_spBBM)
    explicit BBMgr_QMP_spBBM(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected, uint16_t* mask) override;
    uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* results) override;
    int BB_MarkGetNumPages(int block) override;
    int BB_GetBadBlockInfo(uint8_t* bad_block_info) override;

    uint32_t FirstPage() const { return m_page_in_block; }
    uint32_t Pages() const { return m_pages; }
    uint32_t MainPosition() const { return m_main_position; }
    uint32_t MarkBytes() const { return m_mark_bytes; }

private:
    void ReleaseOwned();
    void ReadMarkSettings();
    // The words of a page whose compare the mark decides.
    uint32_t MarkWords() const;

    uint8_t* m_BBTable = nullptr;  // per block the DUTs that found it bad (heap)
    uint32_t m_page_in_block = 0;
    uint32_t m_pages = 2;
    uint32_t m_main_position = 0;  // byte on an 8-bit device, word on a 16-bit one
    uint32_t m_mark_bytes = 0;
};
