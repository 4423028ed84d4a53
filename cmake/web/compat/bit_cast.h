// std::bit_cast (C++20, <bit>), where the standard library lacks it: the browser toolchain's
// libc++ does, though its compiler has the builtin the standard one is made of.
#pragma once

#include <bit>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {
/// The bits of from read as a To of the same size; constexpr, as the standard one.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
