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

    bool has(Fields wanted) const;
    QString text(const char* key) const { return fields.value(key).toString(); }
    long long number(const char* key) const { return fields.value(key).toInteger(-1); }
    // The text of the field holds the part.
    bool mentions(const char* key, const QString& part) const { return text(key).contains(part); }
    // The line as written, for failure messages.
    std::string line() const;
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
bool any(const std::vector<TraceEvent>& events, const EventTest& test);

} // namespace support
