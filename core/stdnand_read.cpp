// Read: the logical blocks of the request from the host's read socket into
// the places the scheme names, always on the processor path.
#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/include/ByteOrder.h"
#include "core/stdnand.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

int StdNand::Read(ImagePageInfo& info) {
    RequireInitialized(__LINE__);
    FlashProgAPI* api = m_flash_api_p;
    NANDHardwareAPI& hw = *m_nand_api_p;
    const uint32_t end = BlockEnd(info, m_bb_mgr_p->NumBlocksReadGet());
    dbgprintf("StdNand::Read()  blk %d to %d\n", info.start_blk, end - 1);
    m_bReadDone = 1;
    SwitchToDie(0, nullptr);
    StartDataOperation();
    CELow();
    // The host's read socket (1-based DUT number in its register).
    uint16_t readDut = 1;
    theLM_Phapi.ActiveReadDUTGet(&readDut);
    readDut = static_cast<uint16_t>((readDut - 1) & 3);
    const bool bus8 = m_DataWidth == 8;
    int r = 0;
    for (uint32_t i = info.start_blk; i < end && r == 0; ++i) {
        if (api->SysEvtChk()) {
            r = 1;
            break;
        }
        uint32_t physical[4] = {i, i, i, i};
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(i, physical, dieBlocks, dies);
        // No block on the read socket: nothing to read, the place stays as it is.
        if (m_NoBlockMask & (1u << readDut)) continue;
        for (uint32_t d = 0; d < DieCount() && r == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            if (EnterBlock(d, dies)) {
                for (uint32_t k = 0; k < m_PagesPerBlk && r == 0; ++k) {
                    const uint32_t n = m_bb_mgr_p->NumWordsReadPerPageGet(i, k);
                    uint8_t* out = nullptr;
                    m_bb_mgr_p->PageDataGetRead(i, k, out, info);
                    if (!out) continue;
                    api->ReadPhaseSet(1);
                    if (PageReadSetup(i, dieBlocks, k)) {
                        r = 12;
                        break;
                    }
                    api->ReadPhaseSet(2);
                    for (uint32_t w = 0; w < n; ++w) {
                        const uint16_t v = hw.m_SingleSktData_p.read();
                        if (bus8) {
                            out[w] = static_cast<uint8_t>(v);
                        } else {
                            store_be16(out + 2 * w, v);
                        }
                    }
                }
            }
            LeaveBlock();
        }
    }
    if (r == 0 && m_OTPInfo_p) r = ReadOTP(info);
    api->ReadPhaseSet(1);
    if (ResetDevice()) r = 12;
    api->ReadPhaseSet(2);
    if (r == 0) m_bb_mgr_p->NewImageDataNotify();
    return r;
}
