// SPDX-License-Identifier: GPL-2.0-or-later
// A step that runs when the scope it was made in ends, however it ends.
#pragma once

#include <utility>

namespace os2 {

template <typename Step> class ScopeExit {
public:
    explicit ScopeExit(Step step)
        : step_(std::move(step))
    {
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { step_(); }

private:
    Step step_;
};

} // namespace os2
