// Failure texts gathered by a forked child and handed back to the parent;
// "" when every check held.
#pragma once

#include <sstream>
#include <string>

namespace testchecks {

class Checks {
public:
    void expect(bool ok, const std::string& what) {
        if (!ok) out_ << what << "\n";
    }
    template <typename A, typename B>
    void eq(const A& a, const B& b, const std::string& what) {
        if (!(a == b)) out_ << what << ": got " << a << ", want " << b << "\n";
    }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

}  // namespace testchecks
