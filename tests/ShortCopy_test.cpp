#include "platform/ShortCopy.h"

#include <gtest/gtest.h>

#include <string>

using tabulix::platform::CopyShort;

// Every length, around each way of copying: the bytes arrive in order and nothing
// around the destination is touched.
TEST(ShortCopy, EveryLengthCopiesItsBytesAndNoOthers) {
    std::string source(48, '\0');
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = char('A' + i);
    for (size_t size = 0; size <= 40; ++size) {
        SCOPED_TRACE(size);
        std::string target(size + 16, '.');
        CopyShort(target.data() + 8, source.data() + 3, size);
        EXPECT_EQ(target, std::string(8, '.') + source.substr(3, size) + std::string(8, '.'));
    }
}
