// SPDX-License-Identifier: GPL-2.0-or-later
// The OS2_DEBUG trace as the tests read it: one JSON object a line, checked
// field by field.
#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace support {

// Fields an event must have, with their values: { { "ch", "drop" }, { "op", "post" } }.
using Fields = std::initializer_list<std::pair<const char*, QJsonValue>>;

struct TraceEvent {
    QJsonObject fields;
    std::string raw; // the line as written

    bool has(Fields wanted) const;
    QString text(const char* key) const { return fields.value(key).toString(); }
    long long number(const char* key) const { return fields.value(key).toInteger(-1); }
    // The text of the field holds the part.
    bool mentions(const char* key, const QString& part) const { return text(key).contains(part); }
    const std::string& line() const { return raw; }
};

std::ostream& operator<<(std::ostream& out, const TraceEvent& event);

// Every whole line of the file from line `from` on (counted from 0), parsed;
// a line that is no JSON object fails the test and is left out. `end` gets
// the number of the first line not read, one still being written.
std::vector<TraceEvent> readTrace(const std::filesystem::path& file, size_t from = 0, size_t* end = nullptr);

// The events that have every one of the fields.
std::vector<TraceEvent> having(const std::vector<TraceEvent>& events, Fields wanted);
size_t count(const std::vector<TraceEvent>& events, Fields wanted);

using EventTest = std::function<bool(const TraceEvent&)>;

// A trace file read on as it grows.
class TraceFile {
public:
    TraceFile() = default;
    explicit TraceFile(std::filesystem::path file)
        : file_(std::move(file))
    {
    }

    const std::filesystem::path& path() const { return file_; }
    std::vector<TraceEvent> all() const { return readTrace(file_); }
    // The events written since the last take, and the same taken.
    std::vector<TraceEvent> since() const { return readTrace(file_, taken_); }
    std::vector<TraceEvent> take();
    // The same as the lines written, for tests of the trace's own form.
    std::vector<std::string> takeLines();

private:
    std::filesystem::path file_;
    size_t taken_ = 0;
};
bool any(const std::vector<TraceEvent>& events, const EventTest& test);

} // namespace support
