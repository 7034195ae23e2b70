// The checks every registered scheme must pass, as functions that return a
// text of what went wrong ("" = all held), so the conformance table and the
// tests of the checks themselves (deliberately broken schemes) share them.
//
// A scheme is described by one row: its settings, a few selected blocks,
// how it refuses this device (and the geometry it is driven on instead),
// where its own description ends a job early, and the image it needs.
//
//   conform::Row row;
//   row.id = 94;
//   row.settings = "Required good block area: Start block=40\n"
//                  "Required good block area: Number of blocks=4\n";
//   EXPECT_EQ(conform::CheckLives(row), "");
//
// The heap checks need the allocation hooks of HeapCountHooks.h in the
// executable; without them they fail, saying so.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/HostConfig.h"
#include "tests/support/JobRig.h"
#include "tests/support/SchemeHarness.h"

namespace conform {

using bbmtest::Geometry;

struct Raise {
    uint32_t code = 0;
    std::string text;
};

// A job the scheme's description ends at an operation ("initialize",
// "powerup", "program", "verify", "read", "powerdown").
struct EarlyEnd {
    std::string op;
    Raise raise;
};

// A writable page of the image (block, page), main and spare bytes.
using PageAt = std::function<uint8_t*(uint32_t block, uint32_t page)>;

struct Row {
    uint32_t id = 0;
    std::string settings;  // NAME=VALUE lines besides the scheme setting
    std::vector<host::BlockRange> blocks{{0, 3}, {10, 13}};
    std::optional<Raise> refusal;                      // how it refuses this device
    std::optional<Geometry> geometry;                  // where it is driven instead of this device
    std::optional<EarlyEnd> ends;                      // wherever it is driven (after a refusal: its geometry)
    std::function<void(host::HostConfig&)> configure;  // work space, memory, ...
    // Pages the scheme needs in the image (pattern data in its first 16
    // blocks, 0xFF beyond); a page is valid until the next call of PageAt.
    std::function<void(const Geometry&, const PageAt&)> image;
    // Checks this scheme is known to fail (check name -> why); the check must
    // still fail, so the mark goes once the scheme is mended.
    std::map<std::string, std::string> known;
};

// The check names, as rows' `known` entries use them.
constexpr const char* kRefusal = "refusal";
constexpr const char* kLives = "lives";
constexpr const char* kPowerUp = "powerup";
constexpr const char* kRelease = "release";
constexpr const char* kSweep = "sweep";
constexpr const char* kJob = "job";

Geometry GeometryOf(const Row& row);
// The factory bad blocks every check powers up with: four different sets.
jobrig::BadSets FactoryBad(const Geometry& g);

// On this device the scheme refuses exactly as the row says, leaving nothing
// behind (a row without a refusal: it builds).
std::string CheckRefusal(const Row& row);
// Two lives with the module object buffer, host memory and the heap
// pre-filled with 0xA5 and with 0x00 are the same: translations, counts,
// page pointers relative to their buffers and the bytes they show, reports,
// selection calls, event log; and a life runs through or ends as the row says.
std::string CheckLives(const Row& row);
// After power-up with different bad blocks per socket: every counted logical
// block inside the device or no block, never a socket's bad block (a raise
// is allowed only for blocks no job selects); every page pointer inside the
// window or the scheme's own buffers (the module object buffer, its host
// memory and the host's work space, its heap blocks).
std::string CheckPowerUp(const Row& row);
// DeleteObj leaves the module buffer, host memory and the heap as they were.
std::string CheckRelease(const Row& row);
// Each allocation of a clean life (module buffer, host, heap) failed in turn:
// a raise with its text, nothing left, no host diagnostic.
std::string CheckSweep(const Row& row);
// A whole job on this device (forked): erase, program, verify, power-down
// pass on all sockets, bad blocks untouched, nothing left; or the refusal.
std::string CheckJob(const Row& row);

// The registered schemes the table covers (test-only schemes left out).
struct Registered {
    uint32_t id;
    std::string name;
};
std::vector<Registered> RegisteredSchemes();
const Row* FindRow(const std::vector<Row>& rows, uint32_t id);

// The lines of a settings text, as a job takes them.
std::vector<std::string> SettingLines(const std::string& text);

}  // namespace conform
