// The device folder: dut0.nand .. dut3.nand (each the raw array, pages with
// spare in row order, erased = 0xFF) and devices.json (per DUT: populated,
// ID bytes, factory-bad blocks, mark value / column / pages, NOP, erase
// counts). Loading makes private copies and checks every file against the
// description before anything is kept; saving writes every file to a
// temporary name first and renames only when all are complete, so a crash
// or a kill leaves the previous contents.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/nand/NandDevice.h"

namespace nand {

// What a --devices path holds.
enum class FolderState {
    kMissing,  // nothing there: new devices, the folder is created when written
    kEmpty,    // an existing folder with neither devices.json nor a dutN.nand
    kDevices,  // devices.json present
};
// Throws std::runtime_error when the path is not a folder, or holds device
// files without a devices.json.
FolderState device_folder_state(const std::string& dir);

// devices.json parsed and checked on its own (no device file read).
struct FolderDescription {
    Geometry geo;
    std::array<Profile, kDuts> profiles;
    std::array<std::vector<std::pair<uint32_t, uint32_t>>, kDuts> erase_counts;  // (block, count)
    uint8_t populated_mask() const;
};
// Throws std::runtime_error naming the file (`name`) and the field at fault.
FolderDescription parse_devices_json(const std::string& text, const std::string& name,
                                     const Geometry* expected = nullptr);

// false when the folder or its devices.json does not exist (the array is
// left as it is). Throws std::runtime_error, naming the file, on an
// unreadable, truncated or oversized device file, a malformed description,
// or one that disagrees with the files or with `expected` (when given).
bool load_device_folder(const std::string& dir, NandArray& a, const Geometry* expected = nullptr);

// Creates the folder when missing. Throws std::runtime_error on failure;
// the previous files stay whole then.
void save_device_folder(const std::string& dir, const NandArray& a);

// devices.json text for the array.
std::string devices_json(const NandArray& a);

// A job's hold on a device folder from before it is checked to the end of
// the job, so two jobs never load and write the same devices at once (an
// advisory lock on the folder itself; no file is added). A missing folder is
// created first, so new devices are held as well, and removed again when the
// job leaves it empty. Throws std::runtime_error when another job holds it
// or the folder cannot be created.
class FolderLock {
public:
    explicit FolderLock(const std::string& dir);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
    std::string created_;  // the folder this lock made, if any
};

// Creates the folder when missing (its parent must exist). Throws
// std::runtime_error on failure.
void make_device_folder(const std::string& dir);

// The populated mask a folder's devices.json gives; false when there is
// none or it cannot be read (the loader then names the problem).
bool peek_populated_mask(const std::string& dir, uint8_t* mask);

}  // namespace nand
