// The NAND algorithm object: construction, destruction and the type words.
#include "core/stdnand.h"

#include <new>

#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "platform/ose/ose.h"

uint8_t bDisable_VQ = 0;

namespace {
constexpr const char* kFile = "stdnand";
constexpr uint32_t kSEPinRequired = 169;
// The fixed pins of the obsolete parameter set.
constexpr uint32_t kObsoletePinWE = 166;
constexpr uint32_t kObsoletePinOE = 167;
constexpr uint32_t kObsoletePinALE = 165;
constexpr uint32_t kObsoletePinCLE = 164;
constexpr uint32_t kObsoletePinCE = 8;
}  // namespace

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            uint64_t area_start, uint64_t image_start, uint64_t area_end, uint64_t image_end,
                            uint64_t whole_max, bool use8BitMarks) {
    return CreateObj(parms, pins, sects, params, nullptr, nullptr, area_start, image_start, area_end, image_end,
                     whole_max, use8BitMarks);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, uint64_t area_start, uint64_t image_start, uint64_t area_end,
                            uint64_t image_end, uint64_t whole_max, bool use8BitMarks) {
    return CreateObj(parms, pins, sects, params, otp, nullptr, area_start, image_start, area_end, image_end,
                     whole_max, use8BitMarks);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t area_start, uint64_t image_start,
                            uint64_t area_end, uint64_t image_end, uint64_t whole_max, bool use8BitMarks) {
    void* where = LM_Phapi::AlignedBufGet(sizeof(StdNand), alignof(StdNand));
    if (!where) return nullptr;
    return new (where) StdNand(parms, pins, sects, params, otp, dies, area_start, image_start, area_end,
                               image_end, whole_max, use8BitMarks);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* params,
                            bool use8BitMarks) {
    void* where = LM_Phapi::AlignedBufGet(sizeof(StdNand), alignof(StdNand));
    if (!where) return nullptr;
    StdNandParamsPins full{};
    full.devBlocks = params->devBlocks;
    full.imgBlocks = params->imgBlocks;
    full.pagesPerBlock = params->pagesPerBlock;
    full.maxBadBlocks = params->maxBadBlocks;
    full.mainWords = params->mainWords;
    full.spareWords = params->spareWords;
    full.addressStyle = params->addressStyle;
    full.readTimeout = params->readTimeout;
    full.resetTimeout = params->resetTimeout;
    full.pinWE = kObsoletePinWE;
    full.pinOE = kObsoletePinOE;
    full.pinALE = kObsoletePinALE;
    full.pinCLE = kObsoletePinCLE;
    // Per-DUT chip enables: the CE pin names them all.
    full.pinCE = kObsoletePinCE;
    full.pinSE = kSEPinRequired;
    full.bbSchemeSettingName = params->bbSchemeSettingName;
    full.sectorOffset = params->sectorOffset;
    full.smWaitStates = params->smWaitStates;
    StdNand* alg = new (where) StdNand(parms, pins, sects, &full, nullptr, nullptr, 0, 0, 0, 0, 0, use8BitMarks);
    // No host exists yet: the refusal is raised at Initialize.
    if (!AdapterHasDutSpecificCE(parms->adapterNum)) alg->m_bObsoleteRefused = 1;
    return alg;
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                            AlgorithmTypes::ALGO_TYPE_E type, uint64_t area_start, uint64_t image_start,
                            uint64_t area_end, uint64_t image_end, uint64_t whole_max, bool use8BitMarks) {
    void* where = LM_Phapi::AlignedBufGet(sizeof(StdNand), alignof(StdNand));
    if (!where) return nullptr;
    return new (where) StdNand(parms, pins, nullptr, groups, parms64, type, params, otp, dies, area_start,
                               image_start, area_end, image_end, whole_max, use8BitMarks);
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t area_start, uint64_t image_start,
                 uint64_t area_end, uint64_t image_end, uint64_t whole_max, bool use8BitMarks)
    : StdNand(parms, pins, sects, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_STDNAND, params, otp, dies,
              area_start, image_start, area_end, image_end, whole_max, use8BitMarks) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, DEVSECTORGROUPS* groups, DEVPARMS_64* parms64,
                 AlgorithmTypes::ALGO_TYPE_E type, StdNandParamsPins* params, NAND_OTP_Info* otp,
                 NandDieInfo* dies, uint64_t area_start, uint64_t image_start, uint64_t area_end,
                 uint64_t image_end, uint64_t whole_max, bool use8BitMarks)
    : FlashAlg64(parms, pins, sects, groups, parms64, type, PROG_API_FLASH),
      m_bb_mgr_p(nullptr),
      m_nand_api_p(nullptr),
      m_AleStyle(params->addressStyle),
      m_DevBlocks(params->devBlocks),
      m_ImgBlocks(params->imgBlocks),
      m_BlkBadMax(params->maxBadBlocks),
      die_area_start(area_start),
      die_image_start(image_start),
      whole_max_bytes(whole_max),
      die_area_end(area_end),
      die_image_end(image_end),
      m_SectorOffset(params->sectorOffset),
      m_OTPInfo_p(otp),
      m_PagesPerBlk(params->pagesPerBlock),
      m_PageSize(params->mainWords),
      m_SpareSize(params->spareWords),
      m_PageWords(0),
      m_PageBytes(0),
      m_read_timeout(params->readTimeout),
      m_reset_timeout(params->resetTimeout),
      m_SMWaitStates(params->smWaitStates & 0x7u),
      m_ErrBitsAllowed(0),
      m_ErrBitsSetting(0),
      m_BlkErrBudget{},
      m_pinCE(static_cast<PIN_NAME_E>(params->pinCE)),
      m_pinWE(static_cast<PIN_NAME_E>(params->pinWE)),
      m_pinOE(static_cast<PIN_NAME_E>(params->pinOE)),
      m_pinALE(static_cast<PIN_NAME_E>(params->pinALE)),
      m_pinCLE(static_cast<PIN_NAME_E>(params->pinCLE)),
      m_pinSE(static_cast<PIN_NAME_E>(params->pinSE)),
      m_BBSchemeSFName(params->bbSchemeSettingName),
      m_DefaultMarkMask(0),
      m_ReadyBit(0x40),
      m_DataWidth(parms->dataWidth),
      m_BadBlkmarkOffset(0),
      m_BBMarkCompMask(0),
      m_VerifyStride(1),
      m_bUse8BitBadBlockMarking(use8BitMarks),
      m_bDutSpecificCE(0),
      m_bCheckImageBBMark(0),
      m_bSchemeReady(0),
      m_bVerifyAfterProg(0),
      m_bResetBeforeProgram(0),
      m_bResetBeforeRead(0),
      m_bForceOTPBlankCheck(0),
      m_bReadDone(0),
      m_PrimaryBadBlockInfo_p(nullptr),
      m_SecondaryBadBlockInfo_p(nullptr),
      m_BlocksToMarkState(2),
      m_NewBadBlkCount(nullptr),
      m_NewBadBlkList(nullptr),
      m_ErasedPage_p(nullptr),
      m_MarkPageCount(0),
      m_InitialBadBlockInfo_p(nullptr),
      m_DutsSwitchedOff(0),
      m_DieInfo_p(dies),
      m_DefaultDie{},
      m_PowerUpFlags(0),
      m_BBHandlingType(1),
      m_bFill00InitialBB(0),
      m_pPageFreeStatus(nullptr),
      m_pBlockLastFreeSpaceBgnPage(nullptr),
      m_bSkipFreePages(0),
      m_bSkipLastFreeSpace(0),
      m_uSdelayBusyPoll(0),
      m_BBMarkStyle(0),
      m_BBDetection(0),
      m_PreProgFlags_p(nullptr),
      m_ChipECCMask(0),
      m_bHardwareECC(0),
      m_bNoSafetyIDCheck(0),
      m_ExtraIDCount(0),
      m_ExtraID{},
      m_bProgramPassed(0),
      m_VQLastStartPos(~0ull),
      m_bSEPinRefused(0),
      m_bObsoleteRefused(0),
      m_bInitDone(0),
      m_bNandApiReady(0),
      m_BuiltSchemeId(0),
      m_NoBlockMask(0),
      m_PreProgFlagBytes(0),
      m_MarkPageNum(2),
      m_bImageWordsHighFirst(0),
      m_CmpDataShadow(0xFFFF),
      m_CmpMaskShadow(0),
      m_CmpDataReg(),
      m_CmpMaskReg(),
      m_BBmark16SmallPage{},
      m_Pend{},
      m_BlockDutMask(0xFF),
      m_PageDutMask(0xF),
      m_pBlockScanned_p(nullptr),
      m_bComparePending(0) {
    CtorInit();
    // No host exists yet: the refusal is raised at Initialize.
    if (parms->adapterNum == kAdapterSEPin && params->pinSE != kSEPinRequired) m_bSEPinRefused = 1;
}

void StdNand::CtorInit() {
    dbgprintf("StdNand CtorInit\n");
    m_algo_type |= AlgorithmTypes::ALGO_TYPE_IN_MODULE_BUFFER;

    const uint32_t mark = m_parms_p->bbMarkDefault;
    const bool bus8 = m_DataWidth == 8;
    if (mark & 0x8000u) {
        m_BBMarkCompMask = bus8 ? 0xFF00 : 0;
        m_BadBlkmarkOffset = mark & 0x7FFFu;
    } else if (bus8) {
        m_BBMarkCompMask = 0xFF00;
        m_BadBlkmarkOffset = 5;
    } else if (m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = 0;
        m_BadBlkmarkOffset = 2;
    } else {
        m_BBMarkCompMask = 0;
        m_BadBlkmarkOffset = 0;
    }
    m_DefaultMarkMask = m_BBMarkCompMask;

    m_bResetBeforeProgram = (m_parms_p->opOptions & 0x1u) != 0;
    m_bResetBeforeRead = (m_parms_p->opOptions & 0x4u) != 0;
    m_bDutSpecificCE = AdapterHasDutSpecificCE(m_parms_p->adapterNum);

    m_NewBadBlkCount = new (std::nothrow) int[4]();
    m_NewBadBlkList = new (std::nothrow) uint32_t*[4]();

    m_PageWords = m_PageSize + m_SpareSize;
    m_PageBytes = m_PageWords * m_DataWidth / 8;

    // 16-bit small-page parts: compare the first spare word, skip five, end.
    for (uint16_t& c : m_BBmark16SmallPage) c = 0;
    m_BBmark16SmallPage[0] = 2;
    m_BBmark16SmallPage[6] = 15;

    if (!m_DieInfo_p) {
        m_DefaultDie.devId = m_parms_p->devId;
        m_DefaultDie.pinCE = static_cast<uint32_t>(m_pinCE);
        m_DefaultDie.firstBlock = 0;
        m_DefaultDie.lastBlock = m_DevBlocks ? m_DevBlocks - 1 : 0;
    }
    ComputeMarkPages();
}

StdNand::~StdNand() {
    dbgprintf("StdNand dtor\n");
    // Only what Initialize built: a handshake-only job or a failed Initialize
    // leaves these null, and their release would free another element.
    if (m_nand_api_p) {
        m_nand_api_p->DeleteObj();
        m_nand_api_p = nullptr;
    }
    if (m_bb_mgr_p) {
        if (LM_Phapi::m_BBMgr_p == m_bb_mgr_p) LM_Phapi::m_BBMgr_p = nullptr;
        BadBlockMgr::DeleteObj(m_bb_mgr_p);
        m_bb_mgr_p = nullptr;
    }
    delete[] m_InitialBadBlockInfo_p;
    m_InitialBadBlockInfo_p = nullptr;
    ReleaseHostBuffer(m_PrimaryBadBlockInfo_p);
    ReleaseHostBuffer(m_SecondaryBadBlockInfo_p);
    ReleaseHostBuffer(m_ErasedPage_p);
    ReleaseHostBuffer(m_pPageFreeStatus);
    ReleaseHostBuffer(m_pBlockLastFreeSpaceBgnPage);
    ReleaseHostBuffer(m_pBlockScanned_p);
    ReleaseHostBuffer(m_PreProgFlags_p);
    // The lists themselves belong to the scheme (CleanUpGetBlocksToMarkBad).
    delete[] m_NewBadBlkList;
    delete[] m_NewBadBlkCount;
}

void StdNand::ReleaseHostBuffer(uint8_t*& p) {
    if (p && m_flash_api_p) m_flash_api_p->MemFree(p);
    p = nullptr;
}

int StdNand::Protect() {
    dbgprintf("StdNand::Protect()\n");
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    return 0;
}

int StdNand::VerifySecProt() {
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    return 0;
}

int StdNand::ReadSecProt() {
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    return 0;
}

bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
    if (out) *out = nullptr;
    if (query == AlgorithmTypes::ALG_SUPPORT_BASIC) return true;
    if (query == AlgorithmTypes::ALG_SUPPORT_STREAMING) {
        if (!m_nand_api_p) ExcErrorMsg(552, __LINE__, kFile, nullptr);
        return m_nand_api_p->IsVQSupported() && bDisable_VQ == 0;
    }
    return false;
}

void StdNand::Raise(uint32_t code, uint16_t line, const char* text) {
    if (m_flash_api_p) m_flash_api_p->ExceptionThrow(code, line, kFile, text);
    ExcErrorMsg(code, line, kFile, text);
}

void StdNand::RequireInitialized(uint16_t line) {
    if (!m_bInitDone) Raise(553, line, "Initialization failed");
}

uint8_t* StdNand::HostAlloc(uint32_t bytes) {
    return static_cast<uint8_t*>(m_flash_api_p->MemAlloc(bytes));
}

uint32_t StdNand::DieCount() const { return ((m_parms_p->devOptions >> 8) & 0xFu) + 1; }


int StdNand::PreProgVeriBlocksFlagRestore() {
    if (!m_bb_mgr_p || !m_PreProgFlags_p) return 0;
    for (int i = 0; i < m_bb_mgr_p->GetNumBlocksPreProg(); ++i) {
        // The flags cover the count known when they were sized.
        if (static_cast<uint32_t>(i) >= m_PreProgFlagBytes) break;
        uint32_t physical[4] = {0, 0, 0, 0};
        const uint32_t j = m_bb_mgr_p->GetPreProgBlock(static_cast<uint32_t>(i), physical);
        if (j < m_ImgBlocks && m_PreProgFlags_p[i]) {
            m_flash_api_p->SectorEnableSet(1, j + m_SectorOffset, true);
            m_PreProgFlags_p[i] = 0;
        }
    }
    return 0;
}
