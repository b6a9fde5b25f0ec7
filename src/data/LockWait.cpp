#include "LockWait.h"

#include <QThread>
#include <sqlite3.h>

namespace {

LockWait::Watcher& watcherSlot()
{
    static LockWait::Watcher watcher;
    return watcher;
}

// After this long the user is shown that the program waits.
constexpr qint64 kMoment = 400;

int busyCallback(void* wait, int attempt)
{
    return static_cast<LockWait*>(wait)->onBusy(attempt);
}

} // namespace

void LockWait::setWatcher(Watcher watcher)
{
    watcherSlot() = std::move(watcher);
}

const LockWait::Watcher& LockWait::watcher()
{
    return watcherSlot();
}

bool LockWait::waitWhile(Reason reason, const std::function<bool()>& busy)
{
    QElapsedTimer waited;
    waited.start();
    bool watched = false;
    bool goOn = true;
    while (goOn && busy()) {
        if (waited.elapsed() >= kMoment && watcherSlot()) {
            watched = true;
            goOn = watcherSlot()(reason, waited.elapsed());
        }
        QThread::msleep(10);
    }
    if (watched)
        watcherSlot()(reason, -1);
    return goOn;
}

LockWait::LockWait(int limitMilliseconds)
    : m_limit(limitMilliseconds)
{
}

LockWait::~LockWait() = default;

void LockWait::install(sqlite3* db)
{
    sqlite3_busy_handler(db, &busyCallback, this);
}

void LockWait::beginStep()
{
    m_inStep = true;
    m_waited.invalidate();
}

void LockWait::endStep()
{
    m_inStep = false;
    m_waited.invalidate();
    stopWatching();
}

void LockWait::statementDone()
{
    if (!m_inStep)
        m_waited.invalidate();
    stopWatching();
}

void LockWait::stopWatching()
{
    if (m_watched && watcherSlot())
        watcherSlot()(Reason::OtherWorkstation, -1);
    m_watched = false;
}

int LockWait::onBusy(int attempt)
{
    // A statement outside a transaction starts its own wait; within a transaction the wait goes
    // on from the step's first one.
    if (!m_waited.isValid() || (!m_inStep && attempt == 0))
        m_waited.start();
    const qint64 waited = m_waited.elapsed();
    if (waited >= m_limit) {
        stopWatching();
        return 0;
    }
    if (waited >= kMoment && watcherSlot()) {
        m_waiting = true;
        m_watched = true;
        const bool goOn = watcherSlot()(Reason::OtherWorkstation, waited);
        m_waiting = false;
        if (!goOn) {
            m_cancelled = true;
            stopWatching();
            return 0;
        }
    }
    // 1, 2, 5, 10, 15, 20, 25 ms, then every 25 ms: long enough not to spin, short enough to be
    // there when the lock is let go.
    static const int kPauses[] = {1, 2, 5, 10, 15, 20, 25};
    const int pause = kPauses[qMin(attempt, int(std::size(kPauses)) - 1)];
    QThread::msleep(qMin<qint64>(pause, m_limit - waited));
    return 1;
}
