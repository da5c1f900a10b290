#include "engine/RowHandOffThread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tabulix::RowHandOffThread;

// Rows reach the sink whole and in order, with their quoted flags and the tag set when
// they were added, whatever their size: missing values empty, values past the columns
// left out, and rows that outgrow a batch (the buffer grows with earlier rows in it).
TEST(RowHandOffThread, RowsOfAnySizeReachTheSinkWholeAndInOrder) {
    constexpr size_t kColumns = 3;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<std::uint8_t>> quoted;
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::string> row{std::to_string(i), std::string(size_t(i % 23), 'x'),
                                     i % 7 == 0 ? std::string() : "v" + std::to_string(i * 31)};
        if (i % 5000 == 17)
            row[1] = std::string(300000 + size_t(i), 'L'); // more than a batch in one value
        if (i % 11 == 0)
            row.pop_back(); // short row: the last value is empty
        if (i % 13 == 0)
            row.push_back("de más"); // past the columns: left out
        rows.push_back(row);
        quoted.push_back({std::uint8_t(i % 2), 0, std::uint8_t(i % 3 == 0)});
    }

    std::vector<std::vector<std::string>> received;
    std::vector<std::vector<std::uint8_t>> receivedQuoted;
    std::vector<std::uint64_t> receivedTags;
    RowHandOffThread handOff(kColumns,
                             [&](const std::vector<std::string_view>& row,
                                 const std::vector<std::uint8_t>& flags, std::uint64_t tag) {
                                 received.emplace_back(row.begin(), row.end());
                                 receivedQuoted.push_back(flags);
                                 receivedTags.push_back(tag);
                             });
    // A new tag mid-run and right after a hand-over alike.
    const auto tagOf = [](size_t row) {
        return std::uint64_t(row < 7000 ? 0 : row < 15000 ? 5 : 9);
    };
    std::vector<std::string_view> views;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == 7000 || i == 15000)
            handOff.setTag(tagOf(i));
        views.assign(rows[i].begin(), rows[i].end());
        handOff.add(views, quoted[i]);
    }
    handOff.finish();

    ASSERT_EQ(received.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> want = rows[i];
        want.resize(kColumns);
        ASSERT_EQ(received[i], want) << "row " << i;
        ASSERT_EQ(receivedQuoted[i], quoted[i]) << "row " << i;
        ASSERT_EQ(receivedTags[i], tagOf(i)) << "row " << i;
    }
}
