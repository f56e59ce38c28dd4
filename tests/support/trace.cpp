// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/trace.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <fstream>

namespace support {

bool TraceEvent::has(Fields wanted) const
{
    // A key the event lacks gives an undefined value, which differs from a defined one; an empty
    // list matches.
    for (const auto& [key, value] : wanted)
        if (fields.value(key) != value)
            return false;
    return true;
}

std::ostream& operator<<(std::ostream& out, const TraceEvent& event)
{
    return out << event.line();
}

std::vector<TraceEvent> readTrace(const std::filesystem::path& file, size_t from, size_t* end)
{
    std::vector<TraceEvent> events;
    std::ifstream in(file);
    size_t index = 0;
    for (std::string line; std::getline(in, line); ++index) {
        // Earlier lines are still read, so index stays the line number in the file.
        if (index < from)
            continue;
        QJsonParseError error;
        QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        if (!document.isObject()) {
            // A line still being written has no end yet: it is read next time.
            if (in.eof())
                break;
            ADD_FAILURE() << "trace line " << index << " is no JSON object (" << error.errorString().toStdString()
                          << "): " << line;
            continue;
        }
        events.push_back({ document.object(), line });
    }
    // An unfinished last line breaks out before ++index and stays uncounted. The max keeps a file
    // shorter than from, or one that does not open, from moving the count back.
    if (end)
        *end = std::max(index, from);
    return events;
}

std::vector<TraceEvent> having(const std::vector<TraceEvent>& events, Fields wanted)
{
    std::vector<TraceEvent> found;
    for (const TraceEvent& event : events)
        if (event.has(wanted))
            found.push_back(event);
    return found;
}

size_t count(const std::vector<TraceEvent>& events, Fields wanted)
{
    return having(events, wanted).size();
}

std::vector<TraceEvent> TraceFile::take()
{
    return readTrace(file_, taken_, &taken_);
}

std::vector<std::string> TraceFile::takeLines()
{
    std::vector<std::string> lines;
    for (const TraceEvent& event : take())
        lines.push_back(event.line());
    return lines;
}

bool any(const std::vector<TraceEvent>& events, const EventTest& test)
{
    return std::any_of(events.begin(), events.end(), test);
}

} // namespace support
