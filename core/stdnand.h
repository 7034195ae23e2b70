// The generic NAND algorithm: one class serving any NAND part through the
// device tables, the operator's settings and the selected bad-block scheme.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "core/DeviceTables.h"
#include "core/include/FlashAlg64.h"
#include "platform/board/bus.h"

class BadBlockMgr;
class NANDHardwareAPI;
struct NAND_OTP_Info;
struct NAND_API_PARMS;

// Per die: device ID, CE pin, first and last block.
struct NandDieInfo {
    uint16_t devId;
    uint32_t pinCE;
    uint32_t firstBlock;
    uint32_t lastBlock;
};

// Module-wide switch that turns the FPGA streaming mode off.
extern uint8_t bDisable_VQ;

// Number of 512-byte sectors covering the given bytes, rounded up.
int GetNum512bPages(int bytes);
// Flushes the data-cache lines covering the range.
void _FLUSH_CACHE(const void* address, uint32_t length);

class StdNand : public FlashAlg64 {
public:
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
    // Objects live in the module object buffer; destruction never frees.
    static void operator delete(void*) noexcept {}

    // Each overload takes one module-buffer element; null when refused.
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                              uint64_t die_area_start, uint64_t die_image_start, uint64_t die_area_end,
                              uint64_t die_image_end, uint64_t whole_max_bytes, bool use8BitMarks);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, uint64_t die_area_start, uint64_t die_image_start,
                              uint64_t die_area_end, uint64_t die_image_end, uint64_t whole_max_bytes,
                              bool use8BitMarks);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t die_area_start,
                              uint64_t die_image_start, uint64_t die_area_end, uint64_t die_image_end,
                              uint64_t whole_max_bytes, bool use8BitMarks);

    // Obsolete: only adapters with per-DUT chip enables, whose pins are fixed.
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* params,
                              bool use8BitMarks);
    // The 64-bit family: sector groups instead of ranges, the given type code.
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                              AlgorithmTypes::ALGO_TYPE_E type, uint64_t die_area_start, uint64_t die_image_start,
                              uint64_t die_area_end, uint64_t die_image_end, uint64_t whole_max_bytes,
                              bool use8BitMarks);

    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params, NAND_OTP_Info* otp,
            NandDieInfo* dies, uint64_t die_area_start, uint64_t die_image_start, uint64_t die_area_end,
            uint64_t die_image_end, uint64_t whole_max_bytes, bool use8BitMarks);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, DEVSECTORGROUPS* groups, DEVPARMS_64* parms64,
            AlgorithmTypes::ALGO_TYPE_E type, StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
            uint64_t die_area_start, uint64_t die_image_start, uint64_t die_area_end, uint64_t die_image_end,
            uint64_t whole_max_bytes, bool use8BitMarks);
    ~StdNand() override;

    // ---- QSAlgorithm ----
    void Initialize() override;
    uint32_t AlgoTypeGet() override { return m_algo_type & 0xFFFF; }
    void PowerUp() override;
    void PowerDown() override;

    // ---- FlashAlg ----
    using FlashAlg64::EraseBlock;
    int IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;

    // ---- AlgImagePaging ----
    int Program(ImagePageInfo& info) override;
    int Verify(ImagePageInfo& info) override;
    int Read(ImagePageInfo& info) override;
    int VerifySecProt() override;
    int ReadSecProt() override;
    bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) override;

    // ---- the algorithm's own steps, in table order ----
    virtual void SetUpPrePowerUp();
    virtual void SetUpPostPowerUp();
    virtual int ProgStatusCheck();
    virtual int GetProgResult(uint32_t block, uint32_t* dieBlocks, uint32_t page);
    virtual int EraseBlock(uint32_t block, uint32_t* dieBlocks, uint32_t* shown);
    virtual int ProgramBlock_Std(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks);
    virtual int ProgramBlock_SM(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks);
    virtual int VerifyBlock_Std(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks);
    virtual int VerifyBlock_SM(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks);
    virtual int PreProgVeriBlocks();
    virtual int PreProgVeriBlocksFlagRestore();
    virtual int BlankCheckOTP();
    virtual int ProgramOTP(ImagePageInfo& info);
    virtual int VerifyOTP(ImagePageInfo& info);
    virtual int ReadOTP(ImagePageInfo& info);
    virtual int BlockNumTranslate(uint32_t logical, uint32_t* physical, uint32_t* dieBlocks, uint32_t* dies);
    virtual uint8_t MisCompare(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t data);
    virtual bool CheckDieExist(uint32_t die, uint32_t* dies);
    virtual bool SwitchToDie(uint32_t die, uint32_t* dies);
    virtual int GetBBMarkPages(int block);
    virtual int GetRealBBMarkPage(int block, int k);

    // ---- ID checks ----
    int IDCheckLoop(int count);

    // ---- initial bad-block detection ----
    int BadBlockMemUpdate(uint8_t* info);
    uint16_t SpecialBBmarkCompare(const uint16_t* desc);

    // ---- device primitives ----
    bool SetDutsState(uint32_t mask);
    void DisableAllDutsExcept(int dut, bool taken[4]);
    void EnableDutsExcept(int dut, const bool taken[4]);
    int BlkAddSet(uint8_t cmd, bool wait, uint32_t block, const uint32_t* dieBlocks, uint32_t page,
                  uint32_t timeout, bool rowOnly);
    int BlkAddSet(uint8_t cmd, bool wait, uint32_t logical, uint32_t page, uint32_t timeout, bool rowOnly);
    int BusyWait(int timeout, AlgorithmTypes::DEV_OP_E op, uint32_t address, bool report);
    int ResetDevice();
    int ResetDie();
    void PageProgramGang(const uint8_t* data, uint32_t words);
    void PageProgramSet(uint8_t* const data[4], uint32_t words);
    int PageProgramDut(int dut, uint32_t block, const uint32_t* dieBlocks, int page, const uint8_t* data,
                       uint32_t words);
    void SetChipECC(uint8_t mask) { m_ChipECCMask = mask; }
    uint8_t QueryExpOnChipECCState(int block);
    void GetDutsValue(uint16_t out[4]);
    static uint32_t GetSocketEnumFromWord(uint32_t n) { return n <= 4 ? n : 0; }
    static uint32_t DeviceAddrCompute(uint32_t block, uint32_t page) { return block << 12 | page; }
    // The page read set-up for block and page from column 0: 0 ready for data
    // output, else which step failed (1 address, 2 ready wait, 3 one-command address).
    static constexpr uint32_t kReadSetupMaskIrq = 1;       // interrupts off up to the read confirm
    static constexpr uint32_t kReadSetupOneConfirm = 2;    // never the second read confirm
    int PageReadSetup(uint32_t block, const uint32_t* dieBlocks, uint32_t page, uint32_t flags = 0);

    // ---- bad-block marking ----
    void AddNewBadBlocksToTable(uint8_t* info);
    bool IsBlockBad(uint32_t dut, uint32_t block);
    void WriteNewBadBlocks();
    void FillBadBlock();
    void MarkBadBlock();

    // ---- erase ----
    int EraseFullDevice();
    int EraseUsingBBM();

    // ---- program ----
    int Program_Std(ImagePageInfo& info);
    int Program_SM(ImagePageInfo& info);
    void GenerateDevAddr(const uint32_t* dieBlocks, uint32_t page, uint32_t addr[5]);
    uint8_t CheckDutlife(BadBlockMgr::DATA_MODE_E mode, uint8_t* const* pointers);
    // The streaming program and verify (op 3 or 5).
    int PV_VQ(ImagePageInfo& info, AlgorithmTypes::DEV_OP_E op);
    int VQ_Seek(uint64_t pos, int& fill, int& required, int& sectors, uint32_t& pageAddr);
    int CreatePseudoImagePageInfo(ImagePageInfo& window, int block, int page);
    void DestroyPseudoImagePageInfo(ImagePageInfo& window);

    // ---- page filters ----
    int CheckBlockFreePages(ImagePageInfo& info, uint32_t block);
    int SkipPageAsFree(uint32_t block, uint32_t page);
    int CheckPageFree(const uint8_t* data, uint32_t block, uint32_t page, uint16_t words);
    // Only pages taken from the host's image window are data-file pages.
    void CheckImageBadBlkmark(const ImagePageInfo& info, uint32_t words, uint8_t* const* pointers,
                              BadBlockMgr::DATA_MODE_E mode, uint32_t block, uint32_t page,
                              const uint16_t* description);

    // ---- verify ----
    int Verify_Std(ImagePageInfo& info);
    int Verify_SM(ImagePageInfo& info);
    int PageVerifyGang(uint32_t block, uint32_t page, const uint8_t* expected, uint32_t words);
    int PageVerifySet(uint32_t block, uint32_t page, uint8_t* const expected[4], uint32_t words);
    uint16_t ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t mask, const int* counts);
    // The page allowance and (with budget) the block budget for block b.
    void SetUpAllowance(uint32_t block, bool budget);
    uint32_t BlkErrBudgetGet(int dut) const { return m_BlkErrBudget[dut & 3]; }
    uint32_t ErrBitsAllowedGet() const { return m_ErrBitsAllowed; }

    // ---- blank check ----
    int BlankCheck_Std();
    int BlankCheck_SM();

    // ---- read access for the host side and tests ----
    BadBlockMgr* Scheme() const { return m_bb_mgr_p; }
    NANDHardwareAPI* Hardware() const { return m_nand_api_p; }
    const uint8_t* PrimaryBadBlockInfo() const { return m_PrimaryBadBlockInfo_p; }
    const uint8_t* SecondaryBadBlockInfo() const { return m_SecondaryBadBlockInfo_p; }
    uint32_t DieCount() const;
    // DUTs that had no physical block in the last translation.
    uint32_t NoBlockMask() const { return m_NoBlockMask; }

protected:
    void CtorInit();

    // Bus helpers: command and same-for-all address cycles, CE, compare registers.
    void Cmd(uint8_t c);
    void AddrAll(uint8_t a);
    void CEHigh();
    void CELow();
    void SetCmpData(uint16_t v);
    void SetCmpMask(uint16_t v);
    uint16_t GangRead();
    // Address cycles of the address style, each DUT its own row.
    void AddressCycles(uint32_t column, const uint32_t* dieBlocks, uint32_t page, bool rowOnly);
    void InitAPIParams(NAND_API_PARMS* p);
    void ReadIdSequence();
    // Compares the manufacturer byte, then (all matching) the device byte.
    uint16_t CompareIdBytes();
    // The per-block ID check of the scans; the host's answer (0 = stop).
    uint8_t SafetyIDCheck(int block);
    void AppendSocketList(char* text, uint32_t size, uint16_t mask);
    int TableRead();
    int PageCheck();
    // 0 done, 1 failed result, 2 stopped (the caller ends the scan with 1).
    int DefaultScan(uint8_t* info);
    void FillMarkPagesWithZeros(uint32_t block, uint16_t bad);
    // The DUTs of `duts` whose page 0 of `block` starts with the scheme's
    // own-block text (0 when `block` is not the scheme's own block).
    uint16_t OwnBlockHolders(uint32_t block, const uint32_t* dieBlocks, uint16_t duts);
    uint16_t BadMarkCompare();
    uint32_t MarkColumn();
    bool TwoCommandRead() const;
    bool SmallPage16() const;
    // Takes only the DUTs of the die that have a block in this translation.
    bool TakePartInBlock(uint32_t die, const uint32_t* dies);
    void RequireInitialized(uint16_t line);
    [[noreturn]] void Raise(uint32_t code, uint16_t line, const char* text);
    uint8_t* HostAlloc(uint32_t bytes);
    void ReadSettingsAfterScheme();
    void ReadMarkSettings();
    void BuildScheme();
    void SetUpFreePageMaps();
    void SetUpDetectionStyle();
    void SetUpDies();
    void SetUpPreProgram();
    void StreamingSwitchOff();
    void ReadExtraIds();
    void ComputeMarkPages();

    BadBlockMgr* m_bb_mgr_p;
    NANDHardwareAPI* m_nand_api_p;
    uint32_t m_AleStyle;
    uint32_t m_DevBlocks;
    uint32_t m_ImgBlocks;
    uint32_t m_BlkBadMax;
    uint64_t die_area_start;
    uint64_t die_image_start;
    uint64_t whole_max_bytes;
    uint64_t die_area_end;
    uint64_t die_image_end;
    uint32_t m_SectorOffset;
    NAND_OTP_Info* m_OTPInfo_p;
    uint32_t m_PagesPerBlk;
    uint32_t m_PageSize;
    uint32_t m_SpareSize;
    uint32_t m_PageWords;
    uint32_t m_PageBytes;
    uint32_t m_read_timeout;
    uint32_t m_reset_timeout;
    uint32_t m_SMWaitStates;
    uint32_t m_ErrBitsAllowed;
    uint32_t m_ErrBitsSetting;
    uint32_t m_BlkErrBudget[4];
    PIN_NAME_E m_pinCE;
    PIN_NAME_E m_pinWE;
    PIN_NAME_E m_pinOE;
    PIN_NAME_E m_pinALE;
    PIN_NAME_E m_pinCLE;
    PIN_NAME_E m_pinSE;
    const char* m_BBSchemeSFName;
    uint16_t m_DefaultMarkMask;
    uint16_t m_ReadyBit;
    uint8_t m_DataWidth;
    uint32_t m_BadBlkmarkOffset;
    uint16_t m_BBMarkCompMask;
    uint8_t m_VerifyStride;
    uint8_t m_bUse8BitBadBlockMarking;
    uint8_t m_bDutSpecificCE;
    uint8_t m_bCheckImageBBMark;
    uint8_t m_bSchemeReady;
    uint8_t m_bVerifyAfterProg;
    uint8_t m_bResetBeforeProgram;
    uint8_t m_bResetBeforeRead;
    uint8_t m_bForceOTPBlankCheck;
    uint8_t m_bReadDone;
    uint8_t* m_PrimaryBadBlockInfo_p;
    uint8_t* m_SecondaryBadBlockInfo_p;
    bus::BusAddr m_DutReadReg[4];
    int m_BlocksToMarkState;
    int* m_NewBadBlkCount;
    uint32_t** m_NewBadBlkList;
    uint8_t* m_ErasedPage_p;
    int m_MarkPageCount;
    uint8_t* m_InitialBadBlockInfo_p;
    uint32_t m_DutsSwitchedOff;
    NandDieInfo* m_DieInfo_p;
    NandDieInfo m_DefaultDie;
    uint8_t m_PowerUpFlags;
    uint32_t m_BBHandlingType;
    uint8_t m_bFill00InitialBB;
    uint8_t* m_pPageFreeStatus;
    uint8_t* m_pBlockLastFreeSpaceBgnPage;
    uint8_t m_bSkipFreePages;
    uint8_t m_bSkipLastFreeSpace;
    uint32_t m_uSdelayBusyPoll;
    uint32_t m_BBMarkStyle;
    uint32_t m_BBDetection;
    uint8_t* m_PreProgFlags_p;
    uint8_t m_ChipECCMask;
    uint8_t m_bHardwareECC;
    uint8_t m_bNoSafetyIDCheck;
    uint16_t m_ExtraIDCount;
    uint16_t m_ExtraID[10];
    uint8_t m_bProgramPassed;
    uint64_t m_VQLastStartPos;

    // ---- beyond the described members ----
    // The SE-pin refusal found at construction, reported once a host exists.
    uint8_t m_bSEPinRefused;
    // The obsolete parameter set on an adapter it does not serve, likewise.
    uint8_t m_bObsoleteRefused;
    // Initialize ran to its end; operations refuse before it.
    uint8_t m_bInitDone;
    // The hardware object was initialised successfully.
    uint8_t m_bNandApiReady;
    // The id of the scheme built; a later Initialize naming another is refused.
    uint32_t m_BuiltSchemeId;
    // DUTs the last translation gave no physical block.
    uint32_t m_NoBlockMask;
    // Size of m_PreProgFlags_p in bytes.
    uint32_t m_PreProgFlagBytes;
    // Mark pages per block, computed once.
    int m_MarkPageNum;
    // The scan's answer of the host option for 16-bit word order.
    uint8_t m_bImageWordsHighFirst;
    // Shadows of the host's compare registers (the scan restores them).
    uint16_t m_CmpDataShadow;
    uint16_t m_CmpMaskShadow;
    bus::Reg16 m_CmpDataReg;
    bus::Reg16 m_CmpMaskReg;
    // The mark descriptor of 16-bit small-page parts.
    uint16_t m_BBmark16SmallPage[33];

    // ---- data operations: per-page bookkeeping ----
    // The page last started and not yet checked: its status (and, with the
    // interleaved verify, its compare) is read before the next page starts,
    // before the block's DUT set changes and at the end.
    struct PendingPage {
        uint8_t valid;
        uint8_t onStateMachine;  // started by the state machine, else by the processor
        uint32_t block;
        uint32_t page;
        uint32_t mask;  // the DUTs that took part
    };
    PendingPage m_Pend;
    // DUTs that take part in the current block (the "no block" DUTs left out)
    // and in the current page.
    uint32_t m_BlockDutMask;
    uint32_t m_PageDutMask;
    // One bit per image block: its free pages have been scanned.
    uint8_t* m_pBlockScanned_p;
    // A compare of the state machine waits to be read.
    uint8_t m_bComparePending;

    // When an error unwinds a data operation: no page is left running on the
    // devices or the state machine, and the bus is the processor's again.
    struct UnwindGuard {
        StdNand* alg;
        bool stateMachine;
        ~UnwindGuard();
    };
    // A data operation starts with every DUT the module set aside back in.
    void StartDataOperation();
    // Only the DUTs of want (as far as active or set aside by the module) take part.
    bool UseDuts(uint32_t want);
    // Block entry and exit for the DUTs with a block on this die.
    bool EnterBlock(uint32_t die, const uint32_t* dies);
    void LeaveBlock();
    // Per page: the DUTs of the page within the block's; false = nobody left.
    bool NarrowPage(uint8_t live);
    void StartPending(uint32_t block, uint32_t page, bool onStateMachine);
    // Waits, paced, while the state machine is busy (bounded as its result reads are).
    void WaitStateMachineIdle();
    // Status read of the processor path; returns the last mismatch mask (0 = all passed).
    uint16_t StatusPoll(bool leadingDelay);
    // Whether page p of block b is left out by the free-page settings.
    bool PageLeftOut(uint32_t block, uint32_t page);
    // The mark-page check of the image before programming page p.
    void CheckMarkPage(const ImagePageInfo& info, uint32_t block, uint32_t page, uint32_t words,
                       BadBlockMgr::DATA_MODE_E mode, uint8_t* const* pointers);
    // Page data of the scheme with the four pointers cleared first.
    uint32_t FetchPage(ImagePageInfo& info, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                       uint8_t* pointers[4]);
    // Judges a state-machine compare: mask of failing DUTs (bits 0-3, time-outs in 4-7).
    uint16_t JudgeCompare(uint32_t block, uint32_t page, uint16_t mask, uint32_t bitErrors);
    // One DUT's count against the allowance and the block budget; true = fails.
    bool JudgeDut(uint32_t block, uint32_t page, int dut, uint32_t errors);
    uint32_t BlockEnd(const ImagePageInfo& info, uint32_t count) const;
    int VerifyReadSetup(uint32_t block, const uint32_t* dieBlocks, uint32_t page, bool maskIrq);
    // The OTP-area pass of one data operation (op 1, 3, 5 or 12); info null for the blank check.
    int OTPStep(uint32_t op, ImagePageInfo* info);
    void GrowPreProgFlags(uint32_t index);
    // The blank check's scheme window (null buffer when the scheme does not ask).
    uint8_t* OpenBlankWindow(ImagePageInfo& w);
    // The DUTs checked in block b on this die; false = the block is passed over.
    bool BlankBlockDuts(ImagePageInfo& w, uint32_t block, uint32_t die, const uint32_t* dies);

private:
    void ReleaseHostBuffer(uint8_t*& p);
};
