#include "bbm/schemes/partition/MbbsTablePage.h"

#include <cstring>

#include "bbm/schemes/partition/Bch4m13_code.h"
#include "bbm/tables/Bbt2Map.h"

namespace bbm {

const uint8_t MbbsTablePage::kSignature[2][4] = {{'B', 'b', 't', '0'}, {'1', 't', 'b', 'B'}};

namespace {

constexpr uint32_t kUnit = MbbsTablePage::kSectorBytes + MbbsTablePage::kParityBytes;
constexpr uint32_t kTailAt = MbbsTablePage::kMapBytes + MbbsTablePage::kSectors * MbbsTablePage::kParityBytes;

}  // namespace

void MbbsTablePage::ToPhysical(const BadBlockMgr& mgr, const uint8_t* logical, uint8_t* physical, const char* file) {
    if (logical == nullptr || physical == nullptr) {
        mgr.Raise(553, __LINE__, file, "ConvertLogicPageToPhysicalPage() Parameter error");
    }
    for (uint32_t i = 0; i < kSectors; ++i) {
        std::memmove(physical + kUnit * i, logical + kSectorBytes * i, kSectorBytes);
        std::memmove(physical + kUnit * i + kSectorBytes, logical + kMapBytes + kParityBytes * i, kParityBytes);
    }
    if (mgr.PageBytes() > kTailAt) std::memmove(physical + kTailAt, logical + kTailAt, mgr.PageBytes() - kTailAt);
}

void MbbsTablePage::ToLogical(const BadBlockMgr& mgr, uint8_t* logical, const uint8_t* physical, const char* file) {
    if (logical == nullptr || physical == nullptr) {
        mgr.Raise(553, __LINE__, file, "ConvertPhysicalPageToLogicPage() Parameter error");
    }
    for (uint32_t i = 0; i < kSectors; ++i) {
        std::memmove(logical + kSectorBytes * i, physical + kUnit * i, kSectorBytes);
        std::memmove(logical + kMapBytes + kParityBytes * i, physical + kUnit * i + kSectorBytes, kParityBytes);
    }
    if (mgr.PageBytes() > kTailAt) std::memmove(logical + kTailAt, physical + kTailAt, mgr.PageBytes() - kTailAt);
}

void MbbsTablePage::Seal(uint8_t* logical, int signature) {
    std::memcpy(logical + kSignatureAt, kSignature[signature], 4);
    for (uint32_t i = 0; i < kSectors; ++i) {
        BCH_4bits_m13(logical + kSectorBytes * i, logical + kMapBytes + kParityBytes * i,
                      static_cast<int>(kSectorBytes), static_cast<int>(kParityBytes));
    }
}

int MbbsTablePage::SignatureOf(const uint8_t* logical) {
    for (int j = 0; j < 2; ++j) {
        if (std::memcmp(logical + kSignatureAt, kSignature[j], 4) == 0) return j;
    }
    return -1;
}

void MbbsTablePage::Clear(uint8_t* logical, uint32_t b) {
    if (b < kMapBlocks) Bbt2Map::Clear(logical, b);
}

bool MbbsTablePage::IsBad(const uint8_t* logical, uint32_t b, uint32_t dev_blocks) {
    return b < dev_blocks && b < kMapBlocks && Bbt2Map::Get(logical, b) == 0;
}

}  // namespace bbm
