/*
 * Decides when the next copy of the store starts; the caller runs one whenever a method returns
 * true and reports its end through Finished().
 */
#include "app/web/StoreFlush.h"

namespace app {

bool StoreFlush::Start(std::uint64_t diskChanges, double now) {
    copying_ = true;
    urgent_ = false;
    copyingUpTo_ = diskChanges;
    lastStart_ = now;
    return true;
}

bool StoreFlush::AfterFrame(std::uint64_t diskChanges, double now) {
    if (copying_ || diskChanges == kept_ || now - lastStart_ < interval_)
        return false;
    return Start(diskChanges, now);
}

bool StoreFlush::Hidden(std::uint64_t diskChanges, double now) {
    if (copying_) {
        urgent_ = true;
        return false;
    }
    return diskChanges != kept_ && Start(diskChanges, now);
}

bool StoreFlush::Finished(bool ok, std::uint64_t diskChanges, double now) {
    copying_ = false;
    // Only the count at the copy's start is kept: begun at 5 with 7 reached meanwhile, 7 is still
    // due.
    if (ok)
        kept_ = copyingUpTo_;
    return urgent_ && diskChanges != kept_ && Start(diskChanges, now);
}

} // namespace app
