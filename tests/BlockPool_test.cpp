#include "engine/DataTable.h"
#include "platform/BlockPool.h"
#include "platform/BlockVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

using tabulix::DataTable;
using tabulix::platform::BlockPool;
using tabulix::platform::BlockVector;

// Blocks of any size are whole, apart and aligned; a block given back serves the next one
// of its size; a block too large to share a region gets its own, unmapped when given back;
// release gives everything back.
TEST(BlockPool, BlocksAreApartReusedBySizeAndGivenBackToTheSystem) {
    BlockPool pool;
    std::set<char*> taken;
    for (const size_t bytes : {size_t(1), size_t(100), size_t(64) << 10, size_t(4) << 20}) {
        SCOPED_TRACE(bytes);
        for (int i = 0; i < 5; ++i) { // 5 x 4 MiB: past the first region
            char* block = pool.take(bytes);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
            std::memset(block, 'x', bytes); // every byte is the caller's
            EXPECT_TRUE(taken.insert(block).second);
        }
    }
    char* again = *taken.begin();
    std::memset(again, 'y', 1);
    pool.give(again, 1);
    EXPECT_EQ(pool.take(10), again) << "a block of the same rounded size comes back";
    EXPECT_NE(pool.take(100), again);

    const size_t shared = pool.bytesMapped();
    const size_t large = BlockPool::kRegionBytes + 1;
    char* own = pool.take(large);
    own[0] = own[large - 1] = 'z';
    EXPECT_GE(pool.bytesMapped(), shared + large);
    pool.give(own, large);
    EXPECT_EQ(pool.bytesMapped(), shared);

    pool.release();
    EXPECT_EQ(pool.bytesMapped(), 0u);
    char* fresh = pool.take(8); // the pool can be used again
    fresh[7] = 'a';
}

TEST(BlockPool, BlockVectorsGiveTheirBlocksBackForTheNextOne) {
    BlockPool pool;
    constexpr size_t kItems = BlockVector<std::uint32_t>::kPerBlock * 3 + 7;
    {
        BlockVector<std::uint32_t> first(pool);
        for (size_t i = 0; i < kItems; ++i)
            first.push_back(std::uint32_t(i * 3));
        ASSERT_EQ(first.size(), kItems);
        for (size_t i = 0; i < kItems; ++i)
            ASSERT_EQ(first[i], i * 3);
        BlockVector<std::uint32_t> moved(std::move(first));
        EXPECT_EQ(first.size(), 0u);
        EXPECT_EQ(moved[kItems - 1], (kItems - 1) * 3);
    }
    const size_t mapped = pool.bytesMapped();
    BlockVector<std::uint32_t> second(pool);
    for (size_t i = 0; i < kItems; ++i)
        second.push_back(std::uint32_t(i));
    EXPECT_EQ(pool.bytesMapped(), mapped) << "the first vector's blocks were reused";
    EXPECT_EQ(second[kItems - 1], kItems - 1);
}

// A row larger than a region is kept whole; a closed table holds no memory, and opens again.
TEST(BlockPool, TablesKeepRowsOfAnySizeAndGiveTheirMemoryBackWhenClosed) {
    DataTable table;
    table.open({QStringLiteral("A"), QStringLiteral("B")});
    const std::string huge(BlockPool::kRegionBytes + 5, 'h');
    for (int i = 0; i < 1000; ++i)
        table.appendRow({std::to_string(i), i == 500 ? std::string_view(huge) : "b"});
    EXPECT_EQ(table.value(500, 1), huge);
    EXPECT_EQ(table.value(999, 0), "999");
    EXPECT_GT(table.memoryMapped(), huge.size());

    table.close();
    EXPECT_EQ(table.memoryMapped(), 0u);
    table.open({QStringLiteral("C")});
    table.appendRow({"otra vez"});
    EXPECT_EQ(table.value(0, 0), "otra vez");
}
