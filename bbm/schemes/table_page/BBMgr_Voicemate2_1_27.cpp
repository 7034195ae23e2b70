/*
 * Supplies a second set of layout constants to the shared Voicemate2Scheme and sets the number of
 * regions from a required setting, 4 or 5.
 */
#include "bbm/schemes/table_page/BBMgr_Voicemate2_1_27.h"

#include "bbm/common/BBSettings.h"

BB_DEFINE_SCHEME(BBMgr_Voicemate2_1, 65, "Voicemate2", "..\\BBMgr_Voicemate2_1_27")

namespace {
constexpr const char* kLanguages = "Voicemate2 - language cnt";
// Four regions until the language count is read.
const bbm::Voicemate2Variant kV65 = {
    {1, 2, 2, 2, 2, 2, 2, 2, 4, 4}, 10, 128, {129, 385, 449}, 0, 4, {{80, 0, 8}, {84, 10, 9}}, 2, 20,
};
}  // namespace

BBMgr_Voicemate2_1::BBMgr_Voicemate2_1(const BB_SCHEME_PARAMS& p) : Voicemate2Scheme(p, kV65) {}

void BBMgr_Voicemate2_1::Initialize() {
    const uint32_t languages = bbm::Required(*this, kLanguages, __LINE__, kFile);
    if (languages != 4 && languages != 5) {
        Raise(553, __LINE__, kFile, "Parameter out of range: Voicemate2 - language cnt ");
    }
    // Must precede the layout's Initialize, whose minimum device size, region addresses and
    // work-space slots depend on the region count.
    m_layout.SetRegions(languages);
    Voicemate2Scheme::Initialize();
}
