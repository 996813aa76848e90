/*
 * Exercises an allocator that hands out raw blocks by size and takes them back with the same size.
 * The tests hold many blocks at once, fill them with known bytes and compare their address ranges,
 * on one thread and then on four. The caller has to remember each block's size, since Free is told
 * it, so blocks travel through the tests as pairs of address and size.
 */
#include "engine/core/ObjectArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using engine::ObjectArena;

namespace {

// Blocks live at once must never share a byte, whatever mix of sizes they were asked in.
void ExpectApart(std::vector<std::pair<char*, std::size_t>> blocks) {
    // Pairs sort by address first, so checking each block against its neighbour alone is enough to
    // prove that no two overlap.
    std::sort(blocks.begin(), blocks.end());
    for (std::size_t i = 1; i < blocks.size(); ++i)
        ASSERT_LE(blocks[i - 1].first + blocks[i - 1].second, blocks[i].first) << "block " << i;
}

} // namespace

// The sizes fall on both sides of 16 and of 1024, where rounding or a change of source would show.
// All 500 blocks stay live until the end, so none can be a reused one.
TEST(ObjectArenaTest, BlocksAreAlignedApartAndWholeForEverySize) {
    std::vector<std::pair<char*, std::size_t>> live;
    for (std::size_t bytes : {1u, 8u, 15u, 16u, 17u, 424u, 1000u, 1024u, 1025u, 5000u}) {
        for (int copy = 0; copy < 50; ++copy) {
            auto* block = static_cast<char*>(ObjectArena::Allocate(bytes));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << bytes << " bytes";
            std::memset(block, copy, bytes); // the whole block is the caller's
            live.emplace_back(block, bytes);
        }
    }
    ExpectApart(live);
    for (auto& [block, bytes] : live)
        ObjectArena::Free(block, bytes);
    ObjectArena::Free(nullptr, 16); // as delete of a null pointer
}

TEST(ObjectArenaTest, AFreedBlockServesTheNextObjectOfItsSize) {
    if (!ObjectArena::enabled())
        GTEST_SKIP() << "the address checker's build gives every object a block of its own";
    const long long before = ObjectArena::blocksTaken();
    void* first = ObjectArena::Allocate(424);
    ObjectArena::Free(first, 424);
    void* other = ObjectArena::Allocate(96); // another size keeps its own list
    EXPECT_NE(other, first);
    EXPECT_EQ(ObjectArena::Allocate(424), first);
    // Three calls are counted: 424, 96 and 424 again, the last served by the block freed before.
    EXPECT_EQ(ObjectArena::blocksTaken() - before, 3)
        << "a reused block is still a block handed out";
    void* big = ObjectArena::Allocate(2048);
    EXPECT_EQ(ObjectArena::blocksTaken() - before, 3) << "big blocks are the heap's, counted there";
    ObjectArena::Free(big, 2048);
    ObjectArena::Free(first, 424);
    ObjectArena::Free(other, 96);
}

TEST(ObjectArenaTest, ThreadsTakingAndGivingBlocksAtOnceNeverShareOne) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    // Sized before the threads start, so the outer vector never moves, and each thread appends to
    // its own entry without a lock.
    std::vector<std::vector<std::pair<char*, std::size_t>>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &kept] {
            for (int i = 0; i < kRounds; ++i) {
                // Sizes run from 16 to 328 in steps of 8; round 1 of thread 2 asks for 16 + 9 * 8
                // = 88.
                const std::size_t bytes = 16 + static_cast<std::size_t>((i * 7 + t) % 40) * 8;
                auto* block = static_cast<char*>(ObjectArena::Allocate(bytes));
                std::memset(block, t, bytes);
                // Every third block goes straight back, so blocks are recycled while other threads
                // are taking theirs.
                if (i % 3 == 0)
                    ObjectArena::Free(block, bytes);
                else
                    kept[t].emplace_back(block, bytes);
            }
        });
    for (auto& thread : threads)
        thread.join();
    std::vector<std::pair<char*, std::size_t>> all;
    for (int t = 0; t < kThreads; ++t)
        for (auto& [block, bytes] : kept[t]) {
            // Read only after all threads have ended, so a late write by another thread would show
            // too.
            for (std::size_t i = 0; i < bytes; ++i)
                ASSERT_EQ(block[i], static_cast<char>(t)) << "a block written by two threads";
            all.emplace_back(block, bytes);
        }
    ExpectApart(all);
    for (auto& [block, bytes] : all)
        ObjectArena::Free(block, bytes);
}

TEST(ObjectArenaTest, AListKeepsItsItemsAsItGrowsPastTheArenaIntoTheHeap) {
    // 200 pointers outgrow the arena's largest block: the list's storage moves to the heap on
    // the way, and every item must come along, in order, through each move and each erase.
    engine::ArenaVector<std::unique_ptr<int>> list;
    for (int i = 0; i < 200; ++i)
        list.push_back(std::make_unique<int>(i));
    // Drops items 10 to 189, so index 10 now holds 190, hence the 180 added below.
    list.erase(list.begin() + 10, list.begin() + 190);
    list.shrink_to_fit(); // and back into the arena
    ASSERT_EQ(list.size(), 20u);
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(*list[i], i < 10 ? static_cast<int>(i) : static_cast<int>(i) + 180);
}
