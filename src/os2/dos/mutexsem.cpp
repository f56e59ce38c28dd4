// SPDX-License-Identifier: GPL-2.0-or-later
// Mutex semaphores: owned by one thread at a time and counted, so that the
// owner may request a semaphore again and must release it as often.

#include "base/handletable.h"
#include "base/processwide.h"
#include "dos/thread.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

constexpr ULONG maxRequestCount = 0xFFFF;

struct MutexSem {
    TID owner = 0;
    ULONG count = 0;
    ULONG waiters = 0;
    std::condition_variable released;
};

// One lock guards every semaphore's state: the shell holds a handful of
// semaphores and contention on them is rare.
class MutexSemTable {
public:
    APIRET create(HMTX* phmtx, bool owned)
    {
        auto sem = std::make_unique<MutexSem>();
        if (owned) {
            sem->owner = os2::dos::currentThreadId();
            sem->count = 1;
        }
        *phmtx = sems_.add(std::move(sem));
        return NO_ERROR;
    }

    APIRET request(HMTX h, ULONG timeout)
    {
        TID self = os2::dos::currentThreadId();
        Table::Locked table = sems_.locked();
        MutexSem* sem = find(table, h);
        if (!sem)
            return ERROR_INVALID_HANDLE;
        if (sem->owner == self) {
            if (sem->count == maxRequestCount)
                return ERROR_TOO_MANY_SEM_REQUESTS;
            ++sem->count;
            return NO_ERROR;
        }
        if (sem->count != 0) {
            if (timeout == SEM_IMMEDIATE_RETURN)
                return ERROR_TIMEOUT;
            // A semaphore is never closed while threads wait on it, so sem
            // stays valid across the wait.
            ++sem->waiters;
            auto free = [sem] { return sem->count == 0; };
            bool got = true;
            if (timeout == SEM_INDEFINITE_WAIT)
                sem->released.wait(table.lock, free);
            else
                got = sem->released.wait_for(table.lock, std::chrono::milliseconds(timeout), free);
            --sem->waiters;
            if (!got)
                return ERROR_TIMEOUT;
        }
        sem->owner = self;
        sem->count = 1;
        return NO_ERROR;
    }

    APIRET release(HMTX h)
    {
        Table::Locked table = sems_.locked();
        MutexSem* sem = find(table, h);
        if (!sem)
            return ERROR_INVALID_HANDLE;
        if (sem->count == 0 || sem->owner != os2::dos::currentThreadId())
            return ERROR_NOT_OWNER;
        if (--sem->count == 0) {
            sem->owner = 0;
            sem->released.notify_one();
        }
        return NO_ERROR;
    }

    APIRET close(HMTX h)
    {
        Table::Locked table = sems_.locked();
        MutexSem* sem = find(table, h);
        if (!sem)
            return ERROR_INVALID_HANDLE;
        if (sem->count != 0 || sem->waiters != 0)
            return ERROR_SEM_BUSY;
        table.remove(h);
        return NO_ERROR;
    }

private:
    using Table = os2::HandleTable<HMTX, std::unique_ptr<MutexSem>>;

    static MutexSem* find(Table::Locked& table, HMTX h)
    {
        std::unique_ptr<MutexSem>* sem = table.find(h);
        return sem ? sem->get() : nullptr;
    }

    Table sems_;
};

} // namespace

APIRET APIENTRY DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState)
{
    if (!phmtx || (flAttr & ~ULONG(DC_SEM_SHARED)) != 0)
        return ERROR_INVALID_PARAMETER;
    // Semaphores live inside this process; no other process could open a
    // name, so none is taken.
    if (pszName)
        return ERROR_INVALID_NAME;
    return os2::processWide<MutexSemTable>().create(phmtx, fState != FALSE);
}

APIRET APIENTRY DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout)
{
    return os2::processWide<MutexSemTable>().request(hmtx, ulTimeout);
}

APIRET APIENTRY DosReleaseMutexSem(HMTX hmtx)
{
    return os2::processWide<MutexSemTable>().release(hmtx);
}

APIRET APIENTRY DosCloseMutexSem(HMTX hmtx)
{
    return os2::processWide<MutexSemTable>().close(hmtx);
}
