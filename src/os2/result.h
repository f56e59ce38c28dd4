// SPDX-License-Identifier: GPL-2.0-or-later
// What a step inside the platform gives: its value, or the OS/2 error that
// kept it from one. The entry points hand the error on as their APIRET.
#pragma once

#include <os2/base.h>
#include <os2/errors.h>

#include <optional>
#include <utility>

namespace os2 {

struct Failure {
    APIRET error;
};

template <typename T> class Result {
public:
    Result(T value)
        : value_(std::move(value))
    {
    }
    Result(Failure failure)
        : error_(failure.error)
    {
    }

    explicit operator bool() const { return value_.has_value(); }
    APIRET error() const { return error_; }

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

private:
    std::optional<T> value_;
    APIRET error_ = NO_ERROR;
};

} // namespace os2
