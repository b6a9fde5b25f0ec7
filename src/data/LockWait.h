#pragma once

#include <QElapsedTimer>
#include <functional>

struct sqlite3;

// How a connection waits for another workstation's lock. A writing step (a transaction, from its
// BEGIN to its COMMIT) waits once, up to one limit for the whole step, however many of its
// statements meet the lock; a statement outside a transaction is a step of its own. It retries
// with growing pauses, short enough that a workstation waiting is not starved by others that
// take the lock again and again. While the wait lasts longer than a moment, the watcher is told
// (the program shows that it is waiting for another workstation, with 取消); when the watcher
// answers false, or the limit is reached, the wait gives up and the statement fails as locked.
class LockWait
{
public:
    // What the program waits for.
    enum class Reason { OtherWorkstation, FileCheck };
    // Called now and then while a wait lasts beyond a moment, with the milliseconds waited so far;
    // returns false when the user gave up. Called with -1 when the wait is over.
    using Watcher = std::function<bool(Reason reason, qint64 waited)>;
    static const Watcher& watcher();
    static void setWatcher(Watcher watcher);

    // How long one step may wait in all.
    explicit LockWait(int limitMilliseconds);
    ~LockWait();
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

    void setLimit(int milliseconds) { m_limit = milliseconds; }

    // Takes over the engine's waiting for this connection.
    void install(sqlite3* db);

    void beginStep();
    void endStep();
    // A statement got what it waited for (or failed): the user is no longer shown a wait; within
    // a step the step's time goes on counting.
    void statementDone();

    // Whether a wait is under way: the watcher may let the window handle events meanwhile, and
    // nothing may use the connection until the wait is over.
    bool waiting() const { return m_waiting; }

    // Waits while `busy` holds, telling the watcher after a moment; false when the user gave up.
    static bool waitWhile(Reason reason, const std::function<bool()>& busy);

    // Whether the last wait ended because the user gave up; asking clears it.
    bool takeCancelled()
    {
        const bool cancelled = m_cancelled;
        m_cancelled = false;
        return cancelled;
    }

    // The engine's busy callback: 1 to try again, 0 to give up.
    int onBusy(int attempt);

private:
    void stopWatching();

    int m_limit;
    bool m_inStep = false;
    bool m_waiting = false;
    bool m_watched = false;
    bool m_cancelled = false;
    QElapsedTimer m_waited; // since the first wait of the step or statement
};
