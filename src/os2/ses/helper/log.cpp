// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/helper/log.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace os2::ses {
namespace {

// Loops because pwrite may take fewer bytes than asked. On false, part of the data may already be
// in the file; append then leaves size_ alone, so the next write starts at the same offset.
bool writeAt(int fd, const char* data, size_t length, size_t offset)
{
    while (length > 0) {
        ssize_t n = pwrite(fd, data, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
        offset += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

Log::Log(UniqueFd file, size_t limit)
    : file_(std::move(file))
    , limit_(limit)
{
}

void Log::append(const char* data, size_t length)
{
    // A full disk loses output, not the session.
    if (writeAt(file_.get(), data, length, size_))
        size_ += length;
    // Waiting for twice the limit spares a rewrite on each append, and keeps the read offset in
    // keepTheEnd above zero.
    if (size_ > 2 * limit_)
        keepTheEnd();
}

void Log::keepTheEnd()
{
    std::vector<char> end(limit_);
    ssize_t n = pread(file_.get(), end.data(), end.size(), static_cast<off_t>(size_ - limit_));
    if (n != static_cast<ssize_t>(limit_))
        return;
    // Whole lines only.
    std::string_view kept(end.data(), end.size());
    if (size_t line = kept.find('\n'); line != std::string_view::npos)
        kept.remove_prefix(line + 1);
    // size_ includes the previous note, which is not output: with size_ 250, noteSize_ 40 and 90
    // bytes kept, leftOut_ grows by 120.
    leftOut_ += size_ - noteSize_ - kept.size();
    std::string note = "[" + std::to_string(leftOut_) + " bytes of output left out]\n";
    if (!writeAt(file_.get(), note.data(), note.size(), 0)
        || !writeAt(file_.get(), kept.data(), kept.size(), note.size()))
        return;
    noteSize_ = note.size();
    size_ = note.size() + kept.size();
    // Cuts off the old tail, which would otherwise follow the kept lines until later appends
    // overwrote it.
    while (ftruncate(file_.get(), static_cast<off_t>(size_)) < 0 && errno == EINTR) { }
}

} // namespace os2::ses
