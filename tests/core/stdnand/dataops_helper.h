// Shared pieces of the data-operation tests: a deterministic image, the
// independent skip mapping the devices are checked against, device page
// comparisons and a scheme that hands pre-programmed blocks to every socket.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/nand/NandDevice.h"
#include "tests/core/stdnand/stdnand_helper.h"

namespace dataops {

constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPages * kPageBytes;
constexpr uint32_t kDevBlocks = 1024;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Blocks of varied data; the factory mark position (spare byte 0 of pages 0
// and 1) stays 0xFF so the image passes the mark check.
std::vector<uint8_t> MakeImage(uint32_t blocks, uint32_t seed = 1);
// Page p of block b of an image.
const uint8_t* ImagePage(const std::vector<uint8_t>& image, uint32_t b, uint32_t p);
void SetImagePage(std::vector<uint8_t>& image, uint32_t b, uint32_t p, uint8_t value);

// Logical k -> the k-th good block of a socket counted from block 0.
uint32_t KthGood(const std::vector<uint32_t>& bad, uint32_t k);

// "" when the device block holds the image block, else the first difference.
std::string CompareBlock(const nand::Device& d, uint32_t phys, const std::vector<uint8_t>& image, uint32_t logical);
bool PageErased(const nand::Device& d, uint32_t block, uint32_t page);
bool BlockErased(const nand::Device& d, uint32_t block);

void SetFactoryBad(nand::NandArray& d, int dut, const std::vector<uint32_t>& blocks);
void AddFault(nand::NandArray& d, int dut, nand::FaultSpec::Kind kind, uint32_t a, uint32_t b = 0, uint32_t c = 0,
              uint32_t dd = 0, int32_t page = -1);

// A test scheme whose pre-programmed blocks name the same physical block
// (the script's aux) on every socket.
constexpr uint32_t kPreProgSchemeId = 997;

// The usual job on blocks 0 .. blocks-1 with the given FPGA kind.
stdnandtest::Job DataJob(const std::string& fpga, uint32_t blocks, std::vector<std::string> settings);
void UseImage(stdnandtest::Job& j, const std::vector<uint8_t>& image, uint32_t windowBlocks = 16);

}  // namespace dataops
