/*
 * Plays scripted timelines against app::StoreFlush and checks, call by call, whether it answers
 * that a copy to lasting storage is to start. The events of a case go in order to one fresh
 * StoreFlush, so an answer depends on the steps before it. Once a call has answered true, a copy
 * counts as running until a CopyOk or CopyFailed event ends it. Times are plain seconds handed in
 * with the calls, so the test neither reads a clock nor waits.
 */
#include "app/web/StoreFlush.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::StoreFlush;

// One thing that happens to the page, with the store's count of disk changes and the time, and
// whether a copy to lasting storage is to start then.
struct Event {
    enum Kind { Frame, Hidden, CopyOk, CopyFailed } kind;
    // A running total, not the number of new changes: {F, 2, 0.3} after {Ok, 1, 0.05} means one
    // change is not yet copied.
    std::uint64_t changes;
    double time;
    bool starts;
};

struct FlushCase {
    const char* name;
    std::vector<Event> events;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case, so it
// must stay in the namespace of FlushCase.
void PrintTo(const FlushCase& c, std::ostream* os) {
    *os << c.name;
}

class StoreFlushTest : public ::testing::TestWithParam<FlushCase> {};

TEST_P(StoreFlushTest, CopiesWhenTheStoreChangedAtMostOnceASecondAndAtOnceWhenHidden) {
    StoreFlush flush;
    int step = 0;
    for (const Event& e : GetParam().events) {
        bool started = false;
        switch (e.kind) {
        case Event::Frame:
            started = flush.AfterFrame(e.changes, e.time);
            break;
        case Event::Hidden:
            started = flush.Hidden(e.changes, e.time);
            break;
        // Both endings go through one call. Its answer can be true as well: the end of one copy
        // may start the next at once.
        case Event::CopyOk:
        case Event::CopyFailed:
            started = flush.Finished(e.kind == Event::CopyOk, e.changes, e.time);
            break;
        }
        EXPECT_EQ(started, e.starts) << "step " << step << " at " << e.time << " s";
        ++step;
    }
}

constexpr auto F = Event::Frame;
constexpr auto H = Event::Hidden;
constexpr auto Ok = Event::CopyOk;
constexpr auto Failed = Event::CopyFailed;

// The second is counted from the start of a copy, not its end: begun at 0.0 and done at 0.05, the
// next is refused at 0.99 and allowed at 1.0.
INSTANTIATE_TEST_SUITE_P(
    Page, StoreFlushTest,
    ::testing::Values(
        FlushCase{"the first frame copies what opening the store made",
                  {{F, 0, 0.0, true}, {Ok, 0, 0.1, false}, {F, 0, 0.2, false}}},
        FlushCase{"a change after a quiet while is copied at once",
                  {{F, 0, 0.0, true}, {Ok, 0, 0.1, false}, {F, 0, 5.0, false}, {F, 1, 5.1, true}}},
        FlushCase{"changes within a second of a copy wait for the second to pass",
                  {{F, 1, 0.0, true},
                   {Ok, 1, 0.05, false},
                   {F, 2, 0.3, false},
                   {F, 3, 0.99, false},
                   {F, 3, 1.0, true},
                   {Ok, 3, 1.05, false},
                   {F, 3, 2.5, false}}},
        FlushCase{"copies never overlap, and what changed during one goes with the next",
                  {{F, 1, 0.0, true},
                   {F, 2, 1.5, false}, // the first is still running
                   {Ok, 2, 1.6, false},
                   {F, 2, 1.7, true}}},
        FlushCase{"a hidden page copies at once, however recent the last copy",
                  {{F, 1, 0.0, true}, {Ok, 1, 0.05, false}, {F, 2, 0.1, false}, {H, 2, 0.2, true}}},
        FlushCase{"a page hidden during a copy copies again as soon as it ends",
                  {{F, 1, 0.0, true}, {H, 2, 0.1, false}, {Ok, 2, 0.2, true}}},
        FlushCase{"a page hidden with everything kept copies nothing",
                  {{F, 1, 0.0, true}, {Ok, 1, 0.1, false}, {H, 1, 3.0, false}}},
        FlushCase{"a page hidden during a copy that covers everything copies nothing more",
                  {{F, 1, 0.0, true}, {H, 1, 0.1, false}, {Ok, 1, 0.2, false}}},
        FlushCase{"a failed copy is tried again a second after it began",
                  {{F, 1, 0.0, true},
                   {Failed, 1, 0.1, false},
                   {F, 1, 0.5, false},
                   {F, 1, 1.0, true},
                   {Ok, 1, 1.1, false},
                   {F, 1, 2.5, false}}},
        FlushCase{"a failed copy of a hidden page is tried again at once",
                  {{F, 1, 0.0, true}, {H, 1, 0.1, false}, {Failed, 1, 0.2, true}}}));

} // namespace
