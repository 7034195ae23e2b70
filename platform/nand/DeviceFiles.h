// The device folder: dut0.nand .. dut3.nand (each the raw array, pages with
// spare in row order, erased = 0xFF) and devices.json (per DUT: populated,
// ID bytes, factory-bad blocks, mark value / column / pages, NOP, erase
// counts). Loading makes private copies; saving goes through a temporary
// file and a rename so a crash leaves the previous contents.
#pragma once

#include <string>

#include "platform/nand/NandDevice.h"

namespace nand {

// false when the folder or its devices.json does not exist (the array is
// left as it is). Throws std::runtime_error on unreadable or malformed files.
bool load_device_folder(const std::string& dir, NandArray& a);

// Creates the folder when missing. Throws std::runtime_error on failure.
void save_device_folder(const std::string& dir, const NandArray& a);

// devices.json text for the array, and its parse into profiles and erase
// counts (exposed for tests and the host).
std::string devices_json(const NandArray& a);

}  // namespace nand
