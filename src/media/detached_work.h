#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

// Work that ends something on a thread of its own (a device that closes, a session that is
// freed), so that the thread handing it over goes on at once. It is counted: whoever needs it
// done waits for all of it, and so does the end of the process (hold one as a static).
class DetachedWork {
public:
    // Runs `work` on a thread of its own; here, when no thread can be had.
    template <class Work> void start(Work work)
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_pending;
        }
        auto job = std::make_shared<Work>(std::move(work));
        try {
            std::thread([this, job] {
                (*job)();
                finished();
            }).detach();
        } catch (const std::system_error&) {
            (*job)();
            finished();
        }
    }
    bool pending() const
    {
        std::lock_guard lock(m_mutex);
        return m_pending > 0;
    }
    void waitForAll()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending == 0; });
    }
    ~DetachedWork() { waitForAll(); }

private:
    void finished()
    {
        std::lock_guard lock(m_mutex);
        --m_pending;
        m_done.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    int m_pending = 0; // under m_mutex
};
