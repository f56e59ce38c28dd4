// SPDX-License-Identifier: GPL-2.0-or-later
// The platform's handle tables: records found by a handle of their own,
// from any thread. Handles are given in turn from the table's first value,
// skipping 0 and any handle still in use, so a handle is never given twice
// while its record lives; they wrap around at the handle type's end. A
// service keeps its table as a member of its own record of state, which it
// reaches as processWide<Record>().
#pragma once

#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace os2 {

template <typename Handle, typename Record> class HandleTable {
public:
    using Records = std::map<Handle, Record>;

    // The table held under its lock, for a step that reads or changes
    // several records at once or waits on a condition of the lock.
    class Locked {
    public:
        explicit Locked(HandleTable& table)
            : lock(table.mutex_)
            , table_(table)
        {
        }

        Records& records() { return table_.records_; }

        // The next free handle, also passing over those that `held` says
        // are still held elsewhere; 0 when every handle is taken.
        template <typename Held> Handle freeHandle(Held held)
        {
            Handle handle = table_.next_;
            for (Handle tries = 0; tries < std::numeric_limits<Handle>::max(); ++handle) {
                if (handle == 0)
                    continue;
                ++tries;
                if (!table_.records_.contains(handle) && !held(handle)) {
                    table_.next_ = static_cast<Handle>(handle + 1);
                    return handle;
                }
            }
            return 0;
        }

        // The record's new handle; 0, keeping nothing, when every handle is taken.
        Handle add(Record record)
        {
            Handle handle = freeHandle([](Handle) { return false; });
            if (handle != 0)
                table_.records_.emplace(handle, std::move(record));
            return handle;
        }

        Record* find(Handle handle)
        {
            auto it = table_.records_.find(handle);
            return it == table_.records_.end() ? nullptr : &it->second;
        }

        std::optional<Record> remove(Handle handle)
        {
            auto it = table_.records_.find(handle);
            if (it == table_.records_.end())
                return std::nullopt;
            std::optional<Record> record(std::move(it->second));
            table_.records_.erase(it);
            return record;
        }

        std::unique_lock<std::mutex> lock;

    private:
        HandleTable& table_;
    };

    explicit HandleTable(Handle first = 1)
        : next_(first)
    {
    }

    Locked locked() { return Locked(*this); }

    Handle add(Record record) { return locked().add(std::move(record)); }

    bool contains(Handle handle) { return locked().find(handle) != nullptr; }

    // A copy of the record, taken under the lock.
    std::optional<Record> find(Handle handle)
    {
        Locked table = locked();
        Record* record = table.find(handle);
        return record ? std::optional<Record>(*record) : std::nullopt;
    }

    // The record leaves the table; the caller destroys it outside the lock.
    std::optional<Record> remove(Handle handle) { return locked().remove(handle); }

private:
    std::mutex mutex_;
    Records records_;
    Handle next_;
};

} // namespace os2
