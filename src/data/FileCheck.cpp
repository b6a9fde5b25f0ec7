#include "FileCheck.h"

#include <QFile>
#include <sqlite3.h>

FileCheck::FileCheck(const QString& path)
    : m_path(path)
{
    m_thread = std::thread([this] { run(); });
}

FileCheck::~FileCheck()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_db)
            sqlite3_interrupt(m_db);
    }
    join();
}

void FileCheck::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

QString FileCheck::findings() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_findings;
}

void FileCheck::run()
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(m_path);
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        // Whatever keeps this connection from the file keeps the program's from it too, and the
        // program says so there.
        m_state = State::NotChecked;
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_db = db;
    }
    // Another workstation committing holds the file for a moment; the check waits for it.
    sqlite3_busy_timeout(db, 60000);
    QString found;
    bool sound = true;
    bool finished = false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            const QString line = QString::fromUtf8(text ? text : "");
            if (line != QLatin1String("ok")) {
                sound = false;
                found += line + QLatin1Char('\n');
            }
        }
        finished = rc == SQLITE_DONE;
        if (!finished && rc != SQLITE_INTERRUPT && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
            // The engine could not even read the file through: that is damage too.
            sound = false;
            found += QString::fromUtf8(sqlite3_errmsg(db));
            finished = true;
        }
    } else {
        sound = false;
        found = QString::fromUtf8(sqlite3_errmsg(db));
        finished = true;
    }
    sqlite3_finalize(stmt);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_db = nullptr;
        m_findings = found.trimmed();
    }
    sqlite3_close(db);
    m_state = !finished ? State::NotChecked : sound ? State::Sound : State::Damaged;
}
