#include "platform/DistinctTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using tabulix::platform::DistinctTexts;

// Short texts are hashed and compared through overlapping loads: every byte of every length
// must still count, the empty text and bytes of any value included.
TEST(DistinctTexts, EveryByteOfEveryLengthTellsTextsApart) {
    std::vector<std::string> texts{""};
    for (size_t size = 1; size <= 20; ++size) {
        const std::string base(size, 'a');
        texts.push_back(base);
        for (size_t at = 0; at < size; ++at) {
            for (const char other : {'b', '\0', '\xFF'}) {
                std::string changed = base;
                changed[at] = other;
                texts.push_back(changed);
            }
        }
    }
    DistinctTexts distinct;
    for (const std::string& text : texts)
        distinct.internView(text);
    ASSERT_EQ(distinct.size(), texts.size());
    // Found again, each under its own number, asked for in another order.
    for (size_t i = texts.size(); i-- > 0;) {
        const std::string copy = texts[i];
        EXPECT_EQ(distinct.internView(copy), i) << i;
        EXPECT_EQ(distinct.text(std::uint32_t(i)), texts[i]);
    }
    EXPECT_EQ(distinct.size(), texts.size());
}
