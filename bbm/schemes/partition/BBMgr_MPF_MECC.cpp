#include "bbm/schemes/partition/BBMgr_MPF_MECC.h"

#include "bbm/codes/EccGen.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_MPF_MECC, 234, "MPF MECC", "..\\BBMgr_MPF_MECC")
BB_IMX_MEMBER(BBMgr_MPF_MECC, "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d", bbm::ImxTables::kRefusedOff,
              {"BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X",
               "BBMgr_MPF_MECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x",
               bbm::kImxFoundText, bbm::kImxOwnText, false},
              true)

void BBMgr_MPF_MECC::ComputeECC_V1(const uint8_t* page, uint8_t* out, int) {
    const HammingParts parts(page, 512);
    store_be16(out, static_cast<uint16_t>(~EccGen3SplitX(parts, 9)));
    store_be16(out + 2, static_cast<uint16_t>(~EccGen3SplitY(parts, 9)));
}
