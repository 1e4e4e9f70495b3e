#pragma once
// Fresh zero pages for many grids in one anonymous mapping, given back to the system whole
// when the last grid carved from it goes. As heap blocks, the small grids of a dance would
// be freed below whatever was allocated after them (the next dance, built while the old
// one lives): the allocator keeps such addresses, which count against an address-space
// limit, so that a dance which fitted a moment before would no longer fit.

#include <cstddef>
#include <cstdint>
#include <memory>

class GridPages {
public:
    // The heap's alignment, so that grids take no more room than heap blocks did.
    static constexpr uint64_t kAlignment = 16;

    GridPages() = default;
    // Room for `bytes` (each grid's share rounded up to kAlignment); no mapping at all for 0.
    // Raises std::bad_alloc.
    explicit GridPages(uint64_t bytes);
    // One hand-out of the room: a copy would hand the same bytes out again.
    GridPages(const GridPages&) = delete;
    GridPages& operator=(const GridPages&) = delete;
    GridPages(GridPages&&) = default;
    GridPages& operator=(GridPages&&) = default;
    // The next `bytes` of the mapping, zeroed; the grid keeps the mapping alive. Raises
    // std::bad_alloc where less is left.
    std::shared_ptr<float[]> Take(uint64_t bytes);

    // The room `count` grids of `bytes` each need, and what their mapping takes from the
    // system: whole pages.
    static uint64_t RoomFor(uint64_t count, uint64_t bytes);
    static uint64_t BytesFor(uint64_t count, uint64_t bytes);

private:
    std::shared_ptr<std::byte[]> pages_;
    uint64_t size_ = 0;
    uint64_t taken_ = 0;
};
