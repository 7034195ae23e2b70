#include "bbm/schemes/zones/BBMgr_PAN_No_Map.h"

BB_DEFINE_SCHEME(BBMgrPAN_No_Map, 127, "PAN No Map style", "..\\BBMgr_PAN_No_Map")

BBMgrPAN_No_Map::BBMgrPAN_No_Map(const BB_SCHEME_PARAMS& p)
    : PanBootArea(p, {kFile, nullptr, false, "Too many bad blocks in SKT"}) {}
