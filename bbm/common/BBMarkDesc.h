// Builder of a special bad-block mark description: the array always holds
// its end code, and no position at or past it can be set.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBAlloc.h"

namespace bbm {

class MarkDesc {
public:
    // `entries` codes, all 0 but the end code at entries - 1. A second call
    // keeps what was built. 553 `fail_text` (default "No Enough memory
    // allocated\n") when refused, naming `file` (default the framework's).
    void Create(const BadBlockMgr& mgr, uint32_t entries, Source src, const char* fail_text = nullptr,
                const char* file = nullptr);
    // 553 "Invalid setting for \"<name>\"" for a position at or past the end code.
    void Set(const BadBlockMgr& mgr, uint32_t pos, uint16_t code, const char* setting_name);
    // Moves the end code to an earlier position.
    void Terminate(uint32_t pos);
    void Release(const BadBlockMgr& mgr);

    uint16_t* Codes() const { return codes_; }
    uint32_t Entries() const { return entries_; }
    bool Ready() const { return codes_ != nullptr; }

private:
    uint16_t* codes_ = nullptr;
    uint8_t* bytes_ = nullptr;
    uint32_t entries_ = 0;
    Source src_ = Source::kHeap;
};

}  // namespace bbm
