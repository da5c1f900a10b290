#include "engine/EvidenceShare.h"

#include <gtest/gtest.h>

#include <vector>

using tabulix::EvidenceShare;

// A field moves to the storing thread after it has waited at two hand-overs in a row,
// one at a time from the last field back; a busy hand-over starts the count again.
TEST(EvidenceShare, FieldsMoveOneByOneWhileTheStoringThreadWaits) {
    EvidenceShare share(3);
    const struct {
        bool waited;
        bool moved;
        std::uint64_t storing;
    } steps[] = {
        {true, false, 0},     {false, false, 0},    {true, false, 0},
        {true, true, 0b100},  {true, false, 0b100}, {true, true, 0b110},
        {true, false, 0b110}, {true, true, 0b111},  {true, false, 0b111}, // all moved
        {true, false, 0b111},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(share.noteHandOver(steps[i].waited), steps[i].moved);
        EXPECT_EQ(share.storingFields(), steps[i].storing);
        for (size_t field = 0; field < 3; ++field)
            EXPECT_EQ(share.readingCounts(field), ((steps[i].storing >> field) & 1) == 0);
    }
}

// Fields past a tag's 64 bits stay with the reading thread.
TEST(EvidenceShare, FieldsPastSixtyFourStayWithTheReadingThread) {
    EvidenceShare share(70);
    for (int i = 0; i < 200; ++i)
        share.noteHandOver(true);
    EXPECT_EQ(share.storingFields(), ~std::uint64_t(0));
    EXPECT_FALSE(share.readingCounts(63));
    EXPECT_TRUE(share.readingCounts(64));
    EXPECT_TRUE(share.readingCounts(69));
}

// Fields given at first stay there; the others move past them, and not at all when the
// share does not adapt.
TEST(EvidenceShare, FieldsGivenAtFirstStayAndTheOthersMovePastThem) {
    EvidenceShare given(3, {0b100});
    EXPECT_EQ(given.storingFields(), 0b100u);
    given.noteHandOver(true);
    EXPECT_TRUE(given.noteHandOver(true));
    EXPECT_EQ(given.storingFields(), 0b110u) << "field 2 was there already";

    EvidenceShare fixed(3, {0b1001, false}); // bits past the fields are dropped
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(fixed.noteHandOver(true));
    EXPECT_EQ(fixed.storingFields(), 0b001u);
}
