// A small ELF reader for tests: 32- or 64-bit files of either byte order,
// every header field read in the file's own order. Sections by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

constexpr uint32_t kShtProgbits = 1;
constexpr uint32_t kShtNobits = 8;
constexpr uint64_t kShfWrite = 0x1;
constexpr uint64_t kShfAlloc = 0x2;

struct ElfSection {
    std::string name;
    uint32_t type = 0;
    uint64_t flags = 0;
    uint64_t addr = 0;
    uint64_t size = 0;
    uint64_t addralign = 0;
    std::vector<uint8_t> bytes;  // empty for NOBITS
};

class ElfReader {
public:
    // Throws std::runtime_error when the file cannot be read or is no
    // well-formed ELF file.
    static ElfReader from_file(const std::string& path);
    static ElfReader from_bytes(std::vector<uint8_t> image);

    bool is64() const { return is64_; }
    bool big_endian() const { return big_; }
    uint16_t machine() const { return machine_; }
    const std::vector<ElfSection>& sections() const { return sections_; }
    // Null when no section has that name.
    const ElfSection* section(const std::string& name) const;

private:
    ElfReader() = default;
    void parse(const std::vector<uint8_t>& f);

    bool is64_ = false;
    bool big_ = false;
    uint16_t machine_ = 0;
    std::vector<ElfSection> sections_;
};

}  // namespace testsupport
