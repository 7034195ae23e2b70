// Power-up, power-down and the ID checks.
#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/stdnand.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

namespace {
constexpr PIN_NAME_E kPin12 = static_cast<PIN_NAME_E>(12);
constexpr PIN_NAME_E kPin179 = static_cast<PIN_NAME_E>(179);
constexpr uint8_t kCmdReadId = 0x90;
}  // namespace

// ---------------------------------------------------------------- power-up

void StdNand::PowerUp() {
    dbgprintf("StdNand::PowerUp\n");
    RequireInitialized(__LINE__);
    SetUpPrePowerUp();
    if (m_parms_p->devOptions & 0x80000000u) {
        m_flash_api_p->Supply3LevelSet(m_parms_p->supply3Level, false);
        m_flash_api_p->Supply1LevelSet(m_parms_p->supply1Level, false);
    } else {
        m_flash_api_p->Supply1LevelSet(m_parms_p->supply1Level, false);
        m_flash_api_p->Supply3LevelSet(m_parms_p->supply3Level, false);
    }
    m_flash_api_p->Supply2LevelSet(m_parms_p->supply2Level, true);
    SetUpPostPowerUp();
    m_VQLastStartPos = ~0ull;
}

void StdNand::SetUpPrePowerUp() {
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    m_DutsSwitchedOff = 0;
    m_PowerUpFlags = 0xFF;
    m_ChipECCMask = 0xF0;
    for (uint32_t& b : m_BlkErrBudget) b = 0xFFFFFFFFu;
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);

    if (m_nand_api_p->SpeedUpInstalled()) {
        NAND_API_PARMS p;
        InitAPIParams(&p);
        m_nand_api_p->SetFPGADefaults();
        m_nand_api_p->SM_InitNandParameters(&p);
    }
    m_nand_api_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
    if (m_flash_api_p->PinAvailable(m_pinSE)) m_flash_api_p->PinLevelSet(m_pinSE, PIN_LOW, 0, 0);
    m_flash_api_p->PinLevelSet(kPin12, PIN_LOW, 0, 0);
    if (m_parms_p->adapterNum != kAdapterKeepPin179) m_flash_api_p->PinLevelSet(kPin179, PIN_LOW, 0, 0);
    CEHigh();
}

void StdNand::SetUpPostPowerUp() {
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    board::spin(10000);
    SwitchToDie(0, nullptr);
    m_flash_api_p->PinLevelSet(kPin12, PIN_HIGH, 0, 0);
    if (m_parms_p->adapterNum != kAdapterKeepPin179) m_flash_api_p->PinLevelSet(kPin179, PIN_LOW, 0, 0);
    CEHigh();
    m_flash_api_p->EnableDrivers(true);
    delay(10);

    if (ResetDevice()) Raise(553, __LINE__, "Unknown error calling ResetDie");
    if (!m_bNoSafetyIDCheck) IDCheckLoop(256);
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p)) Raise(553, __LINE__, "Unknown error calling BadBlockMemUpdate");

    m_BlocksToMarkState =
        m_bb_mgr_p->GetBlocksToMarkBad(m_NewBadBlkCount, m_NewBadBlkList, m_ErasedPage_p, &m_MarkPageCount);
    // A scheme's page count never reaches into the next block.
    if (m_MarkPageCount < 0) m_MarkPageCount = 0;
    if (static_cast<uint32_t>(m_MarkPageCount) > m_PagesPerBlk) m_MarkPageCount = static_cast<int>(m_PagesPerBlk);
    if (m_BlocksToMarkState != 2) {
        if (m_InitialBadBlockInfo_p) Raise(553, __LINE__, "Memory Leak Detected");
        m_InitialBadBlockInfo_p = new (std::nothrow) uint8_t[m_DevBlocks];
        if (!m_InitialBadBlockInfo_p) Raise(553, __LINE__, "No enough memory m_InitialBadBlockInfo_p");
        std::memcpy(m_InitialBadBlockInfo_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }

    m_bb_mgr_p->NewDevicesNotify();
    for (uint32_t b = 0; b < m_DevBlocks; ++b) {
        const uint8_t entry = m_PrimaryBadBlockInfo_p[b];
        if (entry == 0) continue;
        if (m_bb_mgr_p->ReportBadBlock(entry, b)) Raise(553, __LINE__, "Unknown error calling ReportBadBlock");
    }
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify())
        Raise(553, __LINE__, "unexpected number or position of bad blocks see eventlog");

    if (ResetDevice()) Raise(553, __LINE__, "Unknown error calling ResetDie");
    PreProgVeriBlocksFlagRestore();
}

// ---------------------------------------------------------------- power-down

void StdNand::PowerDown() {
    dbgprintf("StdNand::PowerDown()\n");
    FlashProgAPI* api = m_flash_api_p;
    if (!api) return;
    if (!m_bInitDone) {
        // Nothing below the host was set up: only take drivers and supplies down.
        api->EnableDrivers(false);
        api->Supply1LevelSet(0, false);
        api->Supply2LevelSet(0, false);
        api->Supply3LevelSet(0, true);
        return;
    }

    // The pre-programmed blocks go back into the host's selection.
    PreProgVeriBlocksFlagRestore();
    if (m_DutsSwitchedOff) SetDutsState(0xFF);
    SwitchToDie(0, nullptr);
    ResetDevice();

    if (m_bCheckImageBBMark && api->SysEvtChk() == 0 && BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
        if (m_BlocksToMarkState == 1 || (m_BlocksToMarkState != 2 && m_bReadDone))
            AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
        m_bReadDone = 0;
        const uint16_t active = ActiveDUTMaskGet();
        uint8_t collected = 0;
        for (uint32_t b = 0; b < m_DevBlocks; ++b) {
            const uint8_t was = m_PrimaryBadBlockInfo_p[b];
            const uint8_t now = m_SecondaryBadBlockInfo_p[b];
            const uint8_t d = static_cast<uint8_t>((was ^ now) & active);
            if (!d) continue;
            char line[120];
            std::snprintf(line, sizeof line, "Inconsistent Bad Block Info: Block %u was 0x%X, now it's 0x%X\n", b,
                          was, now);
            api->EvtLogPost(line);
            collected |= d;
        }
        if (collected) MisCompare(AlgorithmTypes::DEV_OP_BBM, collected, 0, 0);
    }

    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    delete[] m_InitialBadBlockInfo_p;
    m_InitialBadBlockInfo_p = nullptr;
    std::memset(m_ErasedPage_p, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_NewBadBlkCount, m_NewBadBlkList);

    CEHigh();
    api->PinLevelSet(kPin12, PIN_LOW, 0, 0);
    board::spin(1000);
    api->EnableDrivers(false);
    api->Supply1LevelSet(0, false);
    api->Supply2LevelSet(0, false);
    api->Supply3LevelSet(0, true);
    if (m_nand_api_p->SpeedUpInstalled()) m_nand_api_p->VQ_Reset();
}

// ---------------------------------------------------------------- ID checks

void StdNand::ReadIdSequence() {
    if (m_parms_p->devOptions & 0x2u) {
        Cmd(kCmdReadId);
        AddrAll(0x00);
        SetCmpData(m_parms_p->mfrId);
    }
    Cmd(kCmdReadId);
    AddrAll(0x00);
    SetCmpMask(m_DefaultMarkMask);
}

uint16_t StdNand::CompareIdBytes() {
    SetCmpData(m_parms_p->mfrId);
    uint16_t m = GangRead();
    if (m == 0) {
        SetCmpData(m_parms_p->devId);
        m = GangRead();
    }
    return m;
}

void StdNand::AppendSocketList(char* text, uint32_t size, uint16_t mask) {
    // Socket numbers: DUT 3 is socket 1 ... DUT 0 is socket 4.
    static const char* const kNames[4] = {"4, ", "3, ", "2, ", "1, "};
    for (int dut = 3; dut >= 0; --dut) {
        if (!(mask & (1u << dut))) continue;
        const size_t len = std::strlen(text);
        if (len + 4 < size) std::strcat(text, kNames[dut]);
    }
}

int StdNand::IDCheck() {
    dbgprintf("StdNand::IDCheck()\n");
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    bool pass = true;
    for (uint32_t d = 0; d < DieCount() && pass; ++d) {
        SwitchToDie(d, nullptr);
        CELow();
        ReadIdSequence();
        SetCmpData(m_parms_p->mfrId);
        uint16_t m = GangRead();
        if (m && MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, static_cast<uint8_t>(m), 0, m_CmpDataShadow) == 0)
            pass = false;
        if (pass) {
            SetCmpData(m_parms_p->devId);
            m = GangRead();
            if (m && MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, static_cast<uint8_t>(m), 0, m_CmpDataShadow) == 0)
                return 0;
        }
        for (uint16_t j = 0; pass && j < m_ExtraIDCount; ++j) {
            SetCmpData(m_ExtraID[j]);
            m = GangRead();
            if (m && MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, static_cast<uint8_t>(m), 0xED00u + j,
                                m_CmpDataShadow) == 0)
                return 0;
        }
    }
    if (ResetDevice()) pass = false;
    return pass ? 1 : 0;
}

int StdNand::IDCheckLoop(int count) {
    char line[160];
    std::snprintf(line, sizeof line, "StdNand::IDCheckLoop: count = %d", count);
    m_flash_api_p->EvtLogPost(line);
    SwitchToDie(0, nullptr);
    SetCmpMask(m_DefaultMarkMask);
    bool ok = true;
    for (uint32_t d = 0; d < DieCount() && ok; ++d) {
        SwitchToDie(d, nullptr);
        for (int pass = 0; pass < count; ++pass) {
            CELow();
            ReadIdSequence();
            m_nand_api_p->SetDataPins((pass % 2) == 0 ? 0xFFFF : 0x0000, true);
            const uint16_t m = CompareIdBytes();
            if (m) {
                if (MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, static_cast<uint8_t>(m), 0, m_CmpDataShadow) == 0)
                    ok = false;
                std::snprintf(line, sizeof line, "StdNand::IDCheckLoop(): failed on socket(s): ");
                AppendSocketList(line, sizeof line, m);
                m_flash_api_p->EvtLogPost(line);
            }
            if ((m_parms_p->opOptions & 0x2u) && ResetDie()) ok = false;
            if (!ok) break;
            CEHigh();
        }
    }
    CEHigh();
    if (ResetDevice()) ok = false;
    return ok ? 1 : 0;
}

uint8_t StdNand::SafetyIDCheck(int block) {
    if (m_bNoSafetyIDCheck) return 1;
    ReadIdSequence();
    const uint16_t m = CompareIdBytes();
    if (!m) return 1;
    char line[160];
    std::snprintf(line, sizeof line, "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ", block);
    AppendSocketList(line, sizeof line, m);
    m_flash_api_p->EvtLogPost(line);
    return MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, static_cast<uint8_t>(m), 0, m_CmpDataShadow);
}
