#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

// The check of a database file when the program opens it. Checking a large file takes a second or
// more, so it runs on a thread of its own over a connection of its own, while the user logs in and
// reads; what writes waits until the file has passed (Connection holds it back). A damaged file
// is never written to: a change the engine would make through a damaged index (a delete that
// finds nothing, an insert that goes ahead) could double or lose a month's charge.
class FileCheck
{
public:
    enum class State { Running, Sound, Damaged, NotChecked };

    // Starts checking the file at once.
    explicit FileCheck(const QString& path);
    // An unfinished check is interrupted.
    ~FileCheck();
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    State state() const { return m_state.load(); }
    // What the engine found, for the standard error stream.
    QString findings() const;
    // Blocks until the check has ended.
    void join();

private:
    void run();

    QString m_path;
    std::atomic<State> m_state {State::Running};
    mutable std::mutex m_mutex;
    QString m_findings;
    sqlite3* m_db = nullptr;
    std::thread m_thread;
};
