#include "bbm/schemes/partition/BBMgr_GMPF_NFC_IMX35_BBT.h"

BB_DEFINE_SCHEME(BBMgr_GMPF_NFC_IMX35_BBT, 220, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_NFC_IMX35_BBT")
BB_IMX_MEMBER(BBMgr_GMPF_NFC_IMX35_BBT, "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d",
              bbm::ImxTables::kBySetting,
              {"GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X",
               "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x",
               bbm::kImxFoundText, bbm::kImxOwnText, false},
              false)
