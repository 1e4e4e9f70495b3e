#include "simulation/fading.h"

#include <cmath>
#include <vector>

#include "platform/errors.h"
#include "platform/row_pool.h"

namespace {

// The first cell whose quotient overflows, in the order worm, row, column.
struct Overflow {
    int32_t worm;
    int64_t index;
    bool operator<(const Overflow& b) const { return worm != b.worm ? worm < b.worm : index < b.index; }
};

// Fades the worms in one thread, in order, stopping at the first overflow.
void FadeInOrder(cWorm* worms, int32_t nWorms, float f, const CellBox& rows, bool mayOverflow)
{
    for (int32_t k = 0; k < nWorms; ++k) {
        CellGrid& cells = worms[k].cells;
        if (!mayOverflow)
            cells.DivideRows(f, rows.rowBegin, rows.rowEnd);
        else if (cells.DivideRowsUntilOverflow(f, rows.rowBegin, rows.rowEnd) < cells.Count())
            throw FloatOverflow();
    }
}

} // namespace

bool FadeMayOverflow(const cWorm* worms, int32_t nWorms, float f)
{
    // Only a factor of magnitude below 1 can overflow a cell, and only once the cells
    // have grown near the single range's end.
    if (!(std::fabs(f) < 1.0f))
        return false;
    for (int32_t k = 0; k < nWorms; ++k) {
        if (worms[k].cells.MayOverflowDividingBy(f))
            return true;
    }
    return false;
}

void FadeWorms(cWorm* worms, int32_t nWorms, float f, RowPool& pool)
{
    const bool mayOverflow = FadeMayOverflow(worms, nWorms, f);
    CellBox rows;
    int64_t work = 0;
    for (int32_t k = 0; k < nWorms; ++k) {
        CellGrid& cells = worms[k].cells;
        cells.AllowDivisionBy(f);
        rows = rows.Union(cells.Region());
        work += cells.Region().Count();
    }
    if (rows.Empty())
        return;
    const int parts = pool.PartsFor(work, rows.Rows());
    if (parts == 1) {
        FadeInOrder(worms, nWorms, f, rows, mayOverflow);
        return;
    }
    const auto partRows = [&](int part) { return SplitRows(rows.rowBegin, rows.rowEnd, part, parts); };
    if (!mayOverflow) {
        pool.Run(parts, [&](int part) {
            const RowRange r = partRows(part);
            for (int32_t k = 0; k < nWorms; ++k)
                worms[k].cells.DivideRows(f, r.begin, r.end);
        });
        return;
    }

    // A factor that can overflow a cell: first every part finds the first overflow among
    // its rows, then the parts fade what comes before the first of them all.
    std::vector<Overflow> firsts(static_cast<std::size_t>(parts), Overflow{nWorms, 0});
    pool.Run(parts, [&](int part) {
        const RowRange r = partRows(part);
        for (int32_t k = 0; k < nWorms; ++k) {
            const int64_t at = worms[k].cells.FirstOverflow(f, r.begin, r.end);
            if (at < worms[k].cells.Count()) {
                firsts[static_cast<std::size_t>(part)] = {k, at};
                return;
            }
        }
    });
    Overflow first{nWorms, 0};
    for (const Overflow& o : firsts)
        first = o < first ? o : first;
    pool.Run(parts, [&](int part) {
        const RowRange r = partRows(part);
        for (int32_t k = 0; k < first.worm; ++k)
            worms[k].cells.DivideRows(f, r.begin, r.end);
        if (first.worm < nWorms)
            worms[first.worm].cells.DivideRowsBefore(f, r.begin, r.end, first.index);
    });
    if (first.worm < nWorms)
        throw FloatOverflow();
}
