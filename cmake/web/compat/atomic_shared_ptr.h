// std::atomic<std::shared_ptr<T>> (C++20, <memory>), where the standard library lacks it: the
// browser toolchain's libc++ does, though it has the older free functions on a shared_ptr
// (std::atomic_load, std::atomic_compare_exchange_strong, ...), which guard the pointer with a
// lock of their own. The class here is made of those, with the members the game uses.
#pragma once

#include <atomic>
#include <memory>

#if !defined(__cpp_lib_atomic_shared_ptr)
#include <utility>

namespace std {
// The free functions are deprecated in C++20 in favour of this very class.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
template <class T>
class atomic<shared_ptr<T>> {
public:
    using value_type = shared_ptr<T>;
    static constexpr bool is_always_lock_free = false;

    constexpr atomic() noexcept = default;
    atomic(shared_ptr<T> desired) noexcept : pointer_(std::move(desired)) {}
    atomic(const atomic&) = delete;
    atomic& operator=(const atomic&) = delete;

    bool is_lock_free() const noexcept { return false; }

    shared_ptr<T> load(memory_order order = memory_order_seq_cst) const noexcept {
        return atomic_load_explicit(&pointer_, order);
    }
    operator shared_ptr<T>() const noexcept { return load(); }

    void store(shared_ptr<T> desired, memory_order order = memory_order_seq_cst) noexcept {
        atomic_store_explicit(&pointer_, std::move(desired), order);
    }
    void operator=(shared_ptr<T> desired) noexcept { store(std::move(desired)); }

    shared_ptr<T> exchange(shared_ptr<T> desired, memory_order order = memory_order_seq_cst) noexcept {
        return atomic_exchange_explicit(&pointer_, std::move(desired), order);
    }

    /// Swaps in desired when the pointer still owns what expected does; else expected gets it.
    bool compare_exchange_strong(shared_ptr<T>& expected, shared_ptr<T> desired,
                                 memory_order order = memory_order_seq_cst) noexcept {
        return atomic_compare_exchange_strong_explicit(&pointer_, &expected, std::move(desired), order,
                                                       order);
    }
    bool compare_exchange_strong(shared_ptr<T>& expected, shared_ptr<T> desired, memory_order success,
                                 memory_order failure) noexcept {
        return atomic_compare_exchange_strong_explicit(&pointer_, &expected, std::move(desired), success,
                                                       failure);
    }
    // The lock makes a weak exchange a strong one: it never fails spuriously.
    bool compare_exchange_weak(shared_ptr<T>& expected, shared_ptr<T> desired,
                               memory_order order = memory_order_seq_cst) noexcept {
        return compare_exchange_strong(expected, std::move(desired), order);
    }
    bool compare_exchange_weak(shared_ptr<T>& expected, shared_ptr<T> desired, memory_order success,
                               memory_order failure) noexcept {
        return compare_exchange_strong(expected, std::move(desired), success, failure);
    }

private:
    shared_ptr<T> pointer_;
};
#pragma clang diagnostic pop
}  // namespace std
#endif
