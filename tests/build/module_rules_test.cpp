// The module's own sources keep to their rules: no platform-internal headers,
// no `long` types, no catch-all handlers. Each finding names file:line.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
// GCC 12 reports a false "maybe uninitialized" inside <regex> under the
// sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Finding {
    int line;
    std::string what;
};

// Two views of the source with the same lines: `code` without comments,
// `bare` also without the contents of string and character literals.
struct Views {
    std::vector<std::string> code, bare;
};

Views strip(const std::string& src) {
    Views v;
    std::string code, bare;
    enum class St { Normal, Line, Block, Str, Chr, Raw } st = St::Normal;
    std::string raw_end;  // )delim" of a raw string
    auto end_line = [&] {
        v.code.push_back(code);
        v.bare.push_back(bare);
        code.clear();
        bare.clear();
    };
    for (size_t i = 0; i < src.size(); ++i) {
        const char c = src[i];
        const char n = i + 1 < src.size() ? src[i + 1] : '\0';
        if (c == '\n') {
            if (st == St::Line) st = St::Normal;
            end_line();
            continue;
        }
        switch (st) {
            case St::Normal:
                if (c == '/' && n == '/') {
                    st = St::Line;
                    ++i;
                } else if (c == '/' && n == '*') {
                    st = St::Block;
                    code += ' ';
                    bare += ' ';
                    ++i;
                } else if (c == 'R' && n == '"' && (i == 0 || !(std::isalnum(static_cast<unsigned char>(src[i - 1])) ||
                                                                src[i - 1] == '_'))) {
                    const size_t open = src.find('(', i + 2);
                    if (open == std::string::npos) {
                        code += c;
                        bare += c;
                        break;
                    }
                    raw_end = ")" + src.substr(i + 2, open - (i + 2)) + "\"";
                    code += src.substr(i, open - i + 1);
                    bare += "R\"(";
                    i = open;
                    st = St::Raw;
                } else if (c == '"') {
                    st = St::Str;
                    code += c;
                    bare += c;
                } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1])))) {
                    // (a quote after a digit is a digit separator)
                    st = St::Chr;
                    code += c;
                    bare += c;
                } else {
                    code += c;
                    bare += c;
                }
                break;
            case St::Line:
                break;
            case St::Block:
                if (c == '*' && n == '/') {
                    st = St::Normal;
                    ++i;
                }
                break;
            case St::Str:
            case St::Chr: {
                const char close = st == St::Str ? '"' : '\'';
                code += c;
                if (c == '\\' && n != '\0' && n != '\n') {
                    code += n;
                    ++i;
                } else if (c == close) {
                    bare += c;
                    st = St::Normal;
                }
                break;
            }
            case St::Raw:
                if (src.compare(i, raw_end.size(), raw_end) == 0) {
                    code += raw_end;
                    bare += ")\"";
                    i += raw_end.size() - 1;
                    st = St::Normal;
                } else {
                    code += c;
                }
                break;
        }
    }
    end_line();
    return v;
}

std::vector<Finding> scan(const std::string& src) {
    static const std::regex include_re(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    static const std::regex long_re(R"(\blong\b)");
    static const std::regex catch_all_re(R"(\bcatch\s*\(\s*\.\.\.\s*\))");
    static const char* const forbidden_dirs[] = {"platform/host/", "platform/fpga/", "platform/nand/"};
    static const char* const forbidden_files[] = {"busmap.h", "shell.h"};

    const Views v = strip(src);
    std::vector<Finding> out;
    for (size_t k = 0; k < v.code.size(); ++k) {
        const int line = static_cast<int>(k + 1);
        std::smatch m;
        if (std::regex_search(v.code[k], m, include_re)) {
            const std::string path = m[1].str();
            const std::string base = path.substr(path.find_last_of('/') == std::string::npos
                                                     ? 0
                                                     : path.find_last_of('/') + 1);
            for (const char* d : forbidden_dirs) {
                if (path.find(d) != std::string::npos) out.push_back({line, "includes " + path});
            }
            for (const char* f : forbidden_files) {
                if (base == f) out.push_back({line, "includes " + path});
            }
            continue;
        }
        if (std::regex_search(v.bare[k], long_re)) out.push_back({line, "uses the type long"});
        if (std::regex_search(v.bare[k], catch_all_re)) out.push_back({line, "catches (...)"});
    }
    return out;
}

// ---- the scanner on known snippets ----

struct Snippet {
    const char* name;
    const char* src;
    std::vector<int> lines;  // lines with a finding
};
void PrintTo(const Snippet& c, std::ostream* os) { *os << c.name; }

class ScannerTest : public ::testing::TestWithParam<Snippet> {};

TEST_P(ScannerTest, FindsExactlyTheBrokenLines) {
    std::vector<int> got;
    for (const Finding& f : scan(GetParam().src)) got.push_back(f.line);
    EXPECT_EQ(got, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Snippets, ScannerTest,
    ::testing::Values(
        Snippet{"HostHeader", "#include <cstdint>\n#include \"platform/host/Host.h\"\n", {2}},
        Snippet{"FpgaAndNand", "# include \"platform/fpga/Fpga.h\"\n#include \"platform/nand/Dev.h\"\n", {1, 2}},
        Snippet{"PlatformSideHeaders",
                "#include \"platform/board/busmap.h\"\n#include \"platform/ose/shell.h\"\n"
                "#include \"platform/board/bus.h\"\n#include \"platform/ose/ose.h\"\n",
                {1, 2}},
        Snippet{"LongTypes", "int a;\nunsigned long b;\nlong c;\nstatic_cast<long long>(x);\n", {2, 3, 4}},
        Snippet{"CatchAll", "try { f(); }\ncatch ( ... ) {}\ncatch (const FlashProgError& e) {}\n", {2}},
        Snippet{"NotCode",
                "// unsigned long in a comment\n/* long\n   catch (...) */ int x;\n"
                "const char* t = \"too long\"; char q = '\\'';\n"
                "int belong, long_name, longest;\nauto r = R\"x(long \" catch (...))x\";\n"
                "// #include \"platform/host/Host.h\"\nint n = 1'000;\n",
                {}},
        Snippet{"AfterALiteral", "const char* s = \"a\\\"b\"; long x;\n", {1}}),
    [](const ::testing::TestParamInfo<Snippet>& i) { return std::string(i.param.name); });

// ---- the module's tree ----

TEST(ModuleRules, CoreAndSchemesKeepTheRules) {
    const fs::path root(NANDPROG_SOURCE_DIR);
    ASSERT_TRUE(fs::is_directory(root / "core")) << root;
    std::ostringstream report;
    int files = 0;
    for (const char* dir : {"core", "bbm"}) {
        if (!fs::is_directory(root / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc" && ext != ".inc") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            ++files;
            for (const Finding& f : scan(ss.str())) {
                report << fs::relative(e.path(), root).string() << ":" << f.line << ": " << f.what << "\n";
            }
        }
    }
    EXPECT_GT(files, 0);
    EXPECT_EQ(report.str(), "");
}

}  // namespace
