// Gathers the rows of every family's rows file.
#include "tests/bbm/conformance/SchemeRows.h"

namespace {

// Function-local, so a RowSet built during static initialisation finds it.
std::vector<conform::RowSet::Maker>& Makers() {
    static std::vector<conform::RowSet::Maker> makers;
    return makers;
}

}  // namespace

conform::RowSet::RowSet(Maker make) { Makers().push_back(make); }

const std::vector<conform::Row>& SchemeRows() {
    static const std::vector<conform::Row> rows = [] {
        std::vector<conform::Row> all;
        for (conform::RowSet::Maker make : Makers()) {
            std::vector<conform::Row> some = make();
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }();
    return rows;
}
