// The README's worked example, run as a newcomer would: its command blocks
// in order in one shell, from a fresh folder, with `nandhost` where the
// README says it is; each block's output must be exactly the "prints:"
// block that follows it (nothing where none follows).
#include <gtest/gtest.h>

#include "tests/support/FileText.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/JobRig.h"

namespace {

struct Step {
    std::string commands;
    std::string expected;
};

// The section's indented blocks: a block after a paragraph ending in
// "prints:" is the output of the block before it.
std::vector<Step> worked_example(const std::string& readme) {
    const size_t start = readme.find("\n## Worked example");
    if (start == std::string::npos) return {};
    const size_t end = readme.find("\n## ", start + 1);
    const std::string section = readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<Step> steps;
    std::string last_text, block;
    auto flush = [&] {
        if (block.empty()) return;
        if (last_text.size() >= 7 && last_text.compare(last_text.size() - 7, 7, "prints:") == 0 && !steps.empty())
            steps.back().expected = block;
        else
            steps.push_back(Step{block, ""});
        block.clear();
    };
    size_t pos = 0;
    while (pos < section.size()) {
        size_t nl = section.find('\n', pos);
        if (nl == std::string::npos) nl = section.size();
        const std::string line = section.substr(pos, nl - pos);
        pos = nl + 1;
        if (line.rfind("    ", 0) == 0) {
            block += line.substr(4) + "\n";
        } else {
            flush();
            if (!line.empty()) last_text = line;
        }
    }
    flush();
    return steps;
}

TEST(Readme, WorkedExampleRunsAsWrittenAndPrintsWhatItQuotes) {
    const std::string readme = testfiles::read_file(std::string(NANDPROG_SOURCE_DIR) + "/README.md");
    const std::vector<Step> steps = worked_example(readme);
    ASSERT_GE(steps.size(), 5u) << "no worked example found";

    const jobrig::TempDir tmp;  // removed even when a check stops the test early
    const std::string& top = tmp.path();
    // The repository top as the README has it: build/native/nandhost.
    ASSERT_EQ(::mkdir((top + "/build").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((top + "/build/native").c_str(), 0777), 0);
    const std::string emulator = NANDPROG_EMULATOR;
    testfiles::write_file(top + "/build/native/nandhost",
                          "#!/bin/sh\nexec " + (emulator.empty() ? "" : emulator + " ") + NANDHOST_PATH + " \"$@\"\n");
    ASSERT_EQ(::chmod((top + "/build/native/nandhost").c_str(), 0755), 0);

    const std::string marker = "@@step-end@@";
    std::string script = "cd '" + top + "'\n";
    for (const Step& s : steps) script += s.commands + "echo " + marker + "\n";
    testfiles::write_file(top + "/steps.sh", script);

    FILE* p = popen(("bash '" + top + "/steps.sh' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);

    size_t at = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.commands);
        const size_t m = out.find(marker + "\n", at);
        ASSERT_NE(m, std::string::npos) << "the steps stopped early:\n" << out.substr(at);
        EXPECT_EQ(out.substr(at, m - at), s.expected);
        at = m + marker.size() + 1;
    }
}

}  // namespace
