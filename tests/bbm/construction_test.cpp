// Every registered scheme behaves the same whatever the module object buffer
// held before its construction (the buffer is not cleared, so a member left
// unset shows as a difference), and gives its buffer element back.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "tests/support/BBMgr_TestScript.h"
#include "tests/support/SchemeHarness.h"

namespace {

using bbmtest::SchemeHarness;

std::vector<uint32_t> RealSchemeIds() {
    std::vector<uint32_t> ids;
    const BadBlockMgr::SchemeTable& t = BadBlockMgr::Registry();
    for (int i = 0; i < t.count; ++i) {
        void* a = nullptr;
        if (t.fn[i] != nullptr && t.fn[i](BadBlockMgr::BB_QUERY_UNIQUE_ID, &a)) {
            const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a));
            if (id != bbmtest::kTestSchemeId) ids.push_back(id);
        }
    }
    return ids;
}

// Fills the free part of the module object buffer: the next element lands
// where this one was.
void PrefillBuffer(uint8_t fill) {
    constexpr uint32_t kBytes = 8192;
    void* p = LM_Phapi::AlignedBufGet(kBytes, kSchemeObjectAlign);
    std::memset(p, fill, kBytes);
    LM_Phapi::AlignedBufFree(p);
}

template <typename F>
void Step(std::ostringstream& out, const char* what, F&& f) {
    out << what << ": ";
    const auto e = bbmtest::Raised([&] { f(); });
    if (e) out << "raised " << e->code << " '" << e->text << "'";
    out << "\n";
}

// A scripted life of a scheme on this device, as text.
std::string Life(uint32_t id, uint8_t fill) {
    SchemeHarness h(bbmtest::ThisDevice(), "Bad block handling type=" + std::to_string(id) + "\n");
    const uint32_t live = LM_Phapi::LiveElements();
    PrefillBuffer(fill);
    std::ostringstream out;
    BadBlockMgr* s = nullptr;
    Step(out, "build", [&] { s = &h.Build(); });
    if (s == nullptr) {
        // A scheme that refuses in Initialize exists; the core destroys it.
        h.Destroy();
        out << "elements " << LM_Phapi::LiveElements() - live << "\n";
        return out.str();
    }
    out << "mark " << h.MarkOffset() << " prog " << s->NumBlocksProgGet() << " read " << s->NumBlocksReadGet()
        << " words " << s->NumWordsProgPerPageGet(0, 0) << " style " << s->BB_QueryStyle() << " special "
        << s->HasSpecialBBmark() << " preprog " << s->GetNumBlocksPreProg() << " erase " << s->NeedBBMStyleErase()
        << "\n";
    Step(out, "powerup", [&] { out << h.PowerUp({{0, 0x8}, {3, 0x1}, {4, 0x1}, {700, 0x6}}); });
    for (uint32_t b : {0u, 1u, 3u, 500u, 1003u}) {
        Step(out, "translate", [&] {
            for (uint32_t p : h.Translate(b)) out << p << " ";
        });
    }
    ImagePageInfo w = h.Window(0, 8);
    for (uint32_t page : {0u, 1u, 63u}) {
        Step(out, "page", [&] {
            BadBlockMgr::DATA_MODE_E mode;
            uint8_t* p[4];
            s->PageDataGet(1, page, mode, p, w);
            out << mode;
            for (uint8_t* q : p) out << " " << (q == nullptr ? -1 : static_cast<int64_t>(q - w.beg_data_p));
        });
    }
    for (const auto& l : h.Log()) out << "log " << l << "\n";
    h.Destroy();
    out << "elements " << LM_Phapi::LiveElements() - live << "\n";
    return out.str();
}

TEST(Construction, NoSchemeDependsOnTheBufferContents) {
    const std::vector<uint32_t> ids = RealSchemeIds();
    ASSERT_FALSE(ids.empty());
    for (uint32_t id : ids) {
        const std::string a = Life(id, 0xA5);
        const std::string b = Life(id, 0x00);
        EXPECT_EQ(a, b) << "scheme " << id;
        EXPECT_NE(a.find("elements 0\n"), std::string::npos) << "scheme " << id << " kept its element:\n" << a;
    }
}

// A full module object buffer refuses the scheme with 31 and keeps its elements.
TEST(Construction, AFullBufferRefusesTheScheme) {
    SchemeHarness h(bbmtest::ThisDevice(), "Bad block handling type=1\n");
    const uint32_t live = LM_Phapi::LiveElements();
    // The largest element that still fits.
    uint32_t lo = 0, hi = kPsHeapBytes;
    while (lo < hi) {
        const uint32_t mid = (lo + hi + 1) / 2;
        void* p = nullptr;
        if (!bbmtest::Raised([&] { p = LM_Phapi::AlignedBufGet(mid, 4); }) && p != nullptr) {
            LM_Phapi::AlignedBufFree(p);
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    void* filler = LM_Phapi::AlignedBufGet(lo, 4);
    const auto e = bbmtest::Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 31u);
    EXPECT_EQ(LM_Phapi::LiveElements(), live + 1);
    LM_Phapi::AlignedBufFree(filler);
    EXPECT_EQ(LM_Phapi::LiveElements(), live);
    EXPECT_NO_THROW(h.Build());
}

}  // namespace
