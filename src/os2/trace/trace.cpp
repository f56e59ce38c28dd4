// SPDX-License-Identifier: GPL-2.0-or-later
#include "trace/trace.h"
#include "base/processwide.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace os2::trace {
namespace {

// Turns events into JSON lines and writes those of the enabled channels. One process-wide sink
// holds the channel mask and the output file, both read from the environment when it is first used
// and again on reconfigure. An event asks for its channel's state once, when it is made, collects
// its fields in a string and hands the finished line to the sink. The sink's mutex guards mask and
// file, so lines from several threads do not mix. These names must stay in the order of the
// Channel enumerators, which index them.
constexpr std::string_view kNames[]
    = { "msgbox", "alarm", "session", "queue", "profile", "window", "menu", "command", "drop", "help" };
constexpr int kChannelCount = static_cast<int>(std::size(kNames));

struct Sink {
    std::mutex mutex;
    unsigned mask = 0;
    FILE* file = nullptr;
    bool ownsFile = false;

    Sink() { configure(); }
    ~Sink() { closeFile(); }

    void closeFile()
    {
        // Standard error is borrowed, so only a file opened here is closed.
        if (ownsFile && file)
            std::fclose(file);
        file = nullptr;
        ownsFile = false;
    }

    void configure()
    {
        std::lock_guard lock(mutex);
        closeFile();
        mask = 0;
        const char* value = std::getenv("OS2_DEBUG");
        std::string_view list = value ? value : "";
        // Takes one word per round, up to the next comma; unknown words set no bit. "msgbox,queue"
        // sets bits 0 and 3, a mask of 9, and "all" sets the ten low bits, 1023.
        while (!list.empty()) {
            size_t comma = list.find(',');
            std::string_view word = list.substr(0, comma);
            if (word == "all")
                mask = (1u << kChannelCount) - 1;
            for (int i = 0; i < kChannelCount; ++i)
                if (word == kNames[i])
                    mask |= 1u << i;
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
        // Standard error stays in use when no channel is enabled, no path is given or the file
        // cannot be opened.
        file = stderr;
        const char* path = std::getenv("OS2_DEBUG_FILE");
        if (mask && path && *path) {
            if (FILE* f = std::fopen(path, "a")) {
                file = f;
                ownsFile = true;
            }
        }
    }

    void writeLine(const std::string& line)
    {
        std::lock_guard lock(mutex);
        std::fputs(line.c_str(), file);
        std::fputc('\n', file);
        // Flushed after each line, so a later crash does not lose what was already traced.
        std::fflush(file);
    }
};

void appendQuoted(std::string& out, std::string_view s)
{
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

} // namespace

bool enabled(Channel channel)
{
    Sink& s = processWide<Sink>();
    std::lock_guard lock(s.mutex);
    return s.mask & (1u << static_cast<int>(channel));
}

void reconfigure()
{
    processWide<Sink>().configure();
}

Event::Event(Channel channel)
    : enabled_(enabled(channel))
{
    // The object is left open until write() adds the brace. The channel comes first, so key() can
    // put a comma before each later field.
    if (enabled_) {
        line_ = "{\"ch\":";
        appendQuoted(line_, kNames[static_cast<int>(channel)]);
    }
}

void Event::key(std::string_view name)
{
    line_ += ',';
    appendQuoted(line_, name);
    line_ += ':';
}

Event& Event::text(std::string_view name, std::string_view value)
{
    if (enabled_) {
        key(name);
        appendQuoted(line_, value);
    }
    return *this;
}

Event& Event::number(std::string_view name, long long value)
{
    if (enabled_) {
        key(name);
        line_ += std::to_string(value);
    }
    return *this;
}

Event& Event::flag(std::string_view name, bool value)
{
    if (enabled_) {
        key(name);
        line_ += value ? "true" : "false";
    }
    return *this;
}

Event& Event::texts(std::string_view name, std::span<const std::string> values)
{
    if (enabled_) {
        key(name);
        line_ += '[';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i)
                line_ += ',';
            appendQuoted(line_, values[i]);
        }
        line_ += ']';
    }
    return *this;
}

void Event::write()
{
    // The brace goes on a copy: a session event with op "end" and id 5 is written as
    // {"ch":"session","op":"end","id":5}, while line_ itself stays open.
    if (enabled_)
        processWide<Sink>().writeLine(line_ + "}");
}

} // namespace os2::trace
