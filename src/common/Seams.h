#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

class QWidget;

// The few things a window does that a test cannot let happen for real: modal boxes, ending the
// program, starting another copy of it, and reading the clock. main() installs the real layers;
// tests install scripted fakes.
namespace Seams {

// The first super administrator of a new database file, as typed.
struct NewAdministrator
{
    QString name;
    QString password;
    QString repeated; // the password typed a second time
};

// A role of the database server and its password, as typed.
struct RoleLogin
{
    QString role;
    QString password;
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // A message box titled `title`; code 64 (information, OK), 36 (question, Yes/No),
    // 33 (question, OK/Cancel) or 35 (work not saved: 保存 / 不保存 / 取消). Returns 1 OK,
    // 2 Cancel, 6 Yes (保存) or 7 No (不保存).
    virtual int message(QWidget* parent, const QString& prompt, int code, const QString& title) = 0;
    // A box with only an OK button and no icon, under the application's own name.
    virtual void plainMessage(QWidget* parent, const QString& text) = 0;
    // A one-line text question; an empty text when the user cancels.
    virtual QString input(QWidget* parent, const QString& prompt, const QString& title, const QString& answer)
        = 0;
    // A password asked for once, typed into a masked field; an empty text when the user cancels.
    virtual QString password(QWidget* parent, const QString& prompt, const QString& title) = 0;
    // Asks for the name and the password (twice, masked) of the first super administrator of a new
    // database file at `path`. `answer` comes in with the name to offer and goes out with what was
    // typed; false when the user cancels. The caller checks the answer.
    virtual bool newAdministrator(QWidget* parent, const QString& path, NewAdministrator* answer) = 0;
    // Asks for a role of the database server and its password (masked) in one box, `prompt` saying
    // what for. `answer` comes in with the role to offer and goes out with what was typed; false
    // when the user cancels.
    virtual bool roleLogin(QWidget* parent, const QString& prompt, const QString& title, RoleLogin* answer)
        = 0;
};

class Program
{
public:
    virtual ~Program() = default;
    // Ends the program at once: no window is asked to close and none of their closing steps run.
    // A fake returns, so a caller returns at once after calling it.
    virtual void endNow(int exitCode) = 0;
    // Starts a new copy of this program; false when it could not be started.
    virtual bool startNewCopy() = 0;
};

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// Opens a file in the desktop's application for its kind (a spreadsheet in the spreadsheet
// program); false when no application could be started for it.
class Desktop
{
public:
    virtual ~Desktop() = default;
    virtual bool openFile(const QString& path) = 0;
};

Dialogs& dialogs();
Program& program();
const Clock& clock();
Desktop& desktop();

// Installing a layer replaces the one in place. None is installed until main() installs the
// real ones (or a test its fakes): using a missing layer stops the program with a message.
void installRealLayers();
void install(std::unique_ptr<Dialogs> layer);
void install(std::unique_ptr<Program> layer);
void install(std::unique_ptr<Clock> layer);
void install(std::unique_ptr<Desktop> layer);

} // namespace Seams
