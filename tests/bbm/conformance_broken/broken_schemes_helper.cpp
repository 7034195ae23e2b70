#include <cstring>
#include <new>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeRegistration.h"
#include "platform/ose/ose.h"
#include "tests/bbm/conformance_broken/BrokenSchemes.h"

namespace broken {
namespace {

constexpr const char* kFile = "..\\BBMgr_Broken";

// The plain skip walk with one flaw.
class BBMgr_Broken : public BBSkipBase {
public:
    BBMgr_Broken(const BB_SCHEME_PARAMS& p, Flaw flaw) : BBSkipBase(p), m_flaw(flaw) {}
    ~BBMgr_Broken() override {
        dbgprintf("BBMgr_Broken: dtor\n");
        delete[] m_buffer;
    }
    const char* SchemeFile() const override { return kFile; }

    void Initialize() override {
        BadBlockMgr::Initialize();
        if (m_flaw == kLeaksHostMemory && m_flashapi_p->MemAlloc(64) == nullptr)
            Raise(553, __LINE__, kFile, "No Enough memory allocated\n");
        if (m_flaw == kUncheckedAllocation) m_buffer = new (std::nothrow) uint8_t[256];
    }
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override {
        BBSkipBase::BlockNumTranslate(logical, physical);
        if (m_flaw == kBeyondDevice && logical == 3) physical[2] = m_dev_blocks + 5;
    }
    using BBSkipBase::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override {
        const uint32_t n = BBSkipBase::NumBlocksProgGet();
        return m_flaw == kUninitialisedMember ? n - (m_never_set & 1u) : n;
    }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override {
        BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        if (m_flaw == kEndsAtAPage && block == 1 && page == 2) Raise(552, __LINE__, kFile, kEndText);
        if (m_flaw == kPointerOutside && block == 1 && page == 2) {
            static uint8_t stray[8192];
            mode = DATA_MODE_GANG;
            pointer[0] = stray;
        }
    }

private:
    Flaw m_flaw;
    uint8_t* m_buffer = nullptr;
    uint32_t m_never_set;
};
BB_SCHEME_CLASS_CHECK(BBMgr_Broken);

template <Flaw F>
BadBlockMgr* Construct(BadBlockMgr::BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Broken(*params, F);
}

template <Flaw F>
bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** answer) {
    static const char* const kNames[kFlaws] = {"Broken: leaks host memory",    "Broken: beyond the device",
                                               "Broken: pointer outside",      "Broken: uninitialised member",
                                               "Broken: unchecked allocation", "Broken: ends at a page"};
    return bbm::AnswerSchemeQuery(query, answer, kNames[F], IdOf(F), kFile, &Construct<F>);
}

template <Flaw F>
int Register() {
    return BadBlockMgr::AddBBScheme(&Query<F>, bbmtest::kTestSchemeKey + 1 + F);
}

[[maybe_unused]] const int kRegistered[kFlaws] = {Register<kLeaksHostMemory>(),     Register<kBeyondDevice>(),
                                                  Register<kPointerOutside>(),      Register<kUninitialisedMember>(),
                                                  Register<kUncheckedAllocation>(), Register<kEndsAtAPage>()};

}  // namespace
}  // namespace broken
