// The rows of a deviation table are the same however many threads compute them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "analysis/stability.hpp"

namespace rivo::analysis {
namespace {

TEST(StabilityWorkers, EveryFigureIsTheSameOnAnyNumberOfThreads) {
    std::mt19937 random(5);
    std::normal_distribution<double> normal;
    std::vector<double> x(5000);
    double level = 0;
    for (double& v : x) v = (level += normal(random)) * 1e-9 + normal(random) * 1e-9;
    std::vector<std::size_t> too_long;
    const std::vector<DeviationRow> one = deviation_rows(x, 6, {}, too_long, 1);
    ASSERT_EQ(one.size(), 11u);  // m = 1 ... 1024
    for (const unsigned workers : {2u, 4u, 16u}) {
        const std::vector<DeviationRow> many = deviation_rows(x, 6, {}, too_long, workers);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(many[i].m, one[i].m);
            EXPECT_EQ(many[i].noise, one[i].noise);
            for (const auto value : {&DeviationRow::adev, &DeviationRow::mdev, &DeviationRow::tdev,
                                     &DeviationRow::hdev, &DeviationRow::totdev}) {
                EXPECT_EQ((many[i].*value).value, (one[i].*value).value);
                EXPECT_EQ((many[i].*value).low, (one[i].*value).low);
                EXPECT_EQ((many[i].*value).dof, (one[i].*value).dof);
            }
            EXPECT_EQ(many[i].mtie_s, one[i].mtie_s);
            EXPECT_EQ(many[i].tie_rms_s, one[i].tie_rms_s);
        }
    }
}

}  // namespace
}  // namespace rivo::analysis
