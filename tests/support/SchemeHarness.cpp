/*
 * Sets up just enough of a programmer to drive a bad-block scheme directly: two zeroed register
 * regions, a host and the scheme parameters. Setup makes these in order and registers the host
 * with the wrapper; Build then constructs and initializes the scheme, and PowerUp feeds it the bad
 * blocks before Translate is asked. The wrapper's static pointers are shared by the process, so
 * they are cleared when the scheme or the host they point at goes.
 */
#include "tests/support/SchemeHarness.h"

#include <algorithm>

#include "core/LM_Phapi.h"
#include "core/include/ByteOrder.h"
#include "platform/board/board.h"
#include "platform/board/busmap.h"
#include "platform/host/HostResources.h"

namespace bbmtest {

BadBlockMgr::BB_SCHEME_PARAMS ParamsFor(const Geometry& g, FlashProgAPI* api) {
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = g.dev_blocks;
    p.img_blocks = g.img_blocks;
    p.pages_per_blk = g.pages_per_blk;
    p.blk_bad_max = g.blk_bad_max;
    p.page_size = g.page_size;
    p.spare_size = g.spare_size;
    p.flashapi_p = api;
    p.data_width = g.data_width;
    return p;
}

// Catches FlashProgError alone; any other exception passes through to the test.
std::optional<FlashProgError> Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const FlashProgError& e) {
        return e;
    }
    return std::nullopt;
}

// The socket-control registers the wrapper reads: the active-DUT bits of
// register 6 and the board recognition through the memory controller.
struct SchemeHarness::Board {
    bus::MemRegion socket_regs{host::kSocketCtrlBytes, 0};
    bus::MemRegion nand_regs{host::kNandRegsBytes, 0};
    Board() {
        board::install(board::type1());
        bus::the_map().map(bus::BusAddr(host::kSocketCtrlBase), host::kSocketCtrlBytes, socket_regs);
        bus::the_map().map(bus::BusAddr(host::kNandBlockBase), host::kNandRegsBytes, nand_regs);
    }
    // Takes the regions out of the bus map before the members that back them are destroyed.
    ~Board() {
        bus::the_map().unmap_region(socket_regs);
        bus::the_map().unmap_region(nand_regs);
    }
};

SchemeHarness::SchemeHarness(const Geometry& g, const std::string& settings, uint8_t sockets) : geo_(g) {
    host::HostConfig cfg;
    cfg.sockets = sockets;
    Setup(std::move(cfg), settings);
}

SchemeHarness::SchemeHarness(const Geometry& g, host::HostConfig cfg, const std::string& settings) : geo_(g) {
    Setup(std::move(cfg), settings);
}

void SchemeHarness::Setup(host::HostConfig cfg, const std::string& settings) {
    // The registers must be mapped first, because the socket table writes its active bits into
    // them further down.
    board_ = std::make_unique<Board>();
    cfg.image_blocks = geo_.img_blocks;
    cfg.page_bytes = geo_.PageBytes();
    cfg.block_bytes = geo_.BlockBytes();
    host::Settings store;
    if (!settings.empty()) store.load_text(settings, "settings");
    host_ = std::make_unique<host::ReplacementHost>(cfg, std::move(store));
    host_->sockets().populate(cfg.sockets);
    host_->sockets().sync();
    theLM_Phapi.LMRegisterAPI(host_.get());
    // The parameters carry a plain pointer to the host, so the scheme must be gone before the host
    // is.
    params_ = ParamsFor(geo_, host_.get());
}

SchemeHarness::~SchemeHarness() {
    Destroy();
    // The wrapper must not keep a host that is gone.
    if (LM_Phapi::m_flashapi_p == host_.get()) LM_Phapi::m_flashapi_p = nullptr;
}

void SchemeHarness::Destroy() {
    if (scheme_ == nullptr) return;
    BadBlockMgr* s = scheme_;
    // Cleared before the delete, so a second call finds nothing to do. The wrapper's pointer is
    // cleared only if it is this scheme.
    scheme_ = nullptr;
    if (LM_Phapi::m_BBMgr_p == s) LM_Phapi::m_BBMgr_p = nullptr;
    BadBlockMgr::DeleteObj(s);
}

BadBlockMgr& SchemeHarness::ConstructOnly(const char* setting_name) {
    // Drops the previous scheme first, so a harness holds one at a time.
    Destroy();
    scheme_ = BadBlockMgr::Construct(&params_, setting_name);
    return *scheme_;
}

BadBlockMgr& SchemeHarness::Build(const char* setting_name) {
    BadBlockMgr& s = ConstructOnly(setting_name);
    mark_offset_ = s.GetBadBlockMarkOffset();
    s.Initialize();
    s.NewImageDataNotify();
    return s;
}

// Needs a scheme from Build or ConstructOnly, as the pointer is used unchecked.
int SchemeHarness::PowerUp(std::vector<std::pair<uint32_t, uint8_t>> bad) {
    BadBlockMgr& s = *scheme_;
    std::vector<uint8_t> info(geo_.dev_blocks, 0);
    for (const auto& b : bad) {
        // Entries for one block merge: (3, 0x1) and (3, 0x4) give 0x5 and a single report. Blocks
        // beyond the device are ignored and mask bits above DUT 3 dropped.
        if (b.first < info.size()) info[b.first] |= b.second & 0x0F;
    }
    s.NewDevicesNotify();
    for (uint32_t b = 0; b < geo_.dev_blocks; ++b) {
        if (info[b] != 0) s.ReportBadBlock(info[b], b);
    }
    s.ReportBackBadBlock(info.data());
    s.PostBadBlockInfo();
    return s.BadBlocksReadNotify();
}

std::array<uint32_t, MAX_SOCKET_NUM> SchemeHarness::Translate(uint32_t logical) {
    std::array<uint32_t, MAX_SOCKET_NUM> phys{};
    scheme_->BlockNumTranslate(logical, phys.data());
    return phys;
}

void SchemeHarness::LoadImage(const std::vector<uint8_t>& bytes) { host_->load_image(bytes); }

void SchemeHarness::LoadPatternImage() {
    std::vector<uint8_t> img(static_cast<size_t>(geo_.BlockBytes()) * geo_.img_blocks, 0xFF);
    for (uint32_t b = 0; b < geo_.img_blocks; ++b) {
        for (uint32_t p = 0; p < geo_.pages_per_blk; ++p) {
            uint8_t* page = img.data() + static_cast<size_t>(b) * geo_.BlockBytes() + size_t{p} * geo_.PageBytes();
            // Both numbers are stored big-endian: block 2, page 5 starts with 00 00 00 02 00 00 00
            // 05, and the rest of the page stays 0xFF.
            store_be32(page, b);
            store_be32(page + 4, p);
        }
    }
    host_->load_image(img);
}

ImagePageInfo SchemeHarness::Window(uint32_t first, uint32_t count) {
    return host_->image().window(host::WindowRange{first, count}, false);
}

}  // namespace bbmtest
