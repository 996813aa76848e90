#include "engine/core/Callback.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

using engine::Callback;

namespace {

// A callable small enough to live inside the callback, and one too big for it; both own a
// shared counter so the test sees when the callable itself is destroyed.
auto SmallAdder(std::shared_ptr<int> seen) {
    return [seen](int x) { return *seen += x; };
}
auto BigAdder(std::shared_ptr<int> seen) {
    std::array<long, 16> padding{};
    return [seen, padding](int x) { return *seen += x + static_cast<int>(padding[0]); };
}

template <class F> void CheckOwnership(F make) {
    auto seen = std::make_shared<int>(0);
    Callback<int(int)> a = make(seen);
    ASSERT_TRUE(a);
    EXPECT_EQ(a(2), 2);
    EXPECT_EQ(seen.use_count(), 2);

    Callback<int(int)> b = std::move(a); // the callable moves; nothing is copied or left behind
    EXPECT_FALSE(a);
    EXPECT_EQ(seen.use_count(), 2);
    EXPECT_EQ(b(3), 5);

    Callback<int(int)> c;
    c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(c(1), 6);

    c = nullptr; // dropping it destroys the callable exactly once
    EXPECT_FALSE(c);
    EXPECT_EQ(seen.use_count(), 1);
}

TEST(Callback, SmallAndBigCallablesAreCalledMovedAndDestroyedOnce) {
    static_assert(Callback<int(int)>::FitsInline<decltype(SmallAdder(nullptr))>());
    static_assert(!Callback<int(int)>::FitsInline<decltype(BigAdder(nullptr))>());
    CheckOwnership(SmallAdder);
    CheckOwnership(BigAdder);
}

TEST(Callback, EmptyFunctionsAndNullPointersGiveAnEmptyCallback) {
    EXPECT_FALSE(Callback<void()>(std::function<void()>{}));
    void (*none)() = nullptr;
    EXPECT_FALSE(Callback<void()>(none));
    EXPECT_FALSE(Callback<void()>(nullptr));
    EXPECT_TRUE(Callback<void()>(std::function<void()>([] {})));
}

// A callable that lets go of the last handle to what owns the callback, as a tween's completion
// holding its own tween does: the callback is already empty when that owner looks at it.
TEST(Callback, ResetIsCompleteBeforeTheCallableIsDestroyed) {
    struct Owner {
        Callback<void()> fn;
        bool emptyWhenDropped = false;
    };
    auto owner = std::make_shared<Owner>();
    struct Probe {
        Owner* owner;
        ~Probe() {
            if (owner)
                owner->emptyWhenDropped = !owner->fn;
        }
        Probe(Owner* o) : owner(o) {}
        Probe(Probe&& other) noexcept : owner(std::exchange(other.owner, nullptr)) {}
        void operator()() const {}
    };
    owner->fn = Probe(owner.get());
    owner->fn = nullptr;
    EXPECT_TRUE(owner->emptyWhenDropped);
}

} // namespace
