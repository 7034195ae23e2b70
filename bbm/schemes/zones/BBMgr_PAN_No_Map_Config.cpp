#include "bbm/schemes/zones/BBMgr_PAN_No_Map_Config.h"

BB_DEFINE_SCHEME(BBMgrPAN_No_Map_Config, 169, "PAN No Map Config style", "..\\BBMgr_PAN_No_Map_Config")

BBMgrPAN_No_Map_Config::BBMgrPAN_No_Map_Config(const BB_SCHEME_PARAMS& p)
    : PanBootArea(p, {kFile, m_spec_func_boot_bad_allowed, true, "Too many bad blocks in Boot Storage Area of SKT"}) {}
