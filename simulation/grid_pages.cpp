/*
 * Maps anonymous pages once and deals them out front to back in aligned shares. Every share
 * co-owns the mapping, so it is unmapped only after the last owner goes. RoomFor gives the size to
 * map for count equal shares.
 */
#include "simulation/grid_pages.h"

#include <new>

#include <sys/mman.h>

#include "platform/memory_limits.h"

namespace {

uint64_t Aligned(uint64_t bytes)
{
    return (bytes + GridPages::kAlignment - 1) / GridPages::kAlignment * GridPages::kAlignment;
}

} // namespace

GridPages::GridPages(uint64_t bytes) : size_(Aligned(bytes))
{
    if (size_ == 0)
        return;
    void* const pages = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    // The deleter keeps its own copy of the size, as shares may outlive this object.
    const uint64_t size = size_;
    pages_ = std::shared_ptr<std::byte[]>(static_cast<std::byte*>(pages),
                                          [size](std::byte* p) { munmap(p, size); });
}

std::shared_ptr<float[]> GridPages::Take(uint64_t bytes)
{
    const uint64_t share = Aligned(bytes);
    // Compared by subtraction, since taken_ + share could wrap.
    if (share > size_ - taken_)
        throw std::bad_alloc();
    // Fresh anonymous pages hold zeros, and all bits zero is +0.0.
    float* const cells = reinterpret_cast<float*>(pages_.get() + taken_);
    taken_ += share;
    return std::shared_ptr<float[]>(pages_, cells);
}

uint64_t GridPages::RoomFor(uint64_t count, uint64_t bytes)
{
    return count * Aligned(bytes);
}

uint64_t GridPages::BytesFor(uint64_t count, uint64_t bytes)
{
    return PageBytes(RoomFor(count, bytes));
}
