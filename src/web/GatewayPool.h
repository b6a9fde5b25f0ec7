#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class clsCurrentDb;

// The service's readers of the database: a few threads, each with a gateway of its own (the
// gateway is not shared between threads), opened once and kept. Any thread of the web server
// hands one of them a piece of reading and waits for its result, so that the number of
// connections to the database stays small whatever the number of residents waiting, and a
// resident's page never waits for more than the few readings before it.
class GatewayPool
{
public:
    // `readers` threads; each opens its gateway as the program's settings say (the locators and the
    // read-only mode of clsCurrentDb, set before), and then runs `prepare` on it, if given.
    explicit GatewayPool(int readers, std::function<void(clsCurrentDb&)> prepare = {});
    ~GatewayPool();
    GatewayPool(const GatewayPool&) = delete;
    GatewayPool& operator=(const GatewayPool&) = delete;

    int readers() const { return int(m_threads.size()); }

    // Runs the reading on one of the gateways and returns its result; an exception it throws (a
    // DbError) comes out here.
    template <typename T> T run(std::function<T(clsCurrentDb&)> reading)
    {
        auto task = std::make_shared<std::packaged_task<T(clsCurrentDb&)>>(std::move(reading));
        std::future<T> result = task->get_future();
        post([task](clsCurrentDb& db) { (*task)(db); });
        return result.get();
    }

private:
    void post(std::function<void(clsCurrentDb&)> job);
    void work(const std::function<void(clsCurrentDb&)>& prepare);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void(clsCurrentDb&)>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
