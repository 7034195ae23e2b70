// The load-module configuration and the algorithm signature, read back from
// the built nandhost file as the programmer's loader would find them.
#include <gtest/gtest.h>

#include <cstring>
// GCC 12 reports a false "maybe uninitialized" inside <regex> under the
// sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <string>
#include <vector>

#include "core/include/LoadModule.h"
#include "tests/support/ElfReader.h"

namespace {

using testsupport::ElfReader;
using testsupport::ElfSection;

// ---- the reader itself, over files of both classes and byte orders ----

struct FakeSection {
    std::string name;
    uint32_t type;
    std::vector<uint8_t> bytes;
};

class Writer {
public:
    Writer(bool is64, bool big) : is64_(is64), big_(big) {}
    void put(std::vector<uint8_t>& v, uint64_t off, uint64_t value, unsigned n) const {
        if (v.size() < off + n) v.resize(off + n);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned shift = 8 * (big_ ? n - 1 - i : i);
            v[off + i] = static_cast<uint8_t>(value >> shift);
        }
    }
    // Section 0 is the null section; the name table comes last.
    std::vector<uint8_t> build(const std::vector<FakeSection>& secs, uint16_t machine) const {
        const uint64_t ehsize = is64_ ? 64 : 52, shentsize = is64_ ? 64 : 40;
        std::vector<uint8_t> f(ehsize, 0);
        std::vector<uint8_t> names(1, 0);
        std::vector<uint64_t> name_off, data_off;
        auto add_name = [&](const std::string& n) {
            name_off.push_back(names.size());
            names.insert(names.end(), n.begin(), n.end());
            names.push_back(0);
        };
        for (const FakeSection& s : secs) add_name(s.name);
        add_name(".shstrtab");
        for (const FakeSection& s : secs) {
            data_off.push_back(f.size());
            f.insert(f.end(), s.bytes.begin(), s.bytes.end());
        }
        data_off.push_back(f.size());
        f.insert(f.end(), names.begin(), names.end());
        while (f.size() % 8) f.push_back(0);
        const uint64_t shoff = f.size();
        const uint64_t shnum = secs.size() + 2;
        f.resize(shoff + shnum * shentsize, 0);

        f[0] = 0x7F; f[1] = 'E'; f[2] = 'L'; f[3] = 'F';
        f[4] = is64_ ? 2 : 1;
        f[5] = big_ ? 2 : 1;
        f[6] = 1;
        put(f, 16, 2, 2);
        put(f, 18, machine, 2);
        put(f, 20, 1, 4);
        if (is64_) {
            put(f, 40, shoff, 8);
            put(f, 52, ehsize, 2);
            put(f, 58, shentsize, 2);
            put(f, 60, shnum, 2);
            put(f, 62, shnum - 1, 2);
        } else {
            put(f, 32, shoff, 4);
            put(f, 40, ehsize, 2);
            put(f, 46, shentsize, 2);
            put(f, 48, shnum, 2);
            put(f, 50, shnum - 1, 2);
        }
        for (uint64_t i = 1; i < shnum; ++i) {
            const uint64_t o = shoff + i * shentsize;
            const bool is_names = i == shnum - 1;
            const uint32_t type = is_names ? 3 : secs[i - 1].type;
            const uint64_t size = is_names ? names.size() : secs[i - 1].bytes.size();
            put(f, o, name_off[i - 1], 4);
            put(f, o + 4, type, 4);
            if (is64_) {
                put(f, o + 8, testsupport::kShfAlloc, 8);
                put(f, o + 16, 0x1000 * i, 8);
                put(f, o + 24, data_off[i - 1], 8);
                put(f, o + 32, size, 8);
                put(f, o + 48, 4, 8);
            } else {
                put(f, o + 8, testsupport::kShfAlloc, 4);
                put(f, o + 12, 0x1000 * i, 4);
                put(f, o + 16, data_off[i - 1], 4);
                put(f, o + 20, size, 4);
                put(f, o + 32, 4, 4);
            }
        }
        return f;
    }

private:
    bool is64_, big_;
};

struct ElfKind {
    const char* name;
    bool is64, big;
};
void PrintTo(const ElfKind& c, std::ostream* os) { *os << c.name; }

class ElfReaderTest : public ::testing::TestWithParam<ElfKind> {};

TEST_P(ElfReaderTest, FindsSectionsByNameWithTheirBytes) {
    const ElfKind k = GetParam();
    const std::vector<FakeSection> secs = {
        {".text", 1, {0x01, 0x02, 0x03}},
        {".lmcon", 1, {0x2B, 0xAD, 0x4A, 0xDA, 0x00, 0x00, 0x10, 0x00}},
        {".bss", testsupport::kShtNobits, {}},
    };
    const ElfReader r = ElfReader::from_bytes(Writer(k.is64, k.big).build(secs, 0x1234));
    EXPECT_EQ(r.is64(), k.is64);
    EXPECT_EQ(r.big_endian(), k.big);
    EXPECT_EQ(r.machine(), 0x1234);
    ASSERT_EQ(r.sections().size(), 5u);
    const ElfSection* s = r.section(".lmcon");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, testsupport::kShtProgbits);
    EXPECT_EQ(s->size, 8u);
    EXPECT_EQ(s->addr, 0x2000u);
    EXPECT_EQ(s->addralign, 4u);
    EXPECT_EQ(s->bytes, secs[1].bytes);
    ASSERT_NE(r.section(".text"), nullptr);
    EXPECT_EQ(r.section(".text")->bytes, secs[0].bytes);
    ASSERT_NE(r.section(".bss"), nullptr);
    EXPECT_TRUE(r.section(".bss")->bytes.empty());
    EXPECT_EQ(r.section(".algo_sig"), nullptr);
}

TEST_P(ElfReaderTest, RefusesTruncatedFiles) {
    const ElfKind k = GetParam();
    std::vector<uint8_t> f = Writer(k.is64, k.big).build({{".a", 1, std::vector<uint8_t>(16, 0xEE)}}, 20);
    f.resize(f.size() - 8);  // the section table's end is gone
    EXPECT_THROW(ElfReader::from_bytes(f), std::runtime_error);
    EXPECT_THROW(ElfReader::from_bytes({0x7F, 'E', 'L', 'G'}), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ElfReaderTest,
                         ::testing::Values(ElfKind{"Elf32Big", false, true}, ElfKind{"Elf32Little", false, false},
                                           ElfKind{"Elf64Big", true, true}, ElfKind{"Elf64Little", true, false}),
                         [](const ::testing::TestParamInfo<ElfKind>& i) { return std::string(i.param.name); });

// ---- the sections of the built host ----

class BuiltSections : public ::testing::Test {
protected:
    static void SetUpTestSuite() { elf_ = new ElfReader(ElfReader::from_file(NANDHOST_PATH)); }
    static void TearDownTestSuite() {
        delete elf_;
        elf_ = nullptr;
    }
    static const ElfSection& get(const char* name) {
        const ElfSection* s = elf_->section(name);
        if (s == nullptr) throw std::runtime_error(std::string("no section ") + name);
        return *s;
    }
    static ElfReader* elf_;
};
ElfReader* BuiltSections::elf_ = nullptr;

void put_text(std::vector<uint8_t>& v, size_t off, const std::string& t) {
    for (size_t i = 0; i < t.size(); ++i) v[off + i] = static_cast<uint8_t>(t[i]);
}

std::vector<uint8_t> expected_lmcon() {
    std::vector<uint8_t> v(4164, 0);
    const uint8_t head[12] = {0x2B, 0xAD, 0x4A, 0xDA, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x0E};
    std::memcpy(v.data(), head, sizeof head);
    put_text(v, 36, "OSE load module");
    const char* lines[] = {
        "OSE_LM_IDENTITY=9D2A57E1",
        "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000",
        "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000",
        "OSE_LM_POOL_SIZE=0x8000",
        "OSE_LM_SUPERVISOR_MODE=YES",
        "OSE_LM_MAIN_NAME=9D2A57E1",
        "OSE_LM_MAIN_STACK_SIZE=0x1000",
        "OSE_LM_MAIN_PRIORITY=20",
    };
    size_t at = 68;
    for (const char* l : lines) {
        put_text(v, at, std::string(l) + "\n");
        at += std::strlen(l) + 1;
    }
    EXPECT_EQ(at, 338u);  // 270 bytes of text
    return v;
}

TEST_F(BuiltSections, ConfigurationMatchesByteForByte) {
    const ElfSection& s = get(".lmcon");
    EXPECT_EQ(s.type, testsupport::kShtProgbits);
    ASSERT_EQ(s.size, 4164u);
    ASSERT_EQ(s.bytes.size(), 4164u);
    EXPECT_TRUE(s.flags & testsupport::kShfAlloc);
    EXPECT_TRUE(s.flags & testsupport::kShfWrite);  // the loader writes offset 20
    EXPECT_GE(s.addralign, 4u);
    const std::vector<uint8_t> want = expected_lmcon();
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(s.bytes[i], want[i]) << "first difference at offset " << i;
    }
}

std::vector<std::string> split_lines(const std::string& t) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t lf = t.find('\n', start);
        out.push_back(t.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
        if (lf == std::string::npos) return out;
        start = lf + 1;
    }
}

std::string value_of(const std::string& line, const std::string& key) {
    if (line.compare(0, key.size() + 1, key + "=") != 0) return "<" + line + " lacks " + key + ">";
    return line.substr(key.size() + 1);
}

TEST_F(BuiltSections, SignatureHasItsTitleLinesAndZeroFill) {
    const ElfSection& s = get(".algo_sig");
    EXPECT_EQ(s.type, testsupport::kShtProgbits);
    ASSERT_EQ(s.size, 1052u);
    ASSERT_EQ(s.bytes.size(), 1052u);
    EXPECT_TRUE(s.flags & testsupport::kShfAlloc);
    EXPECT_FALSE(s.flags & testsupport::kShfWrite);
    EXPECT_GE(s.addralign, 4u);
    const std::vector<uint8_t>& b = s.bytes;

    const std::string title = "Quorvel Corporation Algorithm";
    EXPECT_EQ(std::string(b.begin(), b.begin() + 29), title);
    for (size_t i = 29; i < 40; ++i) EXPECT_EQ(b[i], 0) << "title padding at " << i;

    size_t end = 40;
    while (end < b.size() && b[end] != 0) ++end;
    ASSERT_LT(end, b.size()) << "no zero byte after the text";
    for (size_t i = end; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << "fill at " << i;
    const std::string text(b.begin() + 40, b.begin() + static_cast<std::ptrdiff_t>(end));
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');

    const std::vector<std::string> lines = split_lines(text);
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_EQ(lines[0], "OS=OSE 4.3.1");
    EXPECT_EQ(lines[1].rfind("Compiler=", 0), 0u) << lines[1];
    EXPECT_GT(lines[1].size(), std::strlen("Compiler=")) << "empty compiler text";
    EXPECT_TRUE(std::regex_match(value_of(lines[2], "Builddate"),
                                 std::regex("^[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$")))
        << lines[2];
    EXPECT_EQ(lines[3], "Encryption=1");
    EXPECT_TRUE(std::regex_match(value_of(lines[4], "Signature"), std::regex("^[0-9A-F]{58}$"))) << lines[4];
}

TEST_F(BuiltSections, FileAndLinkedModuleCarryTheSameSignature) {
    // This test executable links the same module objects as nandhost.
    const ElfSection& s = get(".algo_sig");
    ASSERT_EQ(s.bytes.size(), sizeof lm_algo_signature.bytes);
    EXPECT_EQ(std::memcmp(s.bytes.data(), lm_algo_signature.bytes, s.bytes.size()), 0);
}

TEST_F(BuiltSections, FileMatchesTheBuildTarget) {
    EXPECT_EQ(elf_->is64(), sizeof(void*) == 8);
    const uint16_t probe = 0x0102;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    EXPECT_EQ(elf_->big_endian(), first == 0x01);
}

}  // namespace
