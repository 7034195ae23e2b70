#include "tests/support/ElfReader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace {

class Fields {
public:
    Fields(const std::vector<uint8_t>& f, bool big) : f_(f), big_(big) {}
    uint64_t get(uint64_t off, unsigned bytes) const {
        if (off > f_.size() || bytes > f_.size() - off) throw std::runtime_error("ELF: field beyond the file");
        uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) {
            const uint64_t b = f_[off + (big_ ? i : bytes - 1 - i)];
            v = (v << 8) | b;
        }
        return v;
    }

private:
    const std::vector<uint8_t>& f_;
    bool big_;
};

}  // namespace

ElfReader ElfReader::from_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("ELF: cannot open " + path);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return from_bytes(std::move(image));
}

ElfReader ElfReader::from_bytes(std::vector<uint8_t> image) {
    ElfReader r;
    r.parse(image);
    return r;
}

void ElfReader::parse(const std::vector<uint8_t>& f) {
    if (f.size() < 16 || f[0] != 0x7F || f[1] != 'E' || f[2] != 'L' || f[3] != 'F') {
        throw std::runtime_error("ELF: bad magic");
    }
    if (f[4] != 1 && f[4] != 2) throw std::runtime_error("ELF: unknown class");
    if (f[5] != 1 && f[5] != 2) throw std::runtime_error("ELF: unknown byte order");
    is64_ = f[4] == 2;
    big_ = f[5] == 2;
    const Fields h(f, big_);
    machine_ = static_cast<uint16_t>(h.get(18, 2));

    const uint64_t shoff = is64_ ? h.get(40, 8) : h.get(32, 4);
    const uint64_t shentsize = is64_ ? h.get(58, 2) : h.get(46, 2);
    uint64_t shnum = is64_ ? h.get(60, 2) : h.get(48, 2);
    uint64_t shstrndx = is64_ ? h.get(62, 2) : h.get(50, 2);
    if (shoff == 0) return;  // no section table
    if (shentsize < (is64_ ? 64u : 40u)) throw std::runtime_error("ELF: section header too small");

    struct Raw {
        uint32_t name;
        uint32_t type;
        uint64_t flags, addr, offset, size, link, addralign;
    };
    auto raw = [&](uint64_t i) {
        const uint64_t o = shoff + i * shentsize;
        Raw s{};
        s.name = static_cast<uint32_t>(h.get(o, 4));
        s.type = static_cast<uint32_t>(h.get(o + 4, 4));
        if (is64_) {
            s.flags = h.get(o + 8, 8);
            s.addr = h.get(o + 16, 8);
            s.offset = h.get(o + 24, 8);
            s.size = h.get(o + 32, 8);
            s.link = h.get(o + 40, 4);
            s.addralign = h.get(o + 48, 8);
        } else {
            s.flags = h.get(o + 8, 4);
            s.addr = h.get(o + 12, 4);
            s.offset = h.get(o + 16, 4);
            s.size = h.get(o + 20, 4);
            s.link = h.get(o + 24, 4);
            s.addralign = h.get(o + 32, 4);
        }
        return s;
    };
    // Extended numbering keeps the real values in section 0.
    const Raw first = raw(0);
    if (shnum == 0) shnum = first.size;
    if (shstrndx == 0xFFFF) shstrndx = first.link;
    if (shoff > f.size() || shnum > (f.size() - shoff) / shentsize) {
        throw std::runtime_error("ELF: section table beyond the file");
    }
    if (shstrndx >= shnum) throw std::runtime_error("ELF: no section name table");

    std::vector<Raw> all;
    for (uint64_t i = 0; i < shnum; ++i) all.push_back(raw(i));
    const Raw& strtab = all[shstrndx];
    if (strtab.offset > f.size() || strtab.size > f.size() - strtab.offset) {
        throw std::runtime_error("ELF: name table beyond the file");
    }
    for (const Raw& s : all) {
        ElfSection out;
        if (s.name >= strtab.size) throw std::runtime_error("ELF: section name beyond the name table");
        for (uint64_t k = strtab.offset + s.name; k < strtab.offset + strtab.size && f[k] != 0; ++k) {
            out.name.push_back(static_cast<char>(f[k]));
        }
        out.type = s.type;
        out.flags = s.flags;
        out.addr = s.addr;
        out.size = s.size;
        out.addralign = s.addralign;
        if (s.type != kShtNobits && s.size != 0) {
            if (s.offset > f.size() || s.size > f.size() - s.offset) {
                throw std::runtime_error("ELF: section " + out.name + " beyond the file");
            }
            out.bytes.assign(f.begin() + static_cast<std::ptrdiff_t>(s.offset),
                             f.begin() + static_cast<std::ptrdiff_t>(s.offset + s.size));
        }
        sections_.push_back(std::move(out));
    }
}

const ElfSection* ElfReader::section(const std::string& name) const {
    for (const ElfSection& s : sections_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

}  // namespace testsupport
