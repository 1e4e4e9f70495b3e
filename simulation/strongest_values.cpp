/*
 * Gathers the largest value of each cell over many worms' grids into one box that covers their
 * regions. Begin empties the box, and Take widens it over every worm before a row is written,
 * because widening can replace the storage that the parts then fill side by side.
 */
#include "simulation/strongest_values.h"

#include <algorithm>

#include "platform/row_pool.h"
#include "platform/simd.h"

// On a tie or a NaN in `row` the value already held stays.
WD_HOT_LOOP void TakeStronger(float* strongest, const float* row, int32_t n)
{
    for (int32_t c = 0; c < n; ++c)
        strongest[c] = row[c] > strongest[c] ? row[c] : strongest[c];
}

void StrongestValues::Begin()
{
    // The old values stay in values_ until the next Widen overwrites them with zeros.
    box_ = {};
    gathered_ = false;
}

void StrongestValues::Widen(const CellBox& box)
{
    const CellBox wider = box_.Union(box);
    if (wider == box_)
        return;
    const auto size = static_cast<std::size_t>(wider.Count());
    if (box_.Empty()) {
        // Room kept from earlier generations is used again.
        values_.assign(size, 0.0f);
    } else {
        // New cells start at 0, so negative values never show.
        std::vector<float> values(size, 0.0f);
        // With old columns from 3 and a wider box from row 0, columns 1 to 9, cell (2, 3) lands at
        // 2 * 8 + 2 = 18.
        for (int32_t r = box_.rowBegin; r < box_.rowEnd; ++r)
            std::copy_n(Row(r), box_.Cols(),
                        values.data() + int64_t{r - wider.rowBegin} * wider.Cols() + (box_.colBegin - wider.colBegin));
        values_ = std::move(values);
    }
    // Set last, since the copy needs the old bounds.
    box_ = wider;
}

void StrongestValues::Take(const cWorm* worms, int32_t count, RowPool& pool)
{
    gathered_ = false;
    int64_t work = 0;
    for (int32_t k = 0; k < count; ++k) {
        Widen(worms[k].cells.Region());
        work += worms[k].cells.Region().Count();
    }
    if (box_.Empty())
        return;
    // Each part takes every worm's cells in rows of its own, one worm after another, so
    // that it reads each worm's memory in order.
    const int parts = pool.PartsFor(work, box_.Rows());
    const auto takeRows = [&](int part) {
        const RowRange rows = SplitRows(box_.rowBegin, box_.rowEnd, part, parts);
        for (int32_t k = 0; k < count; ++k) {
            const CellGrid& cells = worms[k].cells;
            const CellBox region = cells.Region().Intersect({rows.begin, rows.end, box_.colBegin, box_.colEnd});
            for (int32_t r = region.rowBegin; r < region.rowEnd; ++r)
                TakeStronger(RowToWrite(r) + (region.colBegin - box_.colBegin),
                             cells.Row(r) + region.colBegin, region.Cols());
        }
    };
    if (parts > 1)
        pool.Run(parts, takeRows);
    else
        takeRows(0);
}
