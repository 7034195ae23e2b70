// Deliberately broken schemes, registered only in the executables of this
// folder, each with one fault the conformance checks must report; and one
// that ends every job at a page on purpose, as some schemes' own rules do.
#pragma once

#include <cstdint>

#include "tests/support/BBMgr_TestScript.h"

namespace broken {

enum Flaw : uint32_t {
    kLeaksHostMemory,      // a host allocation never freed
    kBeyondDevice,         // logical 3 on DUT 2 lands past the device's end
    kPointerOutside,       // a page handed out from a buffer nobody allocated
    kUninitialisedMember,  // the program count depends on a member never set
    kUncheckedAllocation,  // a refused heap allocation goes unnoticed
    kEndsAtAPage,          // no fault: raises 552 at logical 1 page 2
    kFlaws
};

constexpr uint32_t kFirstId = 990;
constexpr uint32_t IdOf(Flaw f) { return kFirstId + f; }
constexpr const char* kEndText = "Under development.";

}  // namespace broken
