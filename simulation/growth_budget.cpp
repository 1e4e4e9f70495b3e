/*
 * Shares one allowance of laid values among several trees, holding back a floor for those still to
 * come.
 */
#include "simulation/growth_budget.h"

#include <algorithm>

int64_t GenerationBudget(int32_t maxLength)
{
    // Length 0 fails at the first branching; it still lays its first value.
    const int64_t length = std::max<int64_t>(maxLength < 0 ? -int64_t{maxLength} : int64_t{maxLength}, 1);
    return std::min(kGenerationValues, kGenerationValuesPerLength * length);
}

GrowthBudget::GrowthBudget(int32_t trees, int64_t values) : left_(values), treesLeft_(trees)
{
}

int64_t GrowthBudget::NextTreeLimit() const
{
    // The tree about to grow is not counted: with 3 left, two floors are kept.
    const int64_t keptBack = std::max<int64_t>(treesLeft_ - 1, 0) * kTreeFloor;
    return std::min(left_, std::max(left_ - keptBack, kTreeFloor));
}

void GrowthBudget::Spend(int64_t laid)
{
    left_ -= laid;
    --treesLeft_;
}
