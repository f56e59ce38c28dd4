// SPDX-License-Identifier: GPL-2.0-or-later
// What a step inside the platform gives: its value, or the error that kept it
// from one. OS/2 steps fail with an OS/2 error, which the entry points hand on
// as their APIRET; steps at the Linux edge (a file's parser, the profile's
// database) fail with a text for the trace.
#pragma once

#include <os2/base.h>
#include <os2/errors.h>

#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <variant>

namespace os2 {

template <typename E> struct Failure {
    E error;
};
template <typename E> Failure(E) -> Failure<E>;

// A step that gives nothing but may fail.
struct Done { };

template <typename T, typename E = APIRET> class [[nodiscard]] Result {
public:
    Result(T value)
        : state_(std::in_place_index<0>, std::move(value))
    {
    }
    template <typename F>
    requires std::convertible_to<F, E> Result(Failure<F> failure)
        : state_(std::in_place_index<1>, std::move(failure.error))
    {
    }

    explicit operator bool() const { return state_.index() == 0; }
    const E& error() const { return *std::get_if<1>(&checked(false)); }

    T& operator*() { return *std::get_if<0>(&checked(true)); }
    const T& operator*() const { return *std::get_if<0>(&checked(true)); }
    T* operator->() { return &**this; }
    const T* operator->() const { return &**this; }

private:
    // Reaching for a value that is not there (or an error that is not) is a
    // fault of the caller's: it ends the process rather than read garbage.
    const std::variant<T, E>& checked(bool wantValue) const
    {
        if (bool(*this) != wantValue) {
            std::fputs(
                wantValue ? "os2: a failed step's value was used\n" : "os2: a good step's error was used\n", stderr);
            std::abort();
        }
        return state_;
    }
    std::variant<T, E>& checked(bool wantValue)
    {
        std::as_const(*this).checked(wantValue);
        return state_;
    }

    std::variant<T, E> state_;
};

// The return code of an entry point that ends with the step.
template <typename T> APIRET rcOf(const Result<T>& result)
{
    return result ? NO_ERROR : result.error();
}

} // namespace os2

// The value of a Result, or a return of its failure from the function, which
// returns a Result with the same kind of error (a statement expression, as
// GCC and Clang have them).
#define OS2_TRY(expression)                                                                                            \
    ({                                                                                                                 \
        auto&& tried_ = (expression);                                                                                  \
        if (!tried_)                                                                                                   \
            return ::os2::Failure { tried_.error() };                                                                  \
        std::move(*tried_);                                                                                            \
    })
