/*
 * Keeps a list of 16-bit mark codes that ends at an end marker. Create allocates it, Set and
 * Terminate edit it, and Release frees it with the source remembered from Create.
 */
#include "bbm/common/BBMarkDesc.h"

#include <cstdio>
#include <new>

namespace bbm {

void MarkDesc::Create(const BadBlockMgr& mgr, uint32_t entries, Source src, const char* fail_text,
                      const char* file) {
    // An existing list is kept as it is, even if a different size is asked for; Release must come
    // first.
    if (codes_ != nullptr) return;
    const char* text = fail_text != nullptr ? fail_text : kNoMemoryText;
    const char* where = file != nullptr ? file : kFrameworkFile;
    if (entries == 0 || entries > 0x10000u) mgr.Raise(553, __LINE__, where, text);
    uint8_t* bytes = AllocBytes(mgr, entries * 2, src);
    if (bytes == nullptr) mgr.Raise(553, __LINE__, where, text);
    // The codes are native values in storage the builder owns.
    codes_ = new (bytes) uint16_t[entries];
    for (uint32_t i = 0; i < entries; ++i) codes_[i] = kSpecialMarkIgnore;
    // The last slot is reserved for the end marker, so 4 entries leave positions 0..2 for Set.
    codes_[entries - 1] = kSpecialMarkEnd;
    bytes_ = bytes;
    entries_ = entries;
    src_ = src;
}

void MarkDesc::Set(const BadBlockMgr& mgr, uint32_t pos, uint16_t code, const char* setting_name) {
    uint32_t end = 0;
    while (codes_ != nullptr && end < entries_ && codes_[end] != kSpecialMarkEnd) ++end;
    // Only positions before the first end marker are accepted, so after Terminate(2) Set takes
    // just 0 and 1.
    if (codes_ == nullptr || pos >= end) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Invalid setting for \"%s\"", setting_name != nullptr ? setting_name : "");
        mgr.Raise(553, __LINE__, kFrameworkFile, msg);
    }
    codes_[pos] = code;
}

void MarkDesc::Terminate(uint32_t pos) {
    if (codes_ != nullptr && pos < entries_) codes_[pos] = kSpecialMarkEnd;
}

void MarkDesc::Release(const BadBlockMgr& mgr) {
    ReleaseBytes(mgr, bytes_, src_);
    // Clearing the pointers makes a second Release do nothing and lets Create build a new list.
    bytes_ = nullptr;
    codes_ = nullptr;
    entries_ = 0;
}

}  // namespace bbm
