// The mix page's tables: the edits' ring, and each control id found in its
// row.
#include "pages/input/MixRows.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(MixRows, TheEditRingVisitsEveryRowInSourceOrder) {
    // The 18 edit ids in source order; the modulo wraps the ends. At i = 17, Next gives ring[0],
    // 2818. At i = 0, Previous gives ring[(0 + 17) % 18], 2981.
    const int ring[kMixRowCount] = {2818, 2820, 2822, 2824, 2826, 2828, 2830, 2832, 2834,
                                    2836, 2860, 2864, 2868, 2872, 2876, 2880, 2979, 2981};
    for (int i = 0; i < kMixRowCount; ++i) {
        EXPECT_EQ(NextMixEdit(ring[i]), ring[(i + 1) % kMixRowCount]) << i;
        EXPECT_EQ(PreviousMixEdit(ring[i]), ring[(i + kMixRowCount - 1) % kMixRowCount]) << i;
    }
    // An id outside the ring, or 0, gives 0 rather than a neighbour.
    EXPECT_EQ(NextMixEdit(2838), 0); // a spin
    EXPECT_EQ(PreviousMixEdit(0), 0);
}

TEST(MixRows, EveryControlIdNamesOneRowAndPart) {
    std::set<int> ids;
    for (const MixRowLayout& r : MixRows()) {
        SCOPED_TRACE(r.source);
        for (const auto& [id, part] : MixRowParts(r)) {
            // An id of 0 marks a part the row lacks.
            if (!id) continue;
            EXPECT_TRUE(ids.insert(id).second) << id;
            EXPECT_EQ(FindMixControl(id).source, r.source) << id;
            EXPECT_EQ(FindMixControl(id).part, part) << id;
        }
    }
    // Sixteen rows with nine ids and two with seven: 158 distinct ids.
    EXPECT_EQ(ids.size(), 16u * 9 + 2u * 7);
    // Spare buttons resolve to no part.
    for (int spare : MixSpareButtons())
        EXPECT_EQ(FindMixControl(spare).part, MixPart::None);
}

} // namespace
