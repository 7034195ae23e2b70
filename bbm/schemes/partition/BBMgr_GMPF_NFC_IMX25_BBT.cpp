#include "bbm/schemes/partition/BBMgr_GMPF_NFC_IMX25_BBT.h"

BB_DEFINE_SCHEME(BBMgr_GMPF_NFC_IMX25_BBT, 252, "Generic MPF NFC IMX25 BBT", "..\\BBMgr_GMPF_NFC_IMX25_BBT")
BB_IMX_MEMBER(BBMgr_GMPF_NFC_IMX25_BBT, nullptr, bbm::ImxTables::kTopFour,
              {nullptr, "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n",
               "BB-Signature found in device: %d  block: %d  index: %d\n",
               "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n", true},
              false)
