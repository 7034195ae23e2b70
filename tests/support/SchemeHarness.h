// The scheme-level test harness: a scheme built through the registry and
// driven through BadBlockMgr as the core drives it, with the project's host
// and a synthetic geometry, but no core and no device simulator.
//
//   bbmtest::SchemeHarness h(bbmtest::ThisDevice(), "Bad block handling type=1\n");
//   BadBlockMgr& s = h.Build();                   // Construct, mark offset, Initialize
//   EXPECT_EQ(h.PowerUp({{3, 0x1}, {4, 0x1}}), 0);  // blocks 3 and 4 bad on DUT 0
//   EXPECT_EQ(h.Translate(3)[0], 5u);
//
// The scriptable test scheme (tests/support/BBMgr_TestScript.h) is built the
// same way with "Bad block handling type=999" after CurrentScript() is set.
//
// Only the socket-control registers are mapped (so the wrapper finds the
// board and the active-socket bits the host's socket table writes); nothing
// that drives a device. One harness at a time per process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "platform/host/HostConfig.h"
#include "platform/host/ReplacementHost.h"

namespace bbmtest {

struct Geometry {
    uint32_t dev_blocks = 1024;
    uint32_t img_blocks = 1024;
    uint32_t pages_per_blk = 64;
    uint32_t blk_bad_max = 20;
    uint32_t page_size = 2048;  // main words
    uint32_t spare_size = 64;   // spare words
    uint8_t data_width = 8;

    uint32_t PageBytes() const { return (page_size + spare_size) * (data_width / 8); }
    uint32_t BlockBytes() const { return PageBytes() * pages_per_blk; }
};

// The device of this programmer: 1024 blocks of 64 pages of 2048 + 64 bytes.
inline Geometry ThisDevice() { return Geometry{}; }

BadBlockMgr::BB_SCHEME_PARAMS ParamsFor(const Geometry& g, FlashProgAPI* api);

// A raise caught: its code, text and file; nothing when f returned.
std::optional<FlashProgError> Raised(const std::function<void()>& f);

class SchemeHarness {
public:
    // settings: NAME=VALUE lines; sockets: the populated DUT mask.
    explicit SchemeHarness(const Geometry& g = ThisDevice(), const std::string& settings = "",
                           uint8_t sockets = 0xF);
    // The host configured further (policies, memory, selections, work space);
    // image geometry and sockets are set from g and cfg.sockets.
    SchemeHarness(const Geometry& g, host::HostConfig cfg, const std::string& settings);
    ~SchemeHarness();
    SchemeHarness(const SchemeHarness&) = delete;
    SchemeHarness& operator=(const SchemeHarness&) = delete;

    host::ReplacementHost& Host() { return *host_; }
    const Geometry& Geo() const { return geo_; }
    BadBlockMgr::BB_SCHEME_PARAMS& Params() { return params_; }

    // As the core builds a scheme: Construct through the registry (setting
    // "Bad block handling type" or the name given), GetBadBlockMarkOffset,
    // Initialize, NewImageDataNotify.
    BadBlockMgr& Build(const char* setting_name = nullptr);
    // Construct only.
    BadBlockMgr& ConstructOnly(const char* setting_name = nullptr);
    BadBlockMgr* Scheme() { return scheme_; }
    uint32_t MarkOffset() const { return mark_offset_; }
    // DeleteObj of the scheme (also done by the destructor).
    void Destroy();

    // As the core does after a scan: NewDevicesNotify, ReportBadBlock for each
    // (block, DUT mask) in ascending block order, ReportBackBadBlock,
    // PostBadBlockInfo, BadBlocksReadNotify. Returns the last one's result.
    int PowerUp(std::vector<std::pair<uint32_t, uint8_t>> bad);

    std::array<uint32_t, MAX_SOCKET_NUM> Translate(uint32_t logical);

    // The image: bytes given (padded with 0xFF), or a pattern where every page
    // starts with its block and page number.
    void LoadImage(const std::vector<uint8_t>& bytes);
    void LoadPatternImage();
    // A window over image blocks first .. first + count - 1.
    ImagePageInfo Window(uint32_t first, uint32_t count);

    const std::vector<std::string>& Log() { return host_->event_log().entries(); }
    void ClearLog() { host_->event_log().clear(); }
    const std::vector<host::MisComparePolicy::Record>& Reports() { return host_->policy().records(); }

private:
    void Setup(host::HostConfig cfg, const std::string& settings);

    Geometry geo_;
    struct Board;
    std::unique_ptr<Board> board_;
    std::unique_ptr<host::ReplacementHost> host_;
    BadBlockMgr::BB_SCHEME_PARAMS params_{};
    BadBlockMgr* scheme_ = nullptr;
    uint32_t mark_offset_ = 0;
};

}  // namespace bbmtest
