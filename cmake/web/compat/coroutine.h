// C++20 coroutines' library half, <coroutine>, where the standard library lacks it: the browser
// toolchain's libc++ has only <experimental/coroutine>, which its compiler still takes but warns
// about at every coroutine. The few classes the compiler and a routine need are made here of the
// compiler's own builtins, in std where the compiler looks for them, so a routine reads the same
// in every build.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

namespace std {
/// The promise type of a coroutine returning R: R::promise_type.
template <class R, class... Args>
struct coroutine_traits {};
template <class R, class... Args>
requires requires {
    typename R::promise_type;
}
struct coroutine_traits<R, Args...> {
    using promise_type = typename R::promise_type;
};

template <class Promise = void>
struct coroutine_handle;

/// A suspended coroutine of any promise type, by its frame's address.
template <>
struct coroutine_handle<void> {
    constexpr coroutine_handle() noexcept = default;
    constexpr coroutine_handle(nullptr_t) noexcept {}
    coroutine_handle& operator=(nullptr_t) noexcept {
        frame_ = nullptr;
        return *this;
    }

    constexpr void* address() const noexcept { return frame_; }
    static constexpr coroutine_handle from_address(void* frame) noexcept {
        coroutine_handle handle;
        handle.frame_ = frame;
        return handle;
    }

    constexpr explicit operator bool() const noexcept { return frame_ != nullptr; }
    /// Whether it is suspended at its final suspend point.
    bool done() const { return __builtin_coro_done(frame_); }
    void operator()() const { resume(); }
    void resume() const { __builtin_coro_resume(frame_); }
    void destroy() const { __builtin_coro_destroy(frame_); }

private:
    void* frame_ = nullptr;
};

constexpr bool operator==(coroutine_handle<> a, coroutine_handle<> b) noexcept {
    return a.address() == b.address();
}
constexpr strong_ordering operator<=>(coroutine_handle<> a, coroutine_handle<> b) noexcept {
    return a.address() <=> b.address();
}

/// A suspended coroutine with its promise.
template <class Promise>
struct coroutine_handle {
    constexpr coroutine_handle() noexcept = default;
    constexpr coroutine_handle(nullptr_t) noexcept {}
    coroutine_handle& operator=(nullptr_t) noexcept {
        frame_ = nullptr;
        return *this;
    }

    static coroutine_handle from_promise(Promise& promise) {
        return from_address(
            __builtin_coro_promise(std::addressof(promise), alignof(Promise), /*from_promise=*/true));
    }
    constexpr void* address() const noexcept { return frame_; }
    static constexpr coroutine_handle from_address(void* frame) noexcept {
        coroutine_handle handle;
        handle.frame_ = frame;
        return handle;
    }
    constexpr operator coroutine_handle<>() const noexcept {
        return coroutine_handle<>::from_address(frame_);
    }

    constexpr explicit operator bool() const noexcept { return frame_ != nullptr; }
    bool done() const { return __builtin_coro_done(frame_); }
    void operator()() const { resume(); }
    void resume() const { __builtin_coro_resume(frame_); }
    void destroy() const { __builtin_coro_destroy(frame_); }

    Promise& promise() const {
        return *static_cast<Promise*>(
            __builtin_coro_promise(frame_, alignof(Promise), /*from_promise=*/false));
    }

private:
    void* frame_ = nullptr;
};

/// The promise of the coroutine that does nothing when resumed or destroyed.
struct noop_coroutine_promise {};

template <>
struct coroutine_handle<noop_coroutine_promise> {
    constexpr operator coroutine_handle<>() const noexcept {
        return coroutine_handle<>::from_address(frame_);
    }
    constexpr explicit operator bool() const noexcept { return true; }
    constexpr bool done() const noexcept { return false; }
    constexpr void operator()() const noexcept {}
    constexpr void resume() const noexcept {}
    constexpr void destroy() const noexcept {}
    noop_coroutine_promise& promise() const noexcept {
        return *static_cast<noop_coroutine_promise*>(
            __builtin_coro_promise(frame_, alignof(noop_coroutine_promise), /*from_promise=*/false));
    }
    constexpr void* address() const noexcept { return frame_; }

private:
    friend coroutine_handle noop_coroutine() noexcept;
    coroutine_handle() noexcept : frame_(__builtin_coro_noop()) {}
    void* frame_;
};
using noop_coroutine_handle = coroutine_handle<noop_coroutine_promise>;
inline noop_coroutine_handle noop_coroutine() noexcept {
    return noop_coroutine_handle();
}

template <class Promise>
struct hash<coroutine_handle<Promise> > {
    size_t operator()(const coroutine_handle<Promise>& handle) const noexcept {
        return hash<void*>()(handle.address());
    }
};

/// The awaitables that always and never suspend.
struct suspend_always {
    constexpr bool await_ready() const noexcept { return false; }
    constexpr void await_suspend(coroutine_handle<>) const noexcept {}
    constexpr void await_resume() const noexcept {}
};
struct suspend_never {
    constexpr bool await_ready() const noexcept { return true; }
    constexpr void await_suspend(coroutine_handle<>) const noexcept {}
    constexpr void await_resume() const noexcept {}
};
}  // namespace std
#endif
