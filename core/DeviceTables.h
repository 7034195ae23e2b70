// The device tables of the one device this module serves.
#pragma once

#include <cstdint>

#include "core/include/FlashProgAPI.h"

// Geometry, time-outs and control pins handed to the NAND algorithm.
struct StdNandParamsPins {
    uint32_t devBlocks;
    uint32_t imgBlocks;
    uint32_t pagesPerBlock;
    uint32_t maxBadBlocks;
    uint32_t mainWords;
    uint32_t spareWords;
    uint32_t addressStyle;
    uint32_t readTimeout;
    uint32_t resetTimeout;
    uint32_t pinWE;
    uint32_t pinOE;
    uint32_t pinALE;
    uint32_t pinCLE;
    uint32_t pinCE;
    uint32_t pinSE;
    const char* bbSchemeSettingName;  // null: kSchemeSettingName
    uint32_t sectorOffset;
    uint8_t smWaitStates;
};

// The obsolete parameter set: the above without the control pins, which the
// one kind of adapter it serves has fixed.
struct StdNandParams {
    uint32_t devBlocks;
    uint32_t imgBlocks;
    uint32_t pagesPerBlock;
    uint32_t maxBadBlocks;
    uint32_t mainWords;
    uint32_t spareWords;
    uint32_t addressStyle;
    uint32_t readTimeout;
    uint32_t resetTimeout;
    const char* bbSchemeSettingName;  // null: kSchemeSettingName
    uint32_t sectorOffset;
    uint8_t smWaitStates;
};

// Socket adapter numbers the algorithm treats specially.
constexpr uint32_t kAdapterThisDevice = 137;
constexpr uint32_t kAdapterSEPin = 317;
constexpr uint32_t kAdapterDutCEFirst = 401;
constexpr uint32_t kAdapterDutCELast = 424;
constexpr uint32_t kAdapterKeepPin179 = 425;

inline bool AdapterHasDutSpecificCE(uint32_t adapter) {
    return adapter >= kAdapterDutCEFirst && adapter <= kAdapterDutCELast;
}

extern DEVPARMS _parms;
extern DEVPINS _pins;
extern DEVSECTORS _sects;
extern StdNandParamsPins alg_params;
