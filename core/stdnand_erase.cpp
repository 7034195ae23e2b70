// Erase: the whole device block by block, or the blocks the scheme maps the
// logical blocks to.
#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/stdnand.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

namespace {
constexpr uint8_t kCmdErase = 0x60;
constexpr uint8_t kCmdEraseConfirm = 0xD0;
constexpr uint8_t kCmdReadStatus = 0x70;
}  // namespace

int StdNand::Erase() {
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    if ((m_parms_p->devOptions & 0x1u) || m_bb_mgr_p->NeedBBMStyleErase()) return EraseUsingBBM();
    return EraseFullDevice();
}

int StdNand::EraseFullDevice() {
    dbgprintf("StdNand::EraseFullDevice()\n");
    FlashProgAPI* api = m_flash_api_p;
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    CEHigh();
    int result = 0;
    for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
        SwitchToDie(d, nullptr);
        for (uint32_t k = m_DieInfo_p[d].firstBlock; k <= m_DieInfo_p[d].lastBlock && result == 0; ++k) {
            if (k < n && !api->SectorEnableGet(0, k + m_SectorOffset)) continue;
            if (api->SysEvtChk()) {
                result = 1;
                break;
            }
            bool taken[4] = {false, false, false, false};
            bool anyTaken = false;
            if (m_BBHandlingType != 0) {
                for (int j = 0; j < 4; ++j) {
                    const uint16_t socket = static_cast<uint16_t>(4 - j);
                    if (IsBlockBad(static_cast<uint32_t>(j), k) && api->SocketStateGet(socket) == kSocketActive) {
                        taken[j] = true;
                        anyTaken = true;
                        api->SocketStateSet(kSocketSetAside, socket);
                    }
                }
            }
            uint32_t dieBlocks[4];
            BlockNumTranslate(k, nullptr, dieBlocks, nullptr);
            uint32_t shown[4] = {k, k, k, k};
            if (EraseBlock(k, dieBlocks, shown) && !anyTaken) result = 10;
            for (int j = 0; j < 4; ++j)
                if (taken[j]) api->SocketStateSet(kSocketActive, static_cast<uint16_t>(4 - j));
        }
    }
    if ((m_parms_p->opOptions & 0x8u) && ResetDevice()) result = 10;
    SwitchToDie(0, nullptr);
    return result;
}

int StdNand::EraseUsingBBM() {
    dbgprintf("StdNand::EraseUsingBBM()\n");
    FlashProgAPI* api = m_flash_api_p;
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    CELow();
    int result = 0;
    for (uint32_t i = 0; i < n && result == 0; ++i) {
        if (!api->SectorEnableGet(0, i + m_SectorOffset)) continue;
        if (api->SysEvtChk()) {
            result = 1;
            break;
        }
        uint32_t physical[4] = {i, i, i, i};
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(i, physical, dieBlocks, dies);
        const bool narrowed = m_NoBlockMask != 0;
        for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            // A DUT the scheme gives no block sits the block out.
            if (!TakePartInBlock(d, dies)) continue;
            if (EraseBlock(i, dieBlocks, physical)) result = 10;
        }
        if (narrowed) SetDutsState(0xFF);
    }
    if ((m_parms_p->opOptions & 0x8u) && ResetDevice()) result = 10;
    return result;
}

int StdNand::EraseBlock(uint32_t block, uint32_t* dieBlocks, uint32_t* shown) {
    const uint32_t polls = m_parms_p->eraseTimeout;
    CEHigh();
    CELow();
    if (BlkAddSet(kCmdErase, false, block, dieBlocks, 0, m_read_timeout, true)) return 10;
    Cmd(kCmdEraseConfirm);
    board::spin(10);
    Cmd(kCmdReadStatus);
    // Ready, not write-protected, passed.
    SetCmpData(static_cast<uint16_t>(m_ReadyBit | 0x80));
    SetCmpMask(static_cast<uint16_t>(~(m_ReadyBit | 0x81)));
    uint16_t m = GangRead();
    for (uint32_t n = 1; m != 0 && n < polls; ++n) {
        board::spin(100);
        m = GangRead();
    }
    if (m != 0) {
        dbgprintf("StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, "
                  "DUT3=#%d, DUT4=#%d\n",
                  block, shown[0], shown[1], shown[2], shown[3]);
        if (MisCompare(AlgorithmTypes::DEV_OP_ERASE, static_cast<uint8_t>(m & 0xFF), DeviceAddrCompute(block, 0),
                       m_CmpDataShadow) == 0)
            return 10;
    }
    if (!(m_parms_p->opOptions & 0x8u) && ResetDie()) return 10;
    return 0;
}
