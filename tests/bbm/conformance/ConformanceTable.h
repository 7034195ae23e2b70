// The parameterised conformance table: one test per registered scheme and
// check, its row taken from SchemeRows(). Shared by the harness checks and
// the whole-job check.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

#include "tests/bbm/conformance/SchemeRows.h"

namespace conformtable {

inline std::vector<uint32_t> Ids() {
    std::vector<uint32_t> ids;
    for (const conform::Registered& r : conform::RegisteredSchemes()) ids.push_back(r.id);
    return ids;
}

inline std::string NameOf(uint32_t id) {
    for (const conform::Registered& r : conform::RegisteredSchemes())
        if (r.id == id) return r.name;
    return "";
}

class Table : public ::testing::TestWithParam<uint32_t> {
protected:
    // Runs one check on the scheme's row; a check the row marks as known to
    // fail must still fail.
    void Check(const char* check, const std::function<std::string(const conform::Row&)>& fn) {
        const uint32_t id = GetParam();
        const conform::Row* row = conform::FindRow(SchemeRows(), id);
        ASSERT_NE(row, nullptr) << "scheme " << id << " \"" << NameOf(id)
                                << "\" has no row in tests/bbm/conformance/ (a scheme_rows_*_helper.cpp file)";
        const std::string out = fn(*row);
        const auto known = row->known.find(check);
        if (known == row->known.end()) {
            EXPECT_EQ(out, "") << "scheme " << id << " \"" << NameOf(id) << "\", check " << check;
            return;
        }
        EXPECT_NE(out, "") << "scheme " << id << ": the known failure of check " << check << " is gone; drop its mark ("
                           << known->second << ")";
        if (!out.empty())
            std::cout << "known failure, scheme " << id << ", " << check << " (" << known->second << "):\n" << out;
    }
};

inline std::string ParamName(const ::testing::TestParamInfo<uint32_t>& info) {
    return "Id" + std::to_string(info.param);
}

}  // namespace conformtable
