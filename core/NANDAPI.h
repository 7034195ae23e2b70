// Access object of the programmer's FPGA NAND controller: register discovery,
// FPGA kind and self-tests, socket control pins, the processor-path data-port
// primitives, the NAND state machine and the Veloquix streaming engine.
//
// The NAND operations of the algorithm use the port and register handles
// below directly, so they are public.
#pragma once

#include <cstdint>

#include "core/include/FlashProgAPI.h"
#include "platform/board/bus.h"

// Parameters the algorithm hands to SM_InitNandParameters.
struct NAND_API_PARMS {
    uint32_t PageSize;         // page size in device words (low 16 bits used)
    uint32_t NumAddrBytes;     // address cycles (low 3 bits)
    uint32_t DataWidth;        // 8 or 16
    uint32_t WaitStates;       // state-machine wait states (low 3 bits)
    uint8_t TwoByteReadCmd;    // nonzero: read needs the 0x30 confirm
    uint32_t uSdelayBusyPoll;  // delay before the first busy poll, microseconds
};

// Streaming page RAM of the Veloquix FPGA, two page-buffer halves.
constexpr uint32_t VQ_PAGE_RAM_SIZE = 0x4800;

// 1 << (pin - 160) for the address-decoded pins 160 to 191, else 0.
uint32_t GetAdxRegValue(PIN_NAME_E pin);

class NANDHardwareAPI {
public:
    static NANDHardwareAPI* CreateObj();
    void DeleteObj();
    virtual ~NANDHardwareAPI() noexcept;

    NANDHardwareAPI(const NANDHardwareAPI&) = delete;
    NANDHardwareAPI& operator=(const NANDHardwareAPI&) = delete;

    int Initialize(FlashProgAPI* api, bool dutSpecificCE);
    bool SpeedUpInstalled() const { return m_bSpeedUp; }
    bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_FPGARevision >= 5; }
    bool IsVQSupported() const { return m_VQRevision >= 2; }

    // ---- socket pins ----
    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
    void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t duts);
    void ExtPinEnable(bool on);
    void SetDataPins(uint16_t value, bool drive);
    void SetCLE(bool on);
    void SetALE(bool on);

    // ---- processor-path data port ----
    // One address cycle; DUT i receives addr[i].
    void AddrWriteSet(const uint16_t addr[4]);
    void DataWriteBuff8(const uint8_t* buf, uint32_t bytes);
    // buf holds device words, high byte first.
    void DataWriteBuff16(const uint8_t* buf, uint32_t words);
    uint16_t DataCompareBuff8(const uint8_t* buf, uint32_t bytes);
    uint16_t DataCompareBuff16(const uint8_t* buf, uint32_t words);
    // Per-DUT bit-error counting. out[i] (when given) becomes 0 for a clean
    // DUT, index | count << 24 of the byte/word where the DUT passed the
    // allowance, else of its last differing one. Returns the DUTs over it.
    uint16_t DataCompareBuff8(const uint8_t* buf, uint32_t bytes, int allowance, uint32_t out[4]);
    uint16_t DataCompareBuff16(const uint8_t* buf, uint32_t words, int allowance, uint32_t out[4]);

    void RestoreHWDefaults();
    [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                     const char* text);

    // ---- NAND state machine ----
    void SetFPGADefaults();
    void SM_InitNandParameters(const NAND_API_PARMS* p);
    void SM_Clear();
    void SM_SetNandAddr(const uint32_t addr[5], bool set1);
    void SM_SetInterleavedVerify(bool on);
    void SM_SetSwitchMask(int mux, int input);
    void SM_ResetSwitchMask();
    // buf holds page bytes in device order.
    void CopyData2BRAM(const uint8_t* buf, bool buffer1, uint32_t bytes);
    void SM_DataWriteBuff8(uint32_t words, bool buffer1);
    int SM_DataCompareBuff8(uint32_t words, bool buffer1, bool mode1);
    uint8_t SM_ProgData_GetResult();
    uint8_t SM_VerData_GetResult();

    // ---- streaming engine ----
    void VQ_StartOp(AlgorithmTypes::DEV_OP_E op, uint32_t words, uint32_t bramAddr, bool mode1,
                    bool setLength, bool buffer1);
    void SD_MassStorageLoad(int sectors);
    void SD_MassStorageLoad(bool half);
    void SD_MassStorageSetNumPages(int n);
    void SD_MassStorageWaitDone();
    void VQ_MassStorageSetBRAMAddr(uint32_t addr);
    void VQ_MassStorageSetAddrWrapMode(int on);
    int VQ_MassStorageGetCurrentBRAMBuffer();
    void VQ_SetBRAM_Mux(int mode);
    void VQ_DataInputSel(int input);
    void VQ_CopyBRAMBuffer(uint8_t* dest, uint32_t bytes, uint32_t byteAddr, bool setLength);
    void VQ_Reset();

    // ---- self-tests ----
    void FPGARegisterTest();
    void FPGATest_BRAM();

    // ---- ports and registers (used directly by the NAND operations) ----
    bus::Reg16 m_SingleSktData_p;
    bus::Reg16 m_GangSktData_p;
    bus::Reg16 m_CompareData_p;
    bus::Reg32 m_NandCtrl_p;
    bus::Reg16 m_DutData_p[4];
    bus::Reg16 m_DutRead_p[4];
    bus::Reg16 m_DutDataSel_p;
    bus::Reg16 m_ModeCtrl_p;
    bus::Reg16 m_PinFunc_p;
    bus::Reg32 m_PinCfg_p;
    bus::Reg16 m_PinCfg2_p;
    bus::Reg16 m_ExtPinCaps_p;
    bus::Reg32 m_ExtPin_p;
    bus::Ram32 m_FPGA_BRAM_p;
    bus::Ram32 m_SM_ADDR_RAM_p;
    bus::Ram32 m_FPGA_BRAM3_p;
    bus::Reg32 m_SM_CTRL_REG;
    bus::Reg32 SM_COUNT_REG;
    bus::Reg32 m_SM_START_ADDR_REG;
    bus::Reg32 SM_COMP_Q_REG;
    bus::Reg32 m_SM_SW_DATA_REG;
    bus::Reg32 m_SM_SW_PIN_REG;
    bus::Reg32 m_SM_SW_FLAG_REG;
    bus::Reg32 m_SM_PINCFG_REG;
    bus::Reg32 m_SM_BITERR_REG;
    bus::Reg32 m_SM_BUSYWAIT_REG;
    bus::Reg32 m_VQ_BRAM_OFS_REG;
    bus::Reg32 m_VQ_CTRL_REG;
    bus::Reg32 m_VQ_LEN1_REG;
    bus::Reg32 m_VQ_LEN2_REG;
    bus::Reg32 m_VQ_BRAM_ADDR_REG;
    bus::Ram32 m_VQ_StreamBuf_p;

    uint32_t m_SM_Bram2Ofs;
    uint32_t m_SM_Bram2Sel;
    uint32_t m_SM_DataMask;
    uint32_t m_SM_PinBits;
    uint32_t m_SM_PinFlags;
    uint32_t m_AleBit;
    uint32_t m_CleBit;
    FlashProgAPI* m_api_p;
    PIN_NAME_E m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE;
    uint16_t m_FPGAVersion;
    uint8_t m_FPGARevision;
    uint8_t m_VQRevision;
    uint8_t m_busWidth;
    bool m_bDutSpecificCE;
    bool m_bSpeedUp;

    // Interleaved verify: the compare result and bit-error registers as they
    // stood when SM_ProgData_GetResult found the page done, taken before any
    // reset clears them. Valid only while interleaved verify is on.
    bool m_bInterleavedVerify;
    uint32_t m_SM_LastCompQ;
    uint32_t m_SM_LastBitErr;

private:
    NANDHardwareAPI();
    bool IsStreamingFPGA() const { return m_FPGAVersion == 0xF112; }
    bool IsAcceleratedFPGA() const { return m_FPGAVersion == 0xF110 || m_FPGAVersion == 0xF111; }
    // The restoring steps of RestoreHWDefaults, one at a time, so the
    // destructor can go on past a step that raised.
    static constexpr int kRestoreSteps = 5;
    void RestoreStep(int step);
    void PostLine(const char* text);
};
