// The scheme registry and factory: the order of the registered schemes, the
// full table, the listing, and building a scheme from the operator's setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeOrder.h"
#include "bbm/BBSchemeRegistration.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/schemes/skip/BBMgr_None.h"
#include "bbm/schemes/skip/BBMgr_Qualcomm.h"
#include "bbm/schemes/skip/BBMgr_Skip_BCH24EC.h"
#include "bbm/schemes/skip/BBMgr_Skip_Monahans_ECC.h"
#include "bbm/schemes/skip/BBMgr_Thales_Nav_Skip.h"
#include "core/LM_Phapi.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/support/BBMgr_TestScript.h"
#include "tests/support/ForkChild.h"
#include "tests/support/SchemeHarness.h"

namespace {

using bbmtest::Raised;
using bbmtest::SchemeHarness;

// The registry list, in registry order, as the scheme catalogue gives it.
const uint32_t kCatalogue[122] = {
    0,   1,   53,  72,  11,  33,  28,  39,  51,  60,  16,  21,  54,  65,  66,  6,   26,  9,   88,  84,  93,
    94,  116, 114, 115, 98,  95,  107, 108, 112, 120, 111, 76,  105, 99,  127, 129, 134, 23,  56,  138, 176,
    186, 140, 141, 142, 149, 150, 43,  152, 136, 153, 139, 156, 157, 160, 77,  166, 173, 174, 146, 181, 86,
    177, 197, 184, 183, 190, 192, 201, 206, 203, 208, 209, 172, 178, 148, 210, 212, 213, 214, 215, 217, 169,
    220, 219, 182, 222, 221, 225, 227, 230, 233, 185, 232, 236, 237, 231, 238, 240, 242, 243, 118, 244, 218,
    247, 248, 251, 249, 234, 254, 257, 252, 250, 259, 261, 262, 263, 266, 267, 270, 271,
};

// Gives the position in kCatalogue by a linear search, so id 0 has rank 0 and id 6 has rank 15. An
// absent id gives -1, which callers must test before using the rank.
int CatalogueRank(uint32_t id) {
    for (int i = 0; i < 122; ++i) {
        if (kCatalogue[i] == id) return i;
    }
    return -1;
}

// The query hands the id back inside a pointer-sized slot, so the pointer is cast to an integer
// rather than dereferenced. A refused query fails the expectation but still returns 0, the same
// value as the id of the None scheme.
uint32_t IdOf(BadBlockMgr::QueryFn q) {
    void* a = nullptr;
    EXPECT_TRUE(q(BadBlockMgr::BB_QUERY_UNIQUE_ID, &a));
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a));
}

// Asks every entry below count for its id and keeps table order. Repeated ids are kept as well,
// which the one-entry-per-file test relies on when it compares the list with a set.
std::vector<uint32_t> RegisteredIds() {
    const BadBlockMgr::SchemeTable& t = BadBlockMgr::Registry();
    std::vector<uint32_t> ids;
    for (int i = 0; i < t.count; ++i) ids.push_back(IdOf(t.fn[i]));
    return ids;
}

// ------------------------------------------------------------------ order

TEST(RegistryOrder, RegisteredSchemesFollowTheCatalogue) {
    std::vector<uint32_t> ids = RegisteredIds();
    // Has to be a fatal check, because back() and pop_back() on an empty vector are undefined.
    ASSERT_FALSE(ids.empty());
    // The test scheme sits behind every real one.
    ASSERT_EQ(ids.back(), bbmtest::kTestSchemeId);
    // The test scheme has no place in kCatalogue, so leaving it in would fail the rank check
    // below.
    ids.pop_back();
    // Starting one below the lowest rank lets the first scheme, at rank 0, pass the strict
    // comparison.
    int last_rank = -1;
    for (uint32_t id : ids) {
        const int rank = CatalogueRank(id);
        ASSERT_GE(rank, 0) << "id " << id << " is not in the catalogue";
        // Strictly greater, so a repeated id fails just like a swapped pair. Gaps are allowed: a
        // catalogue id with no registered scheme merely makes the rank jump.
        EXPECT_GT(rank, last_rank) << "id " << id << " out of order";
        last_rank = rank;
    }
    // The plain skip schemes of this framework are all there.
    for (uint32_t id : {0u, 1u, 6u, 23u, 181u, 192u, 251u}) {
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    }
}

// Keys are ten times the one-based rank: id 0 gives 10, id 6 at rank 15 gives 160, and id 271 at
// rank 121 gives 1220. Adding an id in the middle of kCatalogue moves the expected key of
// everything behind it.
TEST(RegistryOrder, OrderKeysFollowTheCatalogueRanks) {
    for (int i = 0; i < 122; ++i) {
        EXPECT_EQ(bbm::SchemeOrderKey(kCatalogue[i]), 10u * static_cast<uint32_t>(i + 1)) << kCatalogue[i];
    }
    // Neither 5 nor the test scheme's id is in the catalogue, so both share the one key for
    // unlisted ids.
    EXPECT_EQ(bbm::SchemeOrderKey(5), bbm::kSchemeKeyUnlisted);
    EXPECT_EQ(bbm::SchemeOrderKey(bbmtest::kTestSchemeId), bbm::kSchemeKeyUnlisted);
}

// One registration per scheme source file: none dropped by the link, none doubled.
TEST(RegistryOrder, OneEntryPerSchemeFile) {
    namespace fs = std::filesystem;
    // The walk reads the source tree at run time, so the directory compiled in through this macro
    // must still exist where the test runs.
    const fs::path root = fs::path(NANDPROG_SOURCE_DIR) / "bbm";
    uint32_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // The suffix is 9 characters long. The size test comes first because name.size() - 9 would
        // wrap around for a shorter name.
        const std::string name = e.path().filename().string();
        // Code files beside a scheme (BBMgr_X_code.cpp) register nothing.
        const bool code_file = name.size() > 9 && name.compare(name.size() - 9, 9, "_code.cpp") == 0;
        // rfind with position 0 can match only at the start, which makes it a prefix test. The
        // extension check keeps the headers beside the sources from being counted.
        if (e.is_regular_file() && name.rfind("BBMgr_", 0) == 0 && e.path().extension() == ".cpp" && !code_file)
            ++files;
    }
    std::vector<uint32_t> ids = RegisteredIds();
    // Its source is outside the bbm directory walked above, so it would make the list one longer
    // than the file count. Taking off the last entry works because the test scheme sorts behind
    // the others.
    ids.pop_back();  // the test scheme
    EXPECT_EQ(ids.size(), files);
    // A set folds equal ids together, so its size falls below the list's as soon as one id appears
    // twice. This catches a doubled entry that a dropped one would hide from the count above.
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), ids.size()) << "an id registered twice";
}

// Arrival order does not matter: keys sort the table.
TEST(RegistryTable, InsertsByKeyWhateverTheArrivalOrder) {
    // A separate table takes the inserts, so the module's own registry is only read here.
    auto table = std::make_unique<BadBlockMgr::SchemeTable>();
    *table = BadBlockMgr::SchemeTable{};
    const BadBlockMgr::SchemeTable& reg = BadBlockMgr::Registry();
    // Register the real entries back to front.
    std::vector<std::pair<BadBlockMgr::QueryFn, uint32_t>> entries;
    // The stored key travels with each function, since the key alone decides where the entry lands
    // in the new table.
    for (int i = 0; i < reg.count; ++i) entries.push_back({reg.fn[i], reg.key[i]});
    // Going backwards makes nearly every insert land in front of what is already there. The result
    // can match the registry only while its keys are distinct, because entries with equal keys
    // keep arrival order and would come out swapped.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        BadBlockMgr::AddBBSchemeTo(*table, it->first, it->second);
    }
    ASSERT_EQ(table->count, reg.count);
    for (int i = 0; i < reg.count; ++i) EXPECT_EQ(table->fn[i], reg.fn[i]) << i;
}

// The comma expression stores the id and then yields true. Any other question short-circuits to
// false before the assignment, so the output stays as it was.
bool EqualKeyA(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    return q == BadBlockMgr::BB_QUERY_UNIQUE_ID && (*a = reinterpret_cast<void*>(uintptr_t{0xA}), true);
}
// Returning another id also keeps this body different from EqualKeyA's, so a linker that folds
// identical functions can't give both the same address and blur the pointer comparisons.
bool EqualKeyB(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    return q == BadBlockMgr::BB_QUERY_UNIQUE_ID && (*a = reinterpret_cast<void*>(uintptr_t{0xB}), true);
}

// Each return value is the new entry count. After the four inserts the order is A with key 20, B
// with key 20, then unlisted B and unlisted A: the keyed pair moves ahead of the unlisted entry
// that came first, and within each key the earlier arrival stays in front.
TEST(RegistryTable, EqualKeysKeepArrivalOrderAndUnkeyedEntriesAppend) {
    BadBlockMgr::SchemeTable t{};
    EXPECT_EQ(BadBlockMgr::AddBBSchemeTo(t, EqualKeyB, bbm::kSchemeKeyUnlisted), 1);
    EXPECT_EQ(BadBlockMgr::AddBBSchemeTo(t, EqualKeyA, 20), 2);
    EXPECT_EQ(BadBlockMgr::AddBBSchemeTo(t, EqualKeyB, 20), 3);
    EXPECT_EQ(BadBlockMgr::AddBBSchemeTo(t, EqualKeyA, bbm::kSchemeKeyUnlisted), 4);
    EXPECT_EQ(t.fn[0], EqualKeyA);
    EXPECT_EQ(t.fn[1], EqualKeyB);
    EXPECT_EQ(t.fn[2], EqualKeyB);
    EXPECT_EQ(t.fn[3], EqualKeyA);
}

// ------------------------------------------------------------------ full table

bool FillerQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    // One function with one id can fill a whole table, because inserting does not look at ids and
    // accepts the same function again.
    return bbm::AnswerSchemeQuery(q, a, "Filler", 0x500, "..\\Filler", &BBMgr_Skip::Construct);
}
bool OverflowQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    // The word Overflow is in both the display name and the file name, so a search for it finds
    // this entry whichever field is printed.
    return bbm::AnswerSchemeQuery(q, a, "Overflow Entry", 0x501, "..\\Overflow", &BBMgr_Skip::Construct);
}

// Resumes one character behind each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa". The strings searched for in this file can't overlap themselves.
size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(RegistryTable, A257thEntryIsRefusedAndNotListed) {
    auto t = std::make_unique<BadBlockMgr::SchemeTable>();
    *t = BadBlockMgr::SchemeTable{};
    // The keys 101 to 356 arrive already sorted, and each insert must return the count so far. The
    // loop variable is therefore both the key offset and the expected result.
    for (int i = 1; i <= 256; ++i) ASSERT_EQ(BadBlockMgr::AddBBSchemeTo(*t, FillerQuery, 100 + i), i);
    // Key 1 is lower than all those present, so this entry would go to the very front if it were
    // accepted. The refusal depends on the count alone, not on the position.
    std::string printed = bbmtest::DebugTextOf([&] { EXPECT_EQ(BadBlockMgr::AddBBSchemeTo(*t, OverflowQuery, 1), -1); });
    EXPECT_EQ(printed, "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");
    // The refused insert must leave the count at the capacity, since the listing below trusts it
    // as the number of entries to walk.
    EXPECT_EQ(t->count, 256);
    int listed = 0;
    printed = bbmtest::DebugTextOf([&] { listed = BadBlockMgr::GetAllBBSchemesOf(*t); });
    EXPECT_EQ(listed, 256);
    EXPECT_EQ(CountOf(printed, "FileName=..\\Filler"), 256u);
    EXPECT_EQ(CountOf(printed, "Overflow"), 0u);
    // Flushed in pieces, nothing lost: the header once, then every line.
    EXPECT_EQ(printed.rfind("Registered Bad Blocking schemes are:\n", 0), 0u);
    // 256 entry lines plus the header line make 257 line ends.
    EXPECT_EQ(CountOf(printed, "\n"), 257u);
}

// The same on the module's own registry, in a child so the registry stays as it is.
TEST(RegistryTable, TheModuleRegistryRefusesA257thEntry) {
    // Failures go back to the parent as text, because an expectation that fails inside the child
    // would not be recorded in the parent's test result. The text "ok" means every step was
    // reached and passed.
    const auto r = forkchild::run([] {
        int last = 0;
        while (BadBlockMgr::Registry().count < 256) last = BadBlockMgr::AddBBScheme(FillerQuery);
        // Each successful insert returns the new count, so the last one must have returned 256. If
        // the registry had been full beforehand the loop would not run, last would stay 0, and the
        // test would report that.
        if (last != 256) return std::string("filling ended at ") + std::to_string(last);
        if (BadBlockMgr::AddBBScheme(OverflowQuery) != -1) return std::string("257th accepted");
        // The keyed form is tried as well, with a key below 10, the lowest catalogue key, so that
        // it would go in front of every listed scheme.
        if (BadBlockMgr::AddBBScheme(OverflowQuery, 5) != -1) return std::string("257th keyed accepted");
        const std::string text = bbmtest::DebugTextOf([] { BadBlockMgr::GetAllBBSchemes(); });
        if (text.find("Overflow") != std::string::npos) return std::string("257th listed");
        // Shows that neither the filling nor the refused inserts pushed the None scheme out of the
        // table.
        if (text.find("\tID=0x 0  FileName=..\\BBMgr_None") == std::string::npos) return std::string("first entry lost");
        return std::string("ok");
    });
    // Checked before the report is compared, so that a child that died is told apart from one that
    // returned a failure text.
    ASSERT_TRUE(forkchild::Succeeded(r));
    EXPECT_EQ(r.report, "ok");
}

// ------------------------------------------------------------------ listing

TEST(RegistryListing, LinesAsTheDebugPrintShowsThem) {
    int count = 0;
    const std::vector<std::string> lines = bbmtest::DebugLinesOf([&] { count = BadBlockMgr::GetAllBBSchemes(); });
    EXPECT_EQ(count, BadBlockMgr::Registry().count);
    // One line per registered entry, plus the header.
    ASSERT_EQ(lines.size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(lines[0], "Registered Bad Blocking schemes are:");
    // The name is padded to 30 characters, the hex id to 2 with a leading space, and the file name
    // to 20. Ids 0 and 1 head the catalogue, so these two lines have fixed places and can be
    // compared by index.
    EXPECT_EQ(lines[1], "    None                          \tID=0x 0  FileName=..\\BBMgr_None       ");
    EXPECT_EQ(lines[2], "    Skip Bad Blocks               \tID=0x 1  FileName=..\\BBMgr_Skip       ");
    // The remaining schemes are looked up anywhere in the list, because their line number depends
    // on how many others are registered before them.
    EXPECT_TRUE(bbmtest::Contains(lines, "    Qualcomm MSM6100 style        \tID=0x 6  FileName=..\\BBMgr_Qualcomm   "));
    EXPECT_TRUE(bbmtest::Contains(lines, "    Thales Navigation Skip        \tID=0x17  FileName=..\\BBMgr_Thales_Nav_Skip"));
    EXPECT_TRUE(bbmtest::Contains(
        lines, "    Skip with Atmel BBM Largepage \tID=0xB5  FileName=..\\BBMgr_Skip_Atmel_Largepage"));
    EXPECT_TRUE(bbmtest::Contains(lines, "    Skip BCH24-EC                 \tID=0xFB  FileName=..\\BBMgr_Skip_BCH24EC"));
    // The widths are minimums: this id takes three digits and none are cut, just as the longer
    // file names above run past 20 characters.
    EXPECT_EQ(lines.back(), "    Test Script Scheme            \tID=0x3E7  FileName=..\\BBMgr_TestScript ");
}

bool NoNameQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    // Only the name question fails; the id, file name and constructor are still answered. The
    // listing therefore meets an entry that is valid but can't be printed.
    if (q == BadBlockMgr::BB_QUERY_NAME) return false;
    return bbm::AnswerSchemeQuery(q, a, "x", 0x502, "..\\x", &BBMgr_Skip::Construct);
}

// The failing entry has the lower key and so is listed first. Its line is replaced by the error
// text and the listing goes on, which gives three lines: header, error and Filler.
TEST(RegistryListing, AFailingQueryGivesTheErrorLine) {
    BadBlockMgr::SchemeTable t{};
    BadBlockMgr::AddBBSchemeTo(t, NoNameQuery, 1);
    BadBlockMgr::AddBBSchemeTo(t, FillerQuery, 2);
    const std::vector<std::string> lines = bbmtest::DebugLinesOf([&] { BadBlockMgr::GetAllBBSchemesOf(t); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Error querying BadBlocking Scheme");
    EXPECT_EQ(lines[2], "    Filler                        \tID=0x500  FileName=..\\Filler           ");
}

TEST(RegistryListing, ANullEntryIsAnAssertion) {
    SchemeHarness h;  // a host for the raise
    BadBlockMgr::SchemeTable t{};
    // Inserting a null function raises nothing; the assertion comes only when the listing reaches
    // the entry.
    BadBlockMgr::AddBBSchemeTo(t, nullptr, 1);
    const auto e = Raised([&] { BadBlockMgr::GetAllBBSchemesOf(t); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 32u);
    EXPECT_EQ(e->text, "assert failed: fpQuery!=NULL");
}

// ------------------------------------------------------------------ factory

struct RefusedCase {
    const char* settings;
    const char* name;  // null: the default setting name
    const char* text;
};

class FactoryRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(FactoryRefusal, Raises553WithItsText) {
    const RefusedCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), c.settings);
    // Taken after the harness exists, so that only elements left behind by the refused
    // construction would change the count.
    const uint32_t live = LM_Phapi::LiveElements();
    const auto e = Raised([&] { h.ConstructOnly(c.name); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
    EXPECT_EQ(e->file, "..\\BadBlockMgr");
    EXPECT_EQ(LM_Phapi::LiveElements(), live);
    // The line naming the chosen scheme must not be written when no scheme is built.
    EXPECT_TRUE(h.Log().empty());
}

// The id is printed as unsigned 32-bit hex, at least two wide: 5 gives "0x 5", 300 gives "0x12C"
// and -1 gives "0xFFFFFFFF". The fifth row holds a valid default setting and is still refused,
// which shows that a replaced name has no fallback to the default one.
INSTANTIATE_TEST_SUITE_P(
    Cases, FactoryRefusal,
    ::testing::Values(RefusedCase{"Bad block handling type=5\n", nullptr, "Unsupported Bad block handling type ID=0x 5"},
                      RefusedCase{"Bad block handling type=300\n", nullptr, "Unsupported Bad block handling type ID=0x12C"},
                      RefusedCase{"Bad block handling type=-1\n", nullptr,
                                  "Unsupported Bad block handling type ID=0xFFFFFFFF"},
                      RefusedCase{"", nullptr, "Missing parameter: Bad block handling type"},
                      // The device tables' name replaces the default in the lookup and the texts.
                      RefusedCase{"Bad block handling type=1\n", "NAND BB scheme", "Missing parameter: NAND BB scheme"},
                      RefusedCase{"NAND BB scheme=5\nBad block handling type=1\n", "NAND BB scheme",
                                  "Unsupported NAND BB scheme ID=0x 5"}));

TEST(Factory, TheDeviceTablesSettingNameSelectsTheScheme) {
    SchemeHarness h(bbmtest::ThisDevice(), "NAND BB scheme=6\nBad block handling type=0\n");
    BadBlockMgr& s = h.Build("NAND BB scheme");
    // typeid on a reference to a polymorphic class gives the exact dynamic type. A build that used
    // the default setting would have produced the None scheme, id 0.
    EXPECT_EQ(typeid(s), typeid(BBMgr_Qualcomm));
    ASSERT_EQ(h.Log().size(), 1u);
    EXPECT_EQ(h.Log()[0], "Bad blocking scheme = Qualcomm MSM6100 style");
}

// The setting is stored under 99 characters while the caller asks with 159. The lookup can succeed
// only if the name is cut to exactly 99 first.
TEST(Factory, ALongSettingNameIsCutTo99Characters) {
    const std::string name99(99, 'n');
    SchemeHarness h(bbmtest::ThisDevice(), name99 + "=1\n");
    const std::string longer = name99 + std::string(60, 'x');
    BadBlockMgr& s = h.Build(longer.c_str());
    EXPECT_EQ(typeid(s), typeid(BBMgr_Skip));
}

struct BuiltCase {
    uint32_t id;
    const char* display;
    const std::type_info* type;
};

class FactoryBuilds : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(FactoryBuilds, TheClassAndTheEventLogLine) {
    const BuiltCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), "Bad block handling type=" + std::to_string(c.id) + "\n");
    const uint32_t live = LM_Phapi::LiveElements();
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(typeid(s), *c.type);
    // A built scheme is one live element, and Destroy has to bring the count back to where it
    // started.
    EXPECT_EQ(LM_Phapi::LiveElements(), live + 1);
    ASSERT_FALSE(h.Log().empty());
    // Only the first log line is compared, because a scheme may write more while it is built.
    EXPECT_EQ(h.Log()[0], std::string("Bad blocking scheme = ") + c.display);
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, &s);
    h.Destroy();
    EXPECT_EQ(LM_Phapi::LiveElements(), live);
}

// Ids 1 and 181 build the same class, so for them only the logged display name tells the entries
// apart.
INSTANTIATE_TEST_SUITE_P(
    Schemes, FactoryBuilds,
    ::testing::Values(BuiltCase{0, "None", &typeid(BBMgr_None)}, BuiltCase{1, "Skip Bad Blocks", &typeid(BBMgr_Skip)},
                      BuiltCase{181, "Skip with Atmel BBM Largepage", &typeid(BBMgr_Skip)},
                      BuiltCase{6, "Qualcomm MSM6100 style", &typeid(BBMgr_Qualcomm)},
                      BuiltCase{23, "Thales Navigation Skip", &typeid(BBMgr_Thales_Nav_Skip)},
                      BuiltCase{192, "Skip With Monahans ECC", &typeid(BBMgr_Skip_Monahans_ECC)},
                      BuiltCase{251, "Skip BCH24-EC", &typeid(BBMgr_Skip_BCH24EC)},
                      BuiltCase{bbmtest::kTestSchemeId, "Test Script Scheme", &typeid(bbmtest::BBMgr_TestScript)}));

// Destruction prints each class's line, the most derived first.
struct DtorCase {
    uint32_t id;
    std::vector<std::string> lines;
};

class SchemeDestructor : public ::testing::TestWithParam<DtorCase> {};

TEST_P(SchemeDestructor, PrintsEveryClassLine) {
    SchemeHarness h(bbmtest::ThisDevice(), "Bad block handling type=" + std::to_string(GetParam().id) + "\n");
    h.Build();
    // The capture covers Destroy alone, so anything printed while building does not get into the
    // comparison.
    const auto lines = bbmtest::DebugLinesOf([&] { h.Destroy(); });
    EXPECT_EQ(lines, GetParam().lines);
}

// The lines reveal the class chains: 6 and 251 derive from BBMgr_Skip, while 23 and 192 sit
// directly on BadBlockMgr although their names also contain Skip. Changing a base class changes
// these lists.
INSTANTIATE_TEST_SUITE_P(
    Schemes, SchemeDestructor,
    ::testing::Values(DtorCase{0, {"BBMgr_None: dtor", "BadBlockMgr: dtor"}},
                      DtorCase{1, {"BBMgr_Skip: dtor", "BadBlockMgr: dtor"}},
                      DtorCase{181, {"BBMgr_Skip: dtor", "BadBlockMgr: dtor"}},
                      DtorCase{6, {"BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}},
                      DtorCase{23, {"BBMgr_Thales_Nav_Skip: dtor", "BadBlockMgr: dtor"}},
                      DtorCase{192, {"BBMgr_Skip_Monahans_ECC: dtor", "BadBlockMgr: dtor"}},
                      DtorCase{251, {"BBMgr_Skip_BCH24EC: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}}));

// ------------------------------------------------------------------ lookups

TEST(RegistryLookups, FindNameAndBuild) {
    SchemeHarness h;
    BadBlockMgr::QueryFn q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(181, &q));
    const char* name = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
    EXPECT_STREQ(name, "Skip with Atmel BBM Largepage");
    BadBlockMgr* out = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &h.Params(), &out));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(typeid(*out), typeid(BBMgr_Skip));
    // This object was built directly through the query function and not by the harness, so the
    // test releases it itself.
    BadBlockMgr::DeleteObj(out);

    // Set to a real function first, so that the null afterwards proves a failed lookup clears the
    // output.
    q = &FillerQuery;
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(5, &q));
    EXPECT_EQ(q, nullptr);
}

bool NoCtorQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    // The null name and null constructor make those two questions fail, while the id and file name
    // still have values.
    return bbm::AnswerSchemeQuery(q, a, nullptr, 0x503, "..\\y", nullptr);
}

TEST(RegistryLookups, FailedQueriesLeaveTheOutputAlone) {
    SchemeHarness h;
    const char* name = "kept";
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(NoCtorQuery, &name));
    EXPECT_STREQ(name, "kept");
    // The harness address serves only as a recognisable non-null value; it is compared and never
    // dereferenced as a scheme.
    BadBlockMgr* out = reinterpret_cast<BadBlockMgr*>(&h);
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(NoCtorQuery, &h.Params(), &out));
    EXPECT_EQ(out, reinterpret_cast<BadBlockMgr*>(&h));
    // Here a null query function is an ordinary failure that returns false, unlike in the listing,
    // where it raises an assertion.
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(nullptr, &h.Params(), &out));
}

TEST(RegistryLookups, QueryFunctionsAnswerOnlyTheFourQuestions) {
    BadBlockMgr::QueryFn q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0, &q));
    // A marker value, so that a write to the output by the refused question would show.
    void* a = reinterpret_cast<void*>(uintptr_t{0x77});
    EXPECT_FALSE(q(static_cast<BadBlockMgr::BB_SUPPORT_QUERY_E>(4), &a));
    EXPECT_EQ(a, reinterpret_cast<void*>(uintptr_t{0x77}));
    ASSERT_TRUE(q(BadBlockMgr::BB_QUERY_FILE_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), "..\\BBMgr_None");
}

}  // namespace
