/*
 * Supplies one set of layout constants to the shared Voicemate2Scheme, which does the mapping and
 * table work.
 */
#include "bbm/schemes/table_page/BBMgr_Voicemate2.h"

BB_DEFINE_SCHEME(BBMgr_Voicemate2, 51, "Voicemate2", "..\\BBMgr_Voicemate2")

namespace {
// The run table's block 79 matches the lengths: seven pairs from block 65 end at 79, where run 7,
// the triple, starts. Its slot 90 follows three regions of 30 slots.
const bbm::Voicemate2Variant kV51 = {
    {2, 2, 2, 2, 2, 2, 2, 3}, 8, 192, {193, 449, 513}, 330, 3, {{79, 90, 7}}, 1, 0,
};
}  // namespace

BBMgr_Voicemate2::BBMgr_Voicemate2(const BB_SCHEME_PARAMS& p) : Voicemate2Scheme(p, kV51) {}
