#pragma once

#include <cstdlib>

namespace testing_support {

// Whether this run rewrites the checked-in references (the gallery's pictures, the replays'
// expectations) instead of comparing with them: only when an update script asks through
// `variable`, never under CI, where a missing or different reference must fail whatever the
// environment carries. A run that compares never writes a reference, missing or not.
inline bool RewritingReferences(const char* variable) {
    return std::getenv(variable) != nullptr && std::getenv("CI") == nullptr;
}

} // namespace testing_support
