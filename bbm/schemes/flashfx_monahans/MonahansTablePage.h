// What the Monahans relocation-table schemes and the boot-ROM scheme share:
// the pool of reserved blocks that replaces the user area's bad blocks one
// for one, the relocation table in the last page of block 0 of every
// socket, and the per-class writer of that page's spare area. Each scheme
// is a class of its own that holds one MonahansTablePage and forwards its
// slots to it (BB_MONAHANS_SLOTS).
#pragma once

#include <cstdint>

#include "bbm/BBSchemeKit.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/DutPages.h"
#include "bbm/common/FailedSockets.h"

namespace bbm {

// A 6-byte sector code: the free function or a scheme's member copy of it.
using SectorCode6 = void (*)(const uint8_t* data, uint8_t* out, uint8_t width);

// What the table page's spare area carries besides the image's bytes.
enum class MonahansSpare : uint8_t {
    kImage,        // nothing of its own
    kSectorCode6,  // `code` of each 512-byte sector at 40 + 6j, target order
    kAtmel,        // ECC_Monahans_2_3BByte of each sector at 40 + 6j, target order
    kAtmelBuffer,  // the same in buffer order (the target reads each pair exchanged)
    kOnChip,       // 0xFF at 8 + 16j .. 15 + 16j, left to the device's own ECC
    kBchTarget,    // boot-ROM parity of the first 2080 bytes in target order, at 32
    kBchBuffer,    // boot-ROM parity of the first 2080 buffer bytes as they stand, at 32
};

struct MonahansSpareWriter {
    MonahansSpare kind = MonahansSpare::kImage;
    SectorCode6 code = nullptr;
};

// Where the pool lies and how its good blocks are handed out.
struct MonahansLayout {
    uint32_t reserved = 16;  // R
    uint32_t start = 0;      // first pool block
    uint32_t end = 0;        // the block above the pool
    bool top_down = true;    // from end - 1 downwards, else from start upwards
    bool fill_ff = false;    // the 23 pages before the table page stay erased
    bool update_ecc = false;  // the spare writer runs
    bool post_found = false;  // a debug line per socket with its found count
};

// The settings of "Monahans BBM" and its variants, checked; 553 names the
// scheme's file.
MonahansLayout ReadMonahansLayout(BadBlockMgr& mgr);
// The settings of "Boot Rom", checked.
MonahansLayout ReadBootRomLayout(BadBlockMgr& mgr);

// What tells one class from another: the class name of its debug lines,
// its settings and its spare writer.
struct MonahansVariant {
    const char* name;
    MonahansLayout (*read)(BadBlockMgr& mgr);
    MonahansSpareWriter spare;
};

class MonahansTablePage {
public:
    // Prints the class's first debug line and runs the base's Initialize.
    static void Begin(BadBlockMgr& mgr, const char* class_name);
    // Begin, the class's settings, Setup.
    void Initialize(BadBlockMgr& mgr, const MonahansVariant& v);
    // Takes the top R blocks and the pool out of the selection, commits, and
    // allocates each socket's replacements and table page, all ones / 0xFF.
    void Setup(BadBlockMgr& mgr, const MonahansLayout& layout, const MonahansSpareWriter& spare);
    void Release(const BadBlockMgr& mgr);

    uint32_t NumBlocksProg(const BadBlockMgr& mgr) const;
    // After the base's checks: every socket's replacements and table; a
    // socket that cannot be served is reported and left out. 1 when the
    // host asked to stop.
    int Rebuild(BadBlockMgr& mgr);
    void Translate(const BadBlockMgr& mgr, uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) const;
    void PageData(BadBlockMgr& mgr, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                  uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window);
    void PageDataRead(BadBlockMgr& mgr, uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window);

    const MonahansLayout& Layout() const { return layout_; }
    const MonahansSpareWriter& Spare() const { return spare_; }
    // The replacement of socket s's k-th listed block (NO_BLOCK: none).
    uint32_t Replacement(int s, uint32_t k) const;
    const uint8_t* TablePage(int s) const { return pages_.Page(s); }
    uint8_t FailedMask() const { return failed_.Mask(); }

private:
    void BuildSocket(BadBlockMgr& mgr, int s, FailTally& tally);
    void WriteSpare(BadBlockMgr& mgr, uint8_t* page) const;

    MonahansLayout layout_;
    MonahansSpareWriter spare_;
    uint8_t* repl_[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};  // LE32 per listed block
    DutPages pages_;
    FailedSockets failed_;
};

}  // namespace bbm

// The kit members, the constructors, the slots every such class forwards to
// its table member and the member itself; leaves the class in public access.
#define BB_MONAHANS_CLASS(Class)                                                                             \
    BB_SCHEME_MEMBERS(Class)                                                                                 \
    using BadBlockMgr::BadBlockMgr;                                                                          \
    void Initialize() override;                                                                              \
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override {                   \
        BlockNumTranslate(logical, physical, 0);                                                             \
    }                                                                                                        \
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t) {          \
        m_table.Translate(*this, logical, physical);                                                         \
    }                                                                                                        \
    uint32_t NumBlocksProgGet() override { return m_table.NumBlocksProg(*this); }                            \
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }                                      \
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],     \
                     ImagePageInfo& window) override {                                                       \
        m_table.PageData(*this, block, page, mode, pointer, window);                                         \
    }                                                                                                        \
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) override { \
        m_table.PageDataRead(*this, block, page, pointer, window);                                           \
    }                                                                                                        \
    int BadBlocksReadNotify() override {                                                                     \
        const int r = BadBlockMgr::BadBlocksReadNotify();                                                    \
        return r != 0 ? r : m_table.Rebuild(*this);                                                          \
    }                                                                                                        \
    const bbm::MonahansTablePage& Table() const { return m_table; }                                          \
                                                                                                             \
private:                                                                                                     \
    void ReleaseOwned() { m_table.Release(*this); }                                                          \
    bbm::MonahansTablePage m_table;                                                                          \
                                                                                                             \
public:
