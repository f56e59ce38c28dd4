// SPDX-License-Identifier: GPL-2.0-or-later
// The OS2_DEBUG trace: one JSON object a line for each event of an enabled
// channel, written to OS2_DEBUG_FILE (standard error by default).
//
//   if (trace::enabled(trace::Channel::msgbox))
//       trace::Event(trace::Channel::msgbox).text("caption", caption).number("style", style).write();
//
// Texts handed to an event are UTF-8; callers convert CP850 texts first.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace os2::trace {

enum class Channel { msgbox, alarm, session, queue, profile, window, menu, command, drop, help };

bool enabled(Channel channel);

class Event {
public:
    explicit Event(Channel channel);

    Event& text(std::string_view key, std::string_view value);
    Event& number(std::string_view key, long long value);
    Event& flag(std::string_view key, bool value);
    Event& texts(std::string_view key, std::span<const std::string> values);

    // Writes the line; an event for a disabled channel writes nothing.
    void write();

private:
    void key(std::string_view name);

    bool enabled_;
    std::string line_;
};

// Re-reads OS2_DEBUG and OS2_DEBUG_FILE; for tests that set them after start.
void reconfigure();

} // namespace os2::trace
