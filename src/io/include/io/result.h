#pragma once

// A value, or why there is none: an error code of the caller's own enum and the errno behind it
// (0 when no system call failed). Text is made from it only at the edges (command line, message
// boxes). The shape of std::expected, small enough for C++20.

#include <utility>
#include <variant>

template <class E>
struct Failure {
    E code;
    int systemError = 0;
};

template <class E>
Failure<E> failure(E code, int systemError = 0) {
    return {std::move(code), systemError};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<E> failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok(); else std::bad_variant_access is thrown.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }
    template <class U>
    T value_or(U&& fallback) && {
        return ok() ? std::move(value()) : static_cast<T>(std::forward<U>(fallback));
    }

    // Only when !ok(); else std::bad_variant_access is thrown.
    const Failure<E>& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure<E>> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(Failure<E> failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when !ok(); on success it throws std::bad_variant_access, as Result<T, E>'s does.
    const Failure<E>& error() const { return std::get<1>(state_); }

private:
    std::variant<std::monostate, Failure<E>> state_;
};
