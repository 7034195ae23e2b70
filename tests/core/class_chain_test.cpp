// The algorithm class chain: defaults that refuse, type words, the support
// query, the supplies and destruction by type.
#include <gtest/gtest.h>

#include <string>

#include "core/DeviceFactory.h"
#include "core/DeviceTables.h"
#include "core/LM_Phapi.h"
#include "core/include/FlashAlg64.h"
#include "core/include/LoadModule.h"
#include "core/stdnand.h"
#include "tests/core/module_fixture.h"
#include "tests/support/ForkChild.h"

namespace {

using coretest::debug_texts;
using coretest::join;
using coretest::MiniPlatform;

std::string run_child(const std::function<std::string()>& body) {
    const auto r = forkchild::run(body);
    EXPECT_TRUE(forkchild::Succeeded(r)) << r.describe();
    return r.report;
}

template <typename F>
std::string raised(F f) {
    try {
        f();
    } catch (const FlashProgError& e) {
        return std::to_string(e.code) + " " + e.file + (e.has_text ? " text" : " no-text");
    }
    return "returned";
}

struct DefaultCase {
    const char* name;
    std::function<void(FlashAlg64&)> call;
};

class StdNandDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(StdNandDefaults, RaiseNotSupportedNamingFlashAlg64) {
    const DefaultCase c = GetParam();
    const std::string report = run_child([c] {
        MiniPlatform p;
        QSAlgorithm* qs = AlgoCreate();
        qs->ProgApiPtrSet(&p.host());
        return raised([&] { c.call(*FlashAlg64::FromQSAlgorithm(qs)); });
    });
    EXPECT_EQ(report, "33 include/FlashAlg64 no-text");
}


INSTANTIATE_TEST_SUITE_P(
    Operations, StdNandDefaults,
    ::testing::Values(DefaultCase{"Program", [](FlashAlg64& a) { static_cast<FlashAlg&>(a).Program(); }},
                      DefaultCase{"Verify", [](FlashAlg64& a) { static_cast<FlashAlg&>(a).Verify(); }},
                      DefaultCase{"Read", [](FlashAlg64& a) { static_cast<FlashAlg&>(a).Read(); }},
                      DefaultCase{"Function1", [](FlashAlg64& a) { a.Function1(nullptr, 0); }},
                      DefaultCase{"Function2", [](FlashAlg64& a) { a.Function2(nullptr, 0); }},
                      DefaultCase{"Function3", [](FlashAlg64& a) { a.Function3(nullptr, 0); }},
                      DefaultCase{"Op1", [](FlashAlg64& a) { a.Op1(nullptr, 0); }},
                      DefaultCase{"Op2", [](FlashAlg64& a) { a.Op2(nullptr, 0); }},
                      DefaultCase{"Op3", [](FlashAlg64& a) { a.Op3(nullptr, 0); }},
                      DefaultCase{"EraseBlock", [](FlashAlg64& a) { a.EraseBlock(0); }},
                      DefaultCase{"ProgramBlock", [](FlashAlg64& a) { a.ProgramBlock(0); }},
                      DefaultCase{"ProtectBlock", [](FlashAlg64& a) { a.ProtectBlock(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClassChain, PlainFlashAlgDefaultsNameTheirOwnFile) {
    const std::string report = run_child([] {
        MiniPlatform p;
        FlashAlg alg(&_parms, &_pins, &_sects);
        alg.ProgApiPtrSet(&p.host());
        std::string out = raised([&] { alg.IDCheck(); }) + "\n";
        out += raised([&] { alg.Read(); }) + "\n";
        // Every other operation of its table refuses the same way.
        const std::function<void()> others[] = {
            [&] { alg.BlankCheck(); },          [&] { alg.Erase(); },           [&] { alg.Program(); },
            [&] { alg.Protect(); },             [&] { alg.Verify(); },          [&] { alg.Function1(nullptr, 0); },
            [&] { alg.Function2(nullptr, 0); }, [&] { alg.Function3(nullptr, 0); }, [&] { alg.Op1(nullptr, 0); },
            [&] { alg.Op2(nullptr, 0); },       [&] { alg.Op3(nullptr, 0); },   [&] { alg.EraseBlock(0); },
            [&] { alg.ProgramBlock(0); },       [&] { alg.ProtectBlock(0); }};
        for (const auto& call : others)
            if (raised(call) != "33 include/FlashAlg no-text") out += "another answer\n";
        out += "type " + std::to_string(alg.AlgoTypeGet()) + " api " + std::to_string(alg.APITypeGet()) +
               " sectors " + std::to_string(alg.GetNumSectors()) + "\n";
        return out;
    });
    EXPECT_EQ(report, "33 include/FlashAlg no-text\n33 include/FlashAlg no-text\ntype 2 api 2 sectors 1024\n");
}

// The plain root: type 1 with the plain host interface, its tables handed back.
struct PlainAlgorithm : QSAlgorithm {
    PlainAlgorithm() : QSAlgorithm(&_parms, &_pins) {}
};

TEST(ClassChain, PlainRootTypesAndTables) {
    const std::string report = run_child([] {
        PlainAlgorithm a;
        return "type " + std::to_string(a.AlgoTypeGet()) + " api " + std::to_string(a.APITypeGet()) + " parms " +
               std::to_string(a.GetDevParms() == &_parms) + " pins " + std::to_string(a.GetDevPins() == &_pins) +
               "\n" + join(debug_texts());
    });
    EXPECT_EQ(report, "type 1 api 1 parms 1 pins 1\nQSAlgorithm Constructed\n");
}

// The joined interface on its own, as any algorithm built on it without
// overrides sees it: every operation refuses naming its file, and the
// support query answers only the basic question.
struct BareFlashAlg64 : FlashAlg64 {
    BareFlashAlg64() : FlashAlg64(&_parms, &_pins, &_sects, AlgorithmTypes::ALGO_TYPE_STDNAND, PROG_API_FLASH) {}
};

TEST(ClassChain, BareJoinedInterfaceRefusesEverything) {
    const std::string report = run_child([] {
        MiniPlatform p;
        BareFlashAlg64 a;
        a.ProgApiPtrSet(&p.host());
        ImagePageInfo w{};
        const std::function<void()> calls[] = {
            [&] { a.IDCheck(); },      [&] { a.BlankCheck(); },   [&] { a.Erase(); },
            [&] { a.Protect(); },      [&] { a.Program(w); },     [&] { a.Verify(w); },
            [&] { a.Read(w); },        [&] { a.VerifySecProt(); }, [&] { a.ReadSecProt(); }};
        std::string out;
        for (const auto& call : calls) out += raised(call) + "\n";
        AlgImagePaging& paging = a;
        void* o = &o;
        const bool basic = paging.IsSupported(AlgorithmTypes::ALG_SUPPORT_BASIC, &o);
        out += "basic " + std::to_string(basic) + " cleared " + std::to_string(o == nullptr) + "\n";
        out += "streaming " + std::to_string(paging.IsSupported(AlgorithmTypes::ALG_SUPPORT_STREAMING, nullptr)) + "\n";
        return out;
    });
    std::string want;
    for (int i = 0; i < 9; ++i) want += "33 include/FlashAlg64 no-text\n";
    EXPECT_EQ(report, want + "basic 1 cleared 1\nstreaming 0\n");
}

TEST(ClassChain, TypeWordsAndSupportQuery) {
    const std::string report = run_child([] {
        QSAlgorithm* qs = AlgoCreate();
        FlashAlg64* whole = FlashAlg64::FromQSAlgorithm(qs);
        AlgImagePaging* paging = whole;
        void* out = &out;
        std::string r = "type " + std::to_string(qs->AlgoTypeGet()) + " word " + std::to_string(qs->AlgoTypeWord()) + "\n";
        const bool q1 = paging->IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_1, &out);
        r += "query1 " + std::to_string(q1) + " cleared " + std::to_string(out == nullptr) + "\n";
        out = &out;
        const bool q0 = paging->IsSupported(AlgorithmTypes::ALG_SUPPORT_BASIC, &out);
        r += "query0 " + std::to_string(q0) + " cleared " + std::to_string(out == nullptr) + "\n";
        r += "null-out " + std::to_string(paging->IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_1, nullptr)) + "\n";
        r += raised([&] { paging->IsSupported(AlgorithmTypes::ALG_SUPPORT_STREAMING, nullptr); }) + "\n";
        return r;
    });
    EXPECT_EQ(report, "type 5 word " + std::to_string(0x80000005u) +
                          "\nquery1 0 cleared 1\nquery0 1 cleared 1\nnull-out 0\n552 stdnand no-text\n");
}

TEST(ClassChain, FactoryTakesOneElementEachAndDestructReleasesExactlyOne) {
    const std::string report = run_child([] {
        std::string out;
        QSAlgorithm* first = AlgoCreate();
        out += "after one " + std::to_string(lm_buffer_live_elements()) + "\n";
        QSAlgorithm* second = AlgoCreate();
        out += "after two " + std::to_string(lm_buffer_live_elements()) + " distinct " +
               std::to_string(first != second) + "\n";
        QSAlgorithm::AlgorithmDestruct(second);
        out += "after destruct " + std::to_string(lm_buffer_live_elements()) + "\n";
        QSAlgorithm::AlgorithmDestruct(nullptr);
        out += "after null " + std::to_string(lm_buffer_live_elements()) + "\n";
        return out + join(debug_texts());
    });
    EXPECT_EQ(report,
              "after one 1\nafter two 2 distinct 1\nafter destruct 1\nafter null 1\n"
              "QSAlgorithm Constructed\nStdNand CtorInit\nQSAlgorithm Constructed\nStdNand CtorInit\n"
              "QSAlg Destruct: manual delete from LM_Phapi buffer\nStdNand dtor\n");
}

// Plain flash algorithms by their type code: 3 and 4 are destroyed and
// freed, a code AlgorithmDestruct does not know is left alone.
int g_destroyed = 0;
struct CountedFlashAlg : FlashAlg {
    explicit CountedFlashAlg(uint32_t type)
        : FlashAlg(&_parms, &_pins, &_sects, static_cast<AlgorithmTypes::ALGO_TYPE_E>(type), PROG_API_FLASH) {}
    ~CountedFlashAlg() override { ++g_destroyed; }
};

class PlainDestruct : public ::testing::TestWithParam<std::pair<uint32_t, int>> {};

TEST_P(PlainDestruct, ByTypeCode) {
    const uint32_t type = GetParam().first;
    const int want = GetParam().second;
    const std::string report = run_child([type] {
        CountedFlashAlg* a = new CountedFlashAlg(type);
        QSAlgorithm::AlgorithmDestruct(a);
        const int n = g_destroyed;
        if (n == 0) delete a;
        return std::to_string(n);
    });
    EXPECT_EQ(report, std::to_string(want)) << "type " << type;
}

INSTANTIATE_TEST_SUITE_P(Types, PlainDestruct,
                         ::testing::Values(std::make_pair(3u, 1), std::make_pair(4u, 1), std::make_pair(7u, 0),
                                           std::make_pair(2u, 0)));

// A power-down before any Initialize touches no device: drivers off and the
// supplies to 0, nothing raised.
TEST(ClassChain, PowerDownBeforeInitialize) {
    const std::string report = run_child([] {
        MiniPlatform p;
        QSAlgorithm* qs = AlgoCreate();
        qs->ProgApiPtrSet(&p.host());
        std::string out;
        try {
            qs->PowerDown();
        } catch (const FlashProgError& e) {
            out += "raised " + std::to_string(e.code) + "\n";
        }
        for (const auto& c : p.host().supply_calls())
            out += std::to_string(c.supply) + ":" + std::to_string(c.level) + (c.apply ? "a " : " ");
        for (bool on : p.host().driver_calls()) out += on ? "drivers-on " : "drivers-off ";
        QSAlgorithm::AlgorithmDestruct(qs);
        return out;
    });
    EXPECT_EQ(report, "1:0 2:0 3:0a drivers-off ");
}

TEST(ClassChain, SuppliesAtTheTableLevelsThenOff) {
    const std::string report = run_child([] {
        MiniPlatform p;
        QSAlgorithm* qs = AlgoCreate();
        qs->ProgApiPtrSet(&p.host());
        qs->QSAlgorithm::PowerUp();
        qs->QSAlgorithm::PowerDown();
        std::string out;
        for (const auto& c : p.host().supply_calls())
            out += std::to_string(c.supply) + ":" + std::to_string(c.level) + (c.apply ? "a " : " ");
        return out;
    });
    EXPECT_EQ(report, "1:180a 2:800a 3:170a 1:0a 2:0a 3:0a ");
}

TEST(ClassChain, InitializeFillsTheHostValues) {
    const std::string report = run_child([] {
        MiniPlatform p;
        QSAlgorithm* qs = AlgoCreate();
        qs->ProgApiPtrSet(&p.host());
        qs->QSAlgorithm::Initialize();
        return join(debug_texts());
    });
    EXPECT_NE(report.find("QSAlgorithm Initialized\n"), std::string::npos) << report;
}

TEST(DeviceTables, LayoutAndValues) {
    EXPECT_EQ(_parms.mfrId, 0xAD);
    EXPECT_EQ(_parms.devId, 0xA1);
    EXPECT_EQ(_parms.numSectors, 1024u);
    EXPECT_EQ(_parms.bbMarkDefault, 0x8000u);
    EXPECT_EQ(_sects.range[1].start, 1023u * 64 * 2112);
    EXPECT_EQ(_sects.range[1].end, 1024u * 64 * 2112 - 1);
    uint32_t used = 0;
    for (const auto& e : _pins.entry)
        if (e.pin != kDevPinEmpty || e.function != 0) ++used;
    EXPECT_EQ(used, 18u);
    EXPECT_EQ(_pins.entry[125].pin, 0x03u);
    EXPECT_EQ(_pins.entry[125].function, 11u);
    EXPECT_EQ(alg_params.pinCE, 8u);
    EXPECT_EQ(alg_params.readTimeout, 300u);
}

}  // namespace
