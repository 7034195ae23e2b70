#include "bbm/BBMgr_Skip_BBMark.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_BBMark";
constexpr const char* kOffsetName = "BB Marker Offset";
constexpr const char* kMasksName = "Bad Block Mark Masks";
}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_BBMark);

BadBlockMgr* BBMgr_Skip_BBMark::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_BBMark(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark() {
    dbgprintf("BBMgr_Skip_BBMark: dtor\n");
    m_bb_mark_desc.Release(*this);
}

void BBMgr_Skip_BBMark::Initialize() {
    BadBlockMgr::Initialize();
    if (m_desc_done != 0) return;

    const uint32_t offset = bbm::Required(*this, "Bad Block Marker Offset", __LINE__, kFile);
    const uint32_t masks = bbm::Optional(*this, kMasksName, 0);
    uint16_t code = kSpecialMarkLowAnd;
    if (m_dev_word_size == 2) {
        // Which half of the 16-bit word holds the mark; anything else would
        // examine no word at all and read every block as good.
        static const uint16_t kByMasks[] = {kSpecialMarkWordAnd, kSpecialMarkLowAnd, kSpecialMarkHighAnd};
        if (masks > 2) Raise(553, __LINE__, kFile, "Invalid setting for \"Bad Block Mark Masks\"");
        code = kByMasks[masks];
    } else if (m_dev_word_size != 1) {
        Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }

    m_bb_mark_desc.Create(*this, kDescEntries, bbm::Source::kHostMemory);
    // An offset at or past the end code is refused rather than overwritten;
    // it is set first so that a refusal leaves the array untouched.
    m_bb_mark_desc.Set(*this, offset, code, kOffsetName);
    m_bb_mark_desc.Set(*this, 0, code, kOffsetName);
    m_bb_mark_desc.Set(*this, 5, code, kOffsetName);
    m_desc_done = 1;
}

int BBMgr_Skip_BBMark::HasSpecialBBmark() { return m_desc_done != 0 && m_bb_mark_desc.Ready() ? 1 : 0; }

uint16_t* BBMgr_Skip_BBMark::GetSpecialBBmark() { return m_desc_done != 0 ? m_bb_mark_desc.Codes() : nullptr; }

void BBMgr_Skip_BBMark::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip_BBMark::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    bbm::WalkAnyDut(*this, logical, physical, start, kFile, __LINE__);
}

uint32_t BBMgr_Skip_BBMark::NumBlocksProgGet() {
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_Skip_BBMark::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_REGISTER_SCHEME(60, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark", &BBMgr_Skip_BBMark::Construct)
