// What the GBBM2-layout schemes (three PCB blocks: UPCB#1, UPCB#2, LPCB)
// share: their Initialize steps, the PCB blocks per socket, the translation,
// the header and map pages and the 512-word page hand-out.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/schemes/replacement/gbbm_rules.h"

namespace gbbm {

// PCB blocks as logical block UBA blocks + i.
constexpr uint32_t kUpcb1 = 0;
constexpr uint32_t kUpcb2 = 1;
constexpr uint32_t kLpcb = 2;
constexpr uint32_t kV2Kinds = 5;

// After the base Initialize: the page buffers (refusing a geometry whose 2 KB
// composition does not fit; `compose_2048` when 2048 main words are composed
// too), the area settings, the two OS settings when `os`, the unlocked-start
// line.
void ReadV2Settings(BadBlockMgr& mgr, PcbBuffers& pages, Areas& a, bool os, bool compose_2048, const char* file);
// The area checks, then the three PCB blocks selected.
void CheckV2Areas(BadBlockMgr& mgr, Areas& a, const char* file);

struct V2Pcb {
    uint32_t upcb1[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    uint32_t upcb2[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    uint32_t lpcb[MAX_SOCKET_NUM] = {0, 0, 0, 0};

    void Calculate(const BadBlockMgr& mgr, BadBlkEntry* const lists[MAX_SOCKET_NUM], const Areas& a,
                   const Plan& plan);
    // User blocks through their replacements, then the PCB blocks; 40 beyond.
    void Translate(const BadBlockMgr& mgr, const Areas& a, uint32_t logical, uint32_t physical[MAX_SOCKET_NUM],
                   const char* file) const;
};

// The header and map buffers of every socket; a socket listing more than the
// map holds is failed and keeps its headers. Returns the failure result.
int BuildV2Pages(const BadBlockMgr& mgr, PcbBuffers& pages, const Areas& a, const Plan& plan, const V2Pcb& pcb,
                 SpareForm form_512_16, const char* file);

// The PCB pages of 512 main words: headers in pages 0-1, maps from page 4,
// UPCB#2 and UPCB#1's pages 2-3 blank, the LPCB's pages 2-3 the image's.
void HandV2Page512(BadBlockMgr& mgr, const PcbBuffers& pages, uint32_t block, uint32_t i, uint32_t page,
                   BadBlockMgr::DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window);

// A 2 KB work page: the image page whole, then sectors 0-1 and their groups
// from the header buffer h.
void HeaderOverImage(uint8_t* work, uint32_t main_bytes, uint32_t page_bytes, const uint8_t* image,
                     const uint8_t* h);

// The request's range check (40), then user pages from the image and the PCB
// pages of 512 main words: true when the page was handed out.
bool HandV2Page(BadBlockMgr& mgr, const PcbBuffers& pages, uint32_t uba_blocks, uint32_t block, uint32_t page,
                BadBlockMgr::DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window,
                const char* file);

}  // namespace gbbm

// What a GBBM2-layout class declares besides GBBM_SCHEME_SLOTS: the PCB
// blocks and page buffers of the last power-up (tests read them).
#define GBBM2_LAYOUT_MEMBERS                                                                  \
    const gbbm::Areas& Areas() const { return m_areas; }                                      \
    uint32_t LPCB(int s) const { return m_pcb.lpcb[s]; }                                      \
    uint32_t UPCB1(int s) const { return m_pcb.upcb1[s]; }                                    \
    uint32_t UPCB2(int s) const { return m_pcb.upcb2[s]; }                                    \
    const uint8_t* PcbPage(gbbm::SpecialBlock kind, int s) const { return m_pages.Page(kind, s); } \
    static const gbbm::Plan kPlan;

// Its replacement, page-build and translation slots, in its .cpp after
// BB_DEFINE_SCHEME; `form_512_16` the spare of 512 words on a 16-bit bus.
#define GBBM2_DEFINE_SLOTS(Class, form_512_16)                                                      \
    const gbbm::Plan Class::kPlan = {2, 1, 0, 127, 1};                                              \
    int Class::CalculateReplacementBlks() {                                                         \
        m_pcb.Calculate(*this, m_bad_blk_list, m_areas, kPlan);                                     \
        return 0;                                                                                   \
    }                                                                                               \
    int Class::PCBBufferGenerate() {                                                                \
        const int r = CalculateReplacementBlks();                                                   \
        return r != 0 ? r : gbbm::BuildV2Pages(*this, m_pages, m_areas, kPlan, m_pcb, form_512_16, kFile); \
    }                                                                                               \
    void Class::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {            \
        m_pcb.Translate(*this, m_areas, logical, physical, kFile);                                  \
    }
