#include "GatewayPool.h"

#include <clsCurrentDb.h>

#include <QString>

#include <atomic>

namespace {

// Connection names are the process's own: every reader of every pool has one of its own.
std::atomic<int> g_readers {0};

} // namespace

GatewayPool::GatewayPool(int readers, std::function<void(clsCurrentDb&)> prepare)
{
    for (int i = 0; i < readers; ++i)
        m_threads.emplace_back([this, prepare] { work(prepare); });
}

GatewayPool::~GatewayPool()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void GatewayPool::post(std::function<void(clsCurrentDb&)> job)
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void GatewayPool::work(const std::function<void(clsCurrentDb&)>& prepare)
{
    // Opened here, on the thread that uses it, and closed here when the pool goes. A failed opening
    // is tried again by the next reading, as the gateway does.
    clsCurrentDb db(QStringLiteral("estate-web-reader-%1").arg(g_readers++));
    if (prepare)
        prepare(db);
    for (;;) {
        std::function<void(clsCurrentDb&)> job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(db);
    }
}
