#include "bbm/BBMgr_Magellan_Nav_Skip.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Magellan_Nav_Skip";
constexpr uint32_t kMarkByte = 5;
}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_Magellan_Nav_Skip);

BadBlockMgr* BBMgr_Magellan_Nav_Skip::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Magellan_Nav_Skip(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Magellan_Nav_Skip::~BBMgr_Magellan_Nav_Skip() {
    dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n");
    m_bb_mark_desc.Release(*this);
}

void BBMgr_Magellan_Nav_Skip::Initialize() {
    // The description comes first, so a width error precedes any base error.
    if (!m_bb_mark_desc.Ready()) {
        if (m_dev_word_size != 1) Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
        m_bb_mark_desc.Create(*this, kDescEntries, bbm::Source::kHostMemory);
        m_bb_mark_desc.Set(*this, kMarkByte, kSpecialMarkLowAnd, "BB Marker Offset");
    }
    BadBlockMgr::Initialize();
}

int BBMgr_Magellan_Nav_Skip::HasSpecialBBmark() { return m_bb_mark_desc.Ready() ? 1 : 0; }

uint16_t* BBMgr_Magellan_Nav_Skip::GetSpecialBBmark() { return m_bb_mark_desc.Codes(); }

void BBMgr_Magellan_Nav_Skip::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    bbm::WalkAnyDut(*this, logical, physical, 0, kFile, __LINE__);
}

uint32_t BBMgr_Magellan_Nav_Skip::NumBlocksProgGet() {
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_Magellan_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_REGISTER_SCHEME(150, "Magellan Navigation large blocks", "..\\BBMgr_Magellan_Nav_Skip",
                   &BBMgr_Magellan_Nav_Skip::Construct)
