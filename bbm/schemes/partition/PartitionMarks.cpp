#include "bbm/schemes/partition/PartitionMarks.h"

#include "bbm/common/BBSettings.h"
#include "bbm/schemes/partition/HostBuffer.h"

namespace bbm {

namespace {

constexpr const char* kOffsetName = "BB Marker Offset";

// A fixed position outside a short spare does not exist on the device.
void Fixed(MarkDesc& d, uint32_t pos, uint16_t code) {
    if (pos + 1 < d.Entries() && d.Codes()[pos] != kSpecialMarkEnd) d.Codes()[pos] = code;
}

void Qmp(const BadBlockMgr& mgr, MarkDesc& d) {
    const uint32_t valid = Optional(mgr, "Special BB Mark Valid", 0);
    const uint32_t offset = Optional(mgr, "Bad Block Marker Offset", 0);
    const uint32_t masks = Optional(mgr, "Bad Block Mark Masks", 0);
    const bool small = mgr.MainBytes() == 512;
    if (mgr.DevWordSize() == 1) {
        Fixed(d, 0, kSpecialMarkLowAnd);
        if (small) Fixed(d, 5, kSpecialMarkLowAnd);
        if (valid != 0) d.Set(mgr, offset, kSpecialMarkLowAnd, kOffsetName);
        return;
    }
    uint16_t code = kSpecialMarkWordAnd;
    if (valid != 0 && masks == 1) code = kSpecialMarkLowAnd;
    if (valid != 0 && masks == 2) code = kSpecialMarkHighAnd;
    Fixed(d, 0, code);
    if (small) Fixed(d, 5, code);
    if (valid != 0) d.Set(mgr, offset, code, kOffsetName);
}

// The v2.1 position replaces the default one; both are marked.
void QmpV21(const BadBlockMgr& mgr, MarkDesc& d, bool words) {
    const bool byte_wide = mgr.DevWordSize() == 1;
    const uint32_t p0 = byte_wide && mgr.PageSize() == 512 ? 5 : 0;
    const uint32_t p = Optional(mgr, "BB Mark position", p0);
    const char* name = "BB Mark position";
    if (byte_wide) {
        d.Set(mgr, p0, kSpecialMarkLowAnd, name);
        d.Set(mgr, p, kSpecialMarkLowAnd, name);
        return;
    }
    d.Set(mgr, p0, kSpecialMarkWordAnd, name);
    d.Set(mgr, words ? p : p / 2, kSpecialMarkWordAnd, name);
}

}  // namespace

uint32_t MarkEntries(MarkRule rule, uint32_t qmp_entries) {
    switch (rule) {
        case MarkRule::kFixedSmallPage:
            return 9;
        case MarkRule::kFixedLargePage:
            return 55;
        case MarkRule::kFixedNfc:
        case MarkRule::kQmpV21:
        case MarkRule::kQmpV21Words:
            return 64;
        case MarkRule::kQmp:
            break;
    }
    return qmp_entries;
}

void BuildMarkDescription(const BadBlockMgr& mgr, MarkDesc& desc, MarkRule rule, uint32_t qmp_entries, Source src,
                          const char* file) {
    if (desc.Ready()) return;
    const uint32_t w = mgr.DevWordSize();
    if (w != 1 && w != 2) mgr.Raise(553, __LINE__, file, "device data width specified niether 16 nor 8!?");
    desc.Create(mgr, MarkEntries(rule, qmp_entries), src, kMallocFailedText);
    const uint16_t code = w == 1 ? kSpecialMarkLowAnd : kSpecialMarkWordAnd;
    // The fixed rules end early; what lies after their end code is 0.
    const auto end_at = [&desc](uint32_t pos) {
        desc.Terminate(pos);
        for (uint32_t i = pos + 1; i < desc.Entries(); ++i) desc.Codes()[i] = kSpecialMarkIgnore;
    };
    switch (rule) {
        case MarkRule::kQmp:
            Qmp(mgr, desc);
            break;
        case MarkRule::kQmpV21:
        case MarkRule::kQmpV21Words:
            QmpV21(mgr, desc, rule == MarkRule::kQmpV21Words);
            break;
        case MarkRule::kFixedSmallPage:
            Fixed(desc, 0, code);
            Fixed(desc, 5, code);
            end_at(6);
            break;
        case MarkRule::kFixedLargePage:
            Fixed(desc, 0, code);
            Fixed(desc, w == 1 ? 52 : 26, code);
            Fixed(desc, w == 1 ? 53 : 27, code);
            end_at(w == 1 ? 54 : 28);
            break;
        case MarkRule::kFixedNfc:
            Fixed(desc, 0, code);
            Fixed(desc, w == 1 ? 53 : 5, code);
            end_at(w == 1 ? 54 : 6);
            break;
    }
}

}  // namespace bbm
