#pragma once

#include "engine/prefs/PrefStore.h"

#include <string>

namespace testing_support {

// What the store's gold ledger says the wallet holds: the opening balance plus every earned
// total minus every spent total.
inline long long LedgerBalance(const engine::PrefStore& s) {
    long long balance = s.GetInt("ledger.opening", 50);
    for (const std::string& key : s.Keys()) {
        if (key.rfind("ledger.earned.", 0) == 0)
            balance += s.GetInt(key, 0);
        else if (key.rfind("ledger.spent.", 0) == 0)
            balance -= s.GetInt(key, 0);
    }
    return balance;
}

} // namespace testing_support
