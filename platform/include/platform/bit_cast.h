#pragma once
// std::bit_cast (BitCast) where the standard library lacks it (Emscripten's libc++ of Debian 12):
// the compiler's own builtin, which GCC and clang both have and which is constexpr too.

#include <type_traits>

template <class To, class From>
constexpr To BitCast(const From& from) noexcept
{
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                  "BitCast needs trivially copyable types");
    return __builtin_bit_cast(To, from);
}
