/*
 * Starts a thread through StartThreadAwayFromCaller and compares the processors it may run on with
 * those of the process: one fewer, or the same one when there is just one.
 */
#include "engine/platform/ThreadPlacement.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

TEST(ThreadPlacementTest, TheThreadRunsEverywhereTheProcessMayButWhereItsMakerWas) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int processors = CPU_COUNT(&allowed);

    bool ran = false;
    cpu_set_t placed;
    CPU_ZERO(&placed);
    std::thread thread = engine::StartThreadAwayFromCaller([&] {
        pthread_getaffinity_np(pthread_self(), sizeof placed, &placed);
        ran = true;
    });
    // The join must come before ran and placed are read, as the thread writes both without a lock.
    thread.join();
    ASSERT_TRUE(ran);
    if (processors == 1) {
        EXPECT_TRUE(CPU_EQUAL(&placed, &allowed)) << "with one processor it runs on that one";
        return;
    }
    // One processor left out (the one its maker was on), and none the process may not use.
    EXPECT_EQ(CPU_COUNT(&placed), processors - 1);
    cpu_set_t inside;
    CPU_AND(&inside, &placed, &allowed);
    EXPECT_TRUE(CPU_EQUAL(&inside, &placed));
}
