// Sums of block heights: "y of block n" and "block at y" against a plain running sum.
#include "richtext/lazytextlayout.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Reference answer: returns the first block whose running bottom is above y. Negative y gives 0
// and y at or past the total gives the last block. Zero-height blocks are never returned
// mid-range: with heights {10, 0, 5} and y = 10, the sums are 10, 10, 15, so block 2.
int blockAtByScan(const std::vector<double> &heights, double y)
{
    double top = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        top += heights[i];
        if (y < top)
            return int(i);
    }
    return int(heights.size()) - 1;
}

} // namespace

TEST(HeightIndex, AgreesWithRunningSumsThroughChanges)
{
    for (const int count : {1, 2, 7, 64, 1000}) {
        // Seeded by the count, so each size replays the same heights and changes.
        std::mt19937 random{static_cast<unsigned>(count)};
        std::uniform_int_distribution<int> height(0, 40); // zero heights too (empty lines)
        std::vector<double> heights(static_cast<size_t>(count));
        for (double &h : heights)
            h = height(random);
        HeightIndex index;
        index.assign(heights);
        std::uniform_int_distribution<int> pick(0, count - 1);
        for (int step = 0; step < 300; ++step) {
            const int n = pick(random);
            heights[size_t(n)] = height(random);
            index.setHeight(n, heights[size_t(n)]);
            double top = 0;
            // About fifty evenly spaced blocks are checked, so a large count does not make each
            // step quadratic.
            for (int i = 0; i <= count; i += std::max(1, count / 50)) {
                top = 0;
                for (int j = 0; j < i; ++j)
                    top += heights[size_t(j)];
                ASSERT_DOUBLE_EQ(index.top(i), top) << count << " blocks, step " << step << ", block " << i;
            }
            const double total = index.total();
            for (const double y : {-5.0, 0.0, total / 3, total / 2 + 0.5, total - 1, total, total + 20}) {
                ASSERT_EQ(index.blockAt(y), blockAtByScan(heights, y)) << count << " blocks, y " << y;
                const int b = index.blockAt(y);
                // Only for y inside the document; outside it the block is checked against the scan
                // alone.
                if (y >= 0 && y < total) // the block found holds y
                    ASSERT_TRUE(index.top(b) <= y && y < index.top(b) + index.height(b));
            }
        }
    }
}

TEST(HeightIndex, EmptyIndexHasNoBlocks)
{
    // With no blocks there is nothing to find, so blockAt returns -1 instead of the last block,
    // and the total is 0.
    HeightIndex index;
    index.assign({});
    EXPECT_EQ(index.blockAt(10), -1);
    EXPECT_EQ(index.total(), 0);
}
