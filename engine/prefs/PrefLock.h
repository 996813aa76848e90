#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

// The claim of one running game on a store: "<file>.lock" beside it, locked for as long as the
// store is open and removed when it closes. A second copy of the game on the same store is
// refused instead of playing alongside. In the browser the page is the only process that can
// reach its store, so there is nothing to lock against and no file is made. Stores opened on the
// same file within one process share the claim.
class PrefLock {
public:
    // The lock, or none with the reason when another copy holds it. A folder where no lock
    // file can be made gets a lock that holds nothing: the store's own open then says what is
    // wrong with the place.
    static std::unique_ptr<PrefLock> Take(const std::filesystem::path& store, std::string& error);
    ~PrefLock();
    PrefLock(const PrefLock&) = delete;
    PrefLock& operator=(const PrefLock&) = delete;

private:
    PrefLock() = default;
    std::filesystem::path path_; // the lock file; empty when nothing is held
};

} // namespace engine
