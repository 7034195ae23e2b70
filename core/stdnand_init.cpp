// StdNand::Initialize: the host's first call. Builds the hardware access
// object and the bad-block scheme once, and reads the operator's settings
// again at every call.
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/stdnand.h"
#include "core/include/SchemeRegistry.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "stdnand";
constexpr uint32_t kMaxErrBitsAllowed = 14;
}  // namespace

void StdNand::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    // Found at construction, when no host existed to hear it.
    if (m_bSEPinRefused) Raise(552, __LINE__, "m_pinSE must be A9 on adapter K317");
    if (m_bObsoleteRefused) Raise(552, __LINE__, "Obsolete ctor used; please use Parameterset with Pins");

    if (!m_PrimaryBadBlockInfo_p) {
        m_PrimaryBadBlockInfo_p = HostAlloc(m_DevBlocks);
        if (!m_PrimaryBadBlockInfo_p) Raise(553, __LINE__, "No enough memory m_PrimaryBadBlockInfo_p");
        std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    }
    if (!m_SecondaryBadBlockInfo_p) {
        m_SecondaryBadBlockInfo_p = HostAlloc(m_DevBlocks);
        if (!m_SecondaryBadBlockInfo_p) Raise(553, __LINE__, "No enough memory m_SecondaryBadBlockInfo_p");
        std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    }

    QSAlgorithm::Initialize();
    m_CmpDataReg = bus::Reg16(bus::BusAddr(m_host_values[6]));
    m_CmpMaskReg = bus::Reg16(bus::BusAddr(m_host_values[7]));

    if (!m_nand_api_p) {
        m_nand_api_p = NANDHardwareAPI::CreateObj();
        if (!m_nand_api_p) Raise(552, __LINE__, "NandAPI initialize failed");
    }
    if (!m_bNandApiReady) {
        if (m_nand_api_p->Initialize(m_flash_api_p, m_bDutSpecificCE != 0) != 0)
            Raise(552, __LINE__, "NandAPI initialize failed");
        m_bNandApiReady = 1;
    }

    ReadMarkSettings();

    const uint32_t n = (m_parms_p->opOptions >> 8) & 0xFu;
    m_uSdelayBusyPoll = n ? 50u * ((1u << n) - 1u) : 0u;
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", m_uSdelayBusyPoll);

    if (m_nand_api_p->SpeedUpInstalled()) {
        NAND_API_PARMS p;
        InitAPIParams(&p);
        m_nand_api_p->SetFPGADefaults();
        m_nand_api_p->SM_InitNandParameters(&p);
    }
    m_nand_api_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);

    BadBlockMgr::GetAllBBSchemes();
    BuildScheme();
    if (!m_bSchemeReady) Raise(553, __LINE__, "Initialization failed");

    ReadSettingsAfterScheme();
    m_bInitDone = 1;
}

void StdNand::InitAPIParams(NAND_API_PARMS* p) {
    std::memset(p, 0, sizeof *p);
    p->PageSize = m_PageWords;
    switch (m_AleStyle) {
        case 0: p->NumAddrBytes = 3; break;
        case 1:
        case 2:
        case 4: p->NumAddrBytes = 4; break;
        case 3:
        case 5:
        case 6:
        case 7: p->NumAddrBytes = 5; break;
        default: Raise(552, __LINE__, "m_AleStyle invalid");
    }
    p->DataWidth = m_DataWidth;
    p->WaitStates = m_SMWaitStates;
    p->TwoByteReadCmd = TwoCommandRead() ? 1 : 0;
    p->uSdelayBusyPoll = m_uSdelayBusyPoll;
}

void StdNand::ReadMarkSettings() {
    uint32_t v = 0;
    if (m_flash_api_p->SFValueGet("BB: max allowed", &v) && v < m_DevBlocks) m_BlkBadMax = v;

    const bool smallPage16 = SmallPage16();
    if (m_flash_api_p->SFValueGet("BB: mark position", &v) && v < m_SpareSize) {
        m_BadBlkmarkOffset = v;
        if (smallPage16) {
            for (uint32_t i = 0; i < 32; ++i) m_BBmark16SmallPage[i] = 0;
            m_BBmark16SmallPage[v] = 2;
            m_BBmark16SmallPage[32] = 15;
        }
    }
    if (m_flash_api_p->SFValueGet("BB: mark mask", &v) && v != 0xFFFF && m_DataWidth > 8 &&
        !m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = static_cast<uint16_t>(v);
        if (smallPage16 && (v == 0 || v == 0xFF00 || v == 0x00FF)) {
            const uint16_t base = v == 0 ? 1 : (v == 0xFF00 ? 3 : 5);
            for (uint16_t& c : m_BBmark16SmallPage) {
                if (c >= 1 && c <= 6) c = static_cast<uint16_t>(base + ((c & 1u) ? 0 : 1));
            }
        }
    }
    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", m_BlkBadMax,
              m_BadBlkmarkOffset, m_BBMarkCompMask);
}

void StdNand::BuildScheme() {
    const char* name = m_BBSchemeSFName ? m_BBSchemeSFName : kSchemeSettingName;
    if (m_bb_mgr_p) {
        // The scheme is built once; another id would program another layout.
        uint32_t id = 1;
        m_flash_api_p->SFValueGet(name, &id);
        if (id != m_BuiltSchemeId) {
            char text[128];
            std::snprintf(text, sizeof text, "Bad block handling type changed from %u to %u: scheme already built",
                          m_BuiltSchemeId, id);
            Raise(553, __LINE__, text);
        }
        return;
    }
    BadBlockMgr::BB_SCHEME_PARAMS rec;
    std::memset(&rec, 0, sizeof rec);
    rec.dev_blocks = m_DevBlocks;
    rec.img_blocks = m_ImgBlocks;
    rec.pages_per_blk = m_PagesPerBlk;
    rec.blk_bad_max = m_BlkBadMax;
    rec.page_size = m_PageSize;
    rec.spare_size = m_SpareSize;
    rec.flashapi_p = m_flash_api_p;
    rec.data_width = m_parms_p->dataWidth;
    rec.die_area_start = static_cast<uint32_t>(die_area_start);
    rec.die_image_start = static_cast<uint32_t>(die_image_start);
    rec.die_area_end = static_cast<uint32_t>(die_area_end);
    rec.die_image_end = static_cast<uint32_t>(die_image_end);
    rec.whole_max_bytes = static_cast<uint32_t>(whole_max_bytes);
    m_bb_mgr_p = BadBlockMgr::Construct(&rec, m_BBSchemeSFName);
    if (!m_bb_mgr_p) return;

    uint32_t id = 1;
    m_flash_api_p->SFValueGet(name, &id);
    m_BuiltSchemeId = id;
    const uint32_t offset = m_bb_mgr_p->GetBadBlockMarkOffset();
    if (offset) m_BadBlkmarkOffset = offset & 0xFFu;
    m_bb_mgr_p->Initialize();
    m_bb_mgr_p->NewImageDataNotify();
    m_bSchemeReady = 1;
}

void StdNand::ReadSettingsAfterScheme() {
    FlashProgAPI* api = m_flash_api_p;
    char text[160];
    uint32_t v = 0;

    m_bCheckImageBBMark = 1;
    if (api->SFValueGet("Check BB Marker In DataFile", &v)) m_bCheckImageBBMark = v != 0;

    m_ErrBitsAllowed = 0;
    m_ErrBitsSetting = 0;
    if (api->SFValueGet("Error bits allowed in one page", &v)) {
        std::snprintf(text, sizeof text, "Error bits allowed in one page=%d", static_cast<int>(v));
        api->EvtLogPost(text);
        // The per-DUT counters saturate at 15: a larger allowance could not be judged.
        if (v > kMaxErrBitsAllowed) Raise(553, __LINE__, "Error bits allowed in one page exceeds maximum of 16");
        m_ErrBitsAllowed = v;
        m_ErrBitsSetting = v;
    }

    m_bForceOTPBlankCheck = 0;
    if (api->SFValueGet("Force OTP Blank Check", &v) && v != 0) {
        m_bForceOTPBlankCheck = 1;
        dbgprintf("Force OTP Blank Check Enabled \n");
    }

    // The id of the scheme actually built.
    m_BBHandlingType = 1;
    if (api->SFValueGet(m_BBSchemeSFName ? m_BBSchemeSFName : kSchemeSettingName, &v)) m_BBHandlingType = v;
    if (m_BBHandlingType == 0)
        dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");

    m_bFill00InitialBB = 0;
    if (api->SFValueGet("Fill00 to Initial BB", &v) && v != 0) {
        if (api->JobTypeGet() != 1) Raise(553, __LINE__, "\"Fill00 to Initial BB\" can only be used in Program Job");
        m_bFill00InitialBB = 1;
        dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
    }

    for (int i = 0; i < 4; ++i) m_DutReadReg[i] = api->HWRegAddrGet(13 + i);

    m_ReadyBit = 0x40;
    if (m_parms_p->cmdOptions & (1u << 23)) {
        m_ReadyBit = static_cast<uint16_t>(1u << ((m_parms_p->cmdOptions >> 20) & 0x7u));
        dbgprintf("Ready Bit status is 0x%X\n", m_ReadyBit);
    }

    m_bVerifyAfterProg = 0;
    if (api->SFValueGet("Verify After Programming", &v)) {
        std::snprintf(text, sizeof text, "%s=%d", "Verify After Programming", static_cast<int>(v));
        api->EvtLogPost(text);
        if (v > 1) Raise(553, __LINE__, "Unexpected setting for Verify After Programming");
        m_bVerifyAfterProg = static_cast<uint8_t>(v);
    }
    m_VerifyStride = 1;
    if (api->SFValueGet("Verify Level", &v)) {
        std::snprintf(text, sizeof text, "%s=%d", "Verify Level", static_cast<int>(v));
        api->EvtLogPost(text);
        switch (v) {
            case 10: m_VerifyStride = 10; break;
            case 25: m_VerifyStride = 4; break;
            case 50: m_VerifyStride = 2; break;
            case 100: m_VerifyStride = 1; break;
            default: Raise(553, __LINE__, "Unexpected setting for Verify Level");
        }
    }

    // Allocated once; also the data of new bad-block marks.
    if (!m_ErasedPage_p) {
        m_ErasedPage_p = HostAlloc(m_PageBytes);
        if (!m_ErasedPage_p) Raise(553, __LINE__, "No enough memory m_ErasedPage_p");
    }
    std::memset(m_ErasedPage_p, 0xFF, m_PageBytes);

    SetUpFreePageMaps();
    SetUpDetectionStyle();
    SetUpDies();
    SetUpPreProgram();

    api->EvtLogPost("While an addressed error report, The address is formatted as:\n");
    api->EvtLogPost("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");

    m_bNoSafetyIDCheck = 0;
    if (api->SFValueGet("forcely close safety ID check", &v) && v != 0) {
        m_bNoSafetyIDCheck = 1;
        api->EvtLogPost(
            "safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
            "forcely closed, NOT recommend!\n");
    }
    m_bHardwareECC = 0;
    if (api->SFValueGet("Hardware ECC", &v) && v == 1) m_bHardwareECC = 1;

    StreamingSwitchOff();
    ReadExtraIds();
}

void StdNand::SetUpFreePageMaps() {
    FlashProgAPI* api = m_flash_api_p;
    uint32_t v = 0;
    m_bSkipFreePages = 0;
    m_bSkipLastFreeSpace = 0;
    if (api->SFValueGet("Skip Free Pages", &v) && v != 0) m_bSkipFreePages = 1;
    if (api->SFValueGet("Skip Last Free Space", &v) && v != 0) m_bSkipLastFreeSpace = 1;
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return;
    if (m_bSkipFreePages) dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
    if (m_bSkipLastFreeSpace)
        dbgprintf("Within a block, The last Free spaces which all pages are filled with all 0xFF will skip "
                  "programming\n");
    const uint32_t mapBytes = m_ImgBlocks * m_PagesPerBlk / 8;
    const uint32_t lastBytes = m_ImgBlocks * 2;
    if (!m_pPageFreeStatus) {
        m_pPageFreeStatus = HostAlloc(mapBytes);
        if (!m_pPageFreeStatus) Raise(553, __LINE__, "No enough space for m_pPageFreeStatus");
    }
    if (!m_pBlockLastFreeSpaceBgnPage) {
        m_pBlockLastFreeSpaceBgnPage = HostAlloc(lastBytes);
        if (!m_pBlockLastFreeSpaceBgnPage) Raise(553, __LINE__, "No enough space for m_pBlockLastFreeSpaceBgnPage");
    }
    // Which blocks were scanned: a new Initialize scans every block again.
    const uint32_t scannedBytes = (m_ImgBlocks + 7) / 8;
    if (!m_pBlockScanned_p) {
        m_pBlockScanned_p = HostAlloc(scannedBytes);
        if (!m_pBlockScanned_p) Raise(553, __LINE__, "No enough space for m_pBlockScanned_p");
    }
    std::memset(m_pPageFreeStatus, 0, mapBytes);
    std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, lastBytes);
    std::memset(m_pBlockScanned_p, 0, scannedBytes);
}

void StdNand::SetUpDetectionStyle() {
    FlashProgAPI* api = m_flash_api_p;
    uint32_t v = 0;
    m_BBDetection = 0;
    if (api->SFValueGet("bad block detection", &v)) m_BBDetection = v;
    if (m_BBDetection == 0) {
        m_BBMarkStyle = BBMARK_DEFAULT;
        return;
    }
    const int style = m_bb_mgr_p->BB_QueryStyle();
    api->EvtLogPost("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
    api->EvtLogPost("Please NOT put on programmed chips and blank chips together!\n");
    switch (style) {
        case BBMARK_DEFAULT: api->EvtLogPost("BBM Use BBMARK_DEFAULT BB mark style\n"); break;
        case BBMARK_PAGECHECK: api->EvtLogPost("BBM Use BBMARK_PAGECHECK BB mark style\n"); break;
        case BBMARK_TABLE: api->EvtLogPost("BBM Use BBMARK_TABLE BB mark style\n"); break;
        default: Raise(553, __LINE__, "Error: Unknown BB MARK STYLE");
    }
    m_BBMarkStyle = static_cast<uint32_t>(style);
}

void StdNand::SetUpDies() {
    const uint32_t dies = DieCount();
    if (!m_DieInfo_p) {
        if (dies > 1) Raise(553, __LINE__, "Error: No die info while die numbers > 1");
        m_DefaultDie.devId = m_parms_p->devId;
        m_DefaultDie.pinCE = static_cast<uint32_t>(m_pinCE);
        m_DefaultDie.firstBlock = 0;
        m_DefaultDie.lastBlock = m_DevBlocks - 1;
        m_DieInfo_p = &m_DefaultDie;
    }
    dbgprintf("bad block detection is #%d\n", m_BBDetection);
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", dies);
    if (m_parms_p->devOptions & 0x1000u) dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if (m_parms_p->devOptions & 0x4u) dbgprintf("Force KVII to use std mode\n");
    if (m_PageBytes % 4) dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", m_PageBytes);
}

void StdNand::SetUpPreProgram() {
    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf("BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die "
                  "supportted!\n");
    const int n = m_bb_mgr_p->GetNumBlocksPreProg();
    if (n <= 0) return;
    const uint32_t bytes = static_cast<uint32_t>(n) + 5;
    // Blocks still out of the selection go back before the flags change.
    PreProgVeriBlocksFlagRestore();
    if (!m_PreProgFlags_p || m_PreProgFlagBytes < bytes) {
        uint8_t* flags = HostAlloc(bytes);
        if (!flags) Raise(553, __LINE__, "No Enough Memory!");
        std::memset(flags, 0, bytes);
        if (m_PreProgFlags_p) m_flash_api_p->MemFree(m_PreProgFlags_p);
        m_PreProgFlags_p = flags;
        m_PreProgFlagBytes = bytes;
    } else {
        std::memset(m_PreProgFlags_p, 0, m_PreProgFlagBytes);
    }
    dbgprintf("#%d blocks needs to be pre-programmed!\n", n);
}

void StdNand::StreamingSwitchOff() {
    FlashProgAPI* api = m_flash_api_p;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        bDisable_VQ = 1;
        api->EvtLogPost("Disable VQ as Skip Free Pages enabled.\n");
    }
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    for (uint32_t b = 0; b < n; ++b) {
        if (!api->SectorEnableGet(1, b + m_SectorOffset)) continue;
        if (QueryExpOnChipECCState(static_cast<int>(b))) {
            bDisable_VQ = 1;
            api->EvtLogPost("Disable VQ as On-Chip ECC enabled.\n");
            break;
        }
    }
    if (DieCount() > 1) {
        bDisable_VQ = 1;
        api->EvtLogPost("Disable VQ as Multi-Dies not supported yet\n");
    }
    uint32_t v = 0;
    if (api->SFValueGet("Disable Veloquix", &v) && v != 0) {
        bDisable_VQ = 1;
        api->EvtLogPost("Disable VQ as special feature disabled it\n");
    }
    if (!bDisable_VQ) {
        api->EvtLogPost("WARNNING: Veloquix can't fully support checking BB mark within data file\n");
        api->EvtLogPost("Veloquix can be disabled via speical feature [Disable Veloquix]\n");
    }
}

void StdNand::ReadExtraIds() {
    FlashProgAPI* api = m_flash_api_p;
    uint32_t v = 0;
    m_ExtraIDCount = 0;
    if (api->SFValueGet("extra ID: check extra IDs", &v) && v >= 1 && v <= 10) m_ExtraIDCount = static_cast<uint16_t>(v);
    if (m_ExtraIDCount == 0) return;
    char line[200];
    int len = std::snprintf(line, sizeof line, "check #%d extra IDs: ", m_ExtraIDCount);
    for (uint16_t i = 1; i <= m_ExtraIDCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "extra ID: %dth ID value", i);
        uint32_t id = 0xFFFF;
        api->SFValueGet(name, &id);
        m_ExtraID[i - 1] = static_cast<uint16_t>(id);
        if (len > 0 && static_cast<uint32_t>(len) < sizeof line)
            len += std::snprintf(line + len, sizeof line - static_cast<uint32_t>(len), "_0x%X", m_ExtraID[i - 1]);
    }
    api->EvtLogPost(line);
}
