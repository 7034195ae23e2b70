// The schemes of this folder in the registry: names, file texts, order, and
// each built by its id.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "bbm/schemes/zones/BBMgr_1000_Logical_Block_Skip.h"
#include "bbm/schemes/zones/BBMgr_1000_Logical_Block_Skip_2.h"
#include "bbm/schemes/zones/BBMgr_EMP_SDKR2A.h"
#include "bbm/schemes/zones/BBMgr_MTK_Android_NAND_6516.h"
#include "bbm/schemes/zones/BBMgr_PAN_No_Map.h"
#include "bbm/schemes/zones/BBMgr_PAN_No_Map_Config.h"
#include "bbm/schemes/zones/BBMgr_PhoenixSkipType.h"
#include "bbm/schemes/zones/BBMgr_Skip_BBT.h"
#include "bbm/schemes/zones/BBMgr_Skip_With_ReedSolomonECC.h"
#include "tests/bbm/schemes/zones/SkipZonesTestUtil.h"

namespace {

// One expected registry row. The test looks it up by id, compares both texts, then builds the
// scheme and compares its dynamic type with the stored type_info, so a row whose id leads to a
// different class fails even when its texts match.
struct Entry {
    uint32_t id;
    const char* name;
    const char* file;
    const std::type_info* type;
};

// In registry order.
const Entry kEntries[] = {
    {21, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip", &typeid(BBMgr_1000_Logical_Block_Skip)},
    {54, "1000 Logical Block Skip 2.0", "..\\BBMgr_1000_Logical_Block_Skip_2", &typeid(BBMgr_2_1000_LogBlock_Skip)},
    {127, "PAN No Map style", "..\\BBMgr_PAN_No_Map", &typeid(BBMgrPAN_No_Map)},
    {146, "EMP File System for SDKR2A", "..\\BBMgr_EMP_SDKR2A", &typeid(BBMgr_EMP_SDKR2A)},
    {203, "Mixed style Multiple Partition", "..\\BBMgr_PhoenixSkipType", &typeid(BBMgr_PhoenixSkipType)},
    {169, "PAN No Map Config style", "..\\BBMgr_PAN_No_Map_Config", &typeid(BBMgrPAN_No_Map_Config)},
    {238, "MTK Android Nand Writer 6516", "..\\BBMgr_MTK_Android_NAND_6516", &typeid(BBMgr_MTK6516)},
    {242, "Skip With ReedSolomonECC", "..\\BBMgr_Skip_With_ReedSolomonECC", &typeid(BBMgr_Skip_With_ReedSolomonECC)},
    {247, "Skip BBT", "..\\BBMgr_Skip_BBT", &typeid(BBMgr_Skip_BBT)},
};

// Finds the registry index of a scheme by asking the query functions in turn for their unique id.
// The id comes back as the pointer value itself, not as a pointer to a number, hence the cast to
// uintptr_t. Returns -1 when no entry answers with this id.
int Position(uint32_t id) {
    const BadBlockMgr::SchemeTable& t = BadBlockMgr::Registry();
    for (int i = 0; i < t.count; ++i) {
        // Cleared for each entry, so an id left by the previous answer cannot match here.
        void* a = nullptr;
        if (t.fn[i](BadBlockMgr::BB_QUERY_UNIQUE_ID, &a) && reinterpret_cast<uintptr_t>(a) == id) return i;
    }
    return -1;
}

TEST(SkipZonesRegistry, ListedInOrderAndBuiltByTheirIds) {
    // Starts below index 0, so the first row may sit at the very start of the registry.
    int last = -1;
    for (const Entry& e : kEntries) {
        const int pos = Position(e.id);
        ASSERT_GE(pos, 0) << e.id;
        // Strictly increasing but not adjacent: other schemes may lie between these rows. The
        // order is not by id, as 203 comes before 169.
        EXPECT_GT(pos, last) << e.id;
        last = pos;

        BadBlockMgr::QueryFn q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(e.id), &q));
        const char* name = nullptr;
        ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
        EXPECT_STREQ(name, e.name);
        void* file = nullptr;
        ASSERT_TRUE(q(BadBlockMgr::BB_QUERY_FILE_NAME, &file));
        EXPECT_STREQ(static_cast<const char*>(file), e.file);

        bbmtest::SchemeHarness h(bbmtest::ThisDevice(), skipzones::Select(e.id));
        BadBlockMgr& s = h.Build();
        EXPECT_TRUE(typeid(s) == *e.type) << e.id;
        bool posted = false;
        // The whole log line has to match, so a longer name that merely starts with this one does
        // not count.
        for (const auto& l : h.Log()) posted = posted || l == std::string("Bad blocking scheme = ") + e.name;
        EXPECT_TRUE(posted) << e.id;
    }
}

}  // namespace
