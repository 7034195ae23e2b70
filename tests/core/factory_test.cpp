// The factory overloads beside the one the module uses: the obsolete
// parameter set without pins and the 64-bit family with sector groups.
#include <gtest/gtest.h>

#include <string>

#include "core/DeviceTables.h"
#include "core/LM_Phapi.h"
#include "core/include/LoadModule.h"
#include "core/stdnand.h"
#include "tests/core/module_fixture.h"
#include "tests/support/ForkChild.h"

namespace {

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
        return std::to_string(e.code) + (e.has_text ? " " + e.text : "");
    }
    return "returned";
}

StdNandParams ObsoleteParams() {
    StdNandParams p{};
    p.devBlocks = alg_params.devBlocks;
    p.imgBlocks = alg_params.imgBlocks;
    p.pagesPerBlock = alg_params.pagesPerBlock;
    p.maxBadBlocks = alg_params.maxBadBlocks;
    p.mainWords = alg_params.mainWords;
    p.spareWords = alg_params.spareWords;
    p.addressStyle = alg_params.addressStyle;
    p.readTimeout = alg_params.readTimeout;
    p.resetTimeout = alg_params.resetTimeout;
    return p;
}

struct ObsoleteCase {
    const char* name;
    uint32_t adapter;
    bool pinned;  // built with the fixed pins, not the obsolete form
    const char* initialize;
    const char* powerUpPins;  // the result of the pin set-up at power-up
};

class ObsoleteFactory : public ::testing::TestWithParam<ObsoleteCase> {};

// The obsolete form serves only adapters with per-DUT chip enables, whose
// set-up insists on the fixed pins; any other adapter is refused once a host
// can hear it.
TEST_P(ObsoleteFactory, FixedPinsOnlyForPerDutChipEnables) {
    const ObsoleteCase t = GetParam();
    const std::string report = run_child([t] {
        MiniPlatform p("type1", "Bad block handling type=1\n");
        static DEVPARMS parms = _parms;
        parms.adapterNum = t.adapter;
        StdNandParams obsolete = ObsoleteParams();
        StdNand* alg = t.pinned ? StdNand::CreateObj(&parms, &_pins, &_sects, &alg_params, 0, 0, 0, 0, 0, false)
                                : StdNand::CreateObj(&parms, &_pins, &_sects, &obsolete, false);
        std::string out = "elements " + std::to_string(lm_buffer_live_elements()) + "\n";
        alg->ProgApiPtrSet(&p.host());
        out += "initialize " + raised([&] { alg->Initialize(); }) + "\n";
        if (out.find("initialize returned") != std::string::npos) {
            // The pin set-up comes first; whatever the plain registers do after it is not looked at.
            const std::string r = raised([&] { alg->PowerUp(); });
            out += "pins " + std::string(r.rfind("32", 0) == 0 ? r : "accepted") + "\n";
        }
        QSAlgorithm::AlgorithmDestruct(alg);
        return out + "left " + std::to_string(lm_buffer_live_elements()) + "\n";
    });
    std::string want = std::string("elements 1\ninitialize ") + t.initialize + "\n";
    if (t.powerUpPins) want += std::string("pins ") + t.powerUpPins + "\n";
    EXPECT_EQ(report, want + "left 0\n") << t.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObsoleteFactory,
    ::testing::Values(
        ObsoleteCase{"ThisDeviceAdapter", kAdapterThisDevice, false,
                     "552 Obsolete ctor used; please use Parameterset with Pins", nullptr},
        ObsoleteCase{"FirstPerDutCEAdapter", kAdapterDutCEFirst, false, "returned", "accepted"},
        ObsoleteCase{"LastPerDutCEAdapter", kAdapterDutCELast, false, "returned", "accepted"},
        // The table's own pins are not the fixed ones: the same adapter refuses them.
        ObsoleteCase{"PinnedFormOnPerDutCE", kAdapterDutCEFirst, true, "32", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The 64-bit family: the class chain answers with the tables given, no
// sector ranges, the given type code; destruction gives the element back
// whichever of the StdNand type codes it carries.

class Factory64 : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Factory64, TablesTypeAndDestruction) {
    const uint32_t type = GetParam();
    const std::string report = run_child([type] {
        static DEVSECTORGROUPS groups[] = {{0, 0x10800, 1024}, {0x10800ull * 1024, 0x420, 4}, {0, 0, 0}};
        static DEVPARMS_64 parms64{};
        StdNand* alg = StdNand::CreateObj(&_parms, &_pins, groups, &alg_params, nullptr, nullptr, &parms64,
                                          static_cast<AlgorithmTypes::ALGO_TYPE_E>(type), 0, 0, 0, 0, 0, false);
        Alg64* a64 = alg;
        FlashAlg* flash = alg;
        std::string out;
        out += "groups " + std::to_string(a64->GetDevSectorGroups() == groups) + "\n";
        out += "parms64 " + std::to_string(a64->GetDevParms64() == &parms64) + "\n";
        out += "sectors " + std::to_string(flash->GetDevSectors() == nullptr) + "\n";
        QSAlgorithm* qs = flash;
        out += "type " + std::to_string(qs->AlgoTypeGet()) + " buffer " +
               std::to_string((qs->AlgoTypeWord() & AlgorithmTypes::ALGO_TYPE_IN_MODULE_BUFFER) != 0) + "\n";
        out += "elements " + std::to_string(lm_buffer_live_elements()) + "\n";
        QSAlgorithm::AlgorithmDestruct(qs);
        return out + "left " + std::to_string(lm_buffer_live_elements()) + "\n";
    });
    EXPECT_EQ(report, "groups 1\nparms64 1\nsectors 1\ntype " + std::to_string(type) +
                          " buffer 1\nelements 1\nleft 0\n");
}

INSTANTIATE_TEST_SUITE_P(Types, Factory64, ::testing::Values(5u, 6u, 8u, 9u));

// The module's own overload answers null 64-bit tables.
TEST(Factory64, TheDeviceHasNoGroups) {
    const std::string report = run_child([] {
        StdNand* alg = StdNand::CreateObj(&_parms, &_pins, &_sects, &alg_params, 0, 0, 0, 0, 0, false);
        Alg64* a64 = alg;
        const std::string out = std::to_string(a64->GetDevSectorGroups() == nullptr) +
                                std::to_string(a64->GetDevParms64() == nullptr);
        QSAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(alg));
        return out;
    });
    EXPECT_EQ(report, "11");
}

}  // namespace
