// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers of the fuzz targets: fixed buffers of exactly the size the shell
// uses, on the heap so that AddressSanitizer sees every byte past their end,
// and checks that end the run with the input that broke them.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// Aborts, so that libFuzzer keeps the input, when a property does not hold.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// A char buffer of exactly `size` bytes.
class Buffer {
public:
    explicit Buffer(size_t size, char fill = '\x5A')
        : data_(std::make_unique<char[]>(size))
        , size_(size)
    {
        std::memset(data_.get(), fill, size);
    }

    // A text of at most size - 1 characters, as the shell keeps it.
    static Buffer text(size_t size, const std::string& from)
    {
        Buffer buffer(size);
        size_t cch = std::min(std::strlen(from.c_str()), size - 1);
        std::memcpy(buffer.data_.get(), from.data(), cch);
        buffer.data_[cch] = '\0';
        return buffer;
    }

    char* get() { return data_.get(); }
    const char* get() const { return data_.get(); }
    size_t size() const { return size_; }
    // Whether the buffer holds a terminator.
    bool terminated() const { return std::memchr(data_.get(), '\0', size_) != nullptr; }

private:
    std::unique_ptr<char[]> data_;
    size_t size_;
};
