#pragma once

#include <Seams.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Scripted stand-ins for the boxes, the program's end and the clock. Every box shown is recorded;
// information boxes (code 64) are answered OK by themselves, questions and text prompts take the
// next scripted answer, and one without a scripted answer is recorded as unexpected.
class FakeDialogs : public Seams::Dialogs
{
public:
    struct Shown
    {
        enum Kind { Message, Plain, Input, Administrator, Password, RoleLogin } kind;
        QString prompt; // for the administrator of a new database: the database's path
        int code = 0; // for messages
        QString title;
        QString defaultAnswer; // for inputs; for the administrator and a role: the name offered
    };

    int message(QWidget* parent, const QString& prompt, int code, const QString& title) override;
    void plainMessage(QWidget* parent, const QString& text) override;
    QString input(
        QWidget* parent, const QString& prompt, const QString& title, const QString& answer) override;
    QString password(QWidget* parent, const QString& prompt, const QString& title) override;
    bool newAdministrator(QWidget* parent, const QString& path, Seams::NewAdministrator* answer) override;
    bool roleLogin(
        QWidget* parent, const QString& prompt, const QString& title, Seams::RoleLogin* answer) override;

    void answerMessage(int code) { m_messageAnswers << code; }
    void answerInput(const QString& text) { m_inputAnswers << text; }
    void answerPassword(const QString& text) { m_passwordAnswers << text; }
    // The name and the password typed twice.
    void answerAdministrator(const QString& name, const QString& password, const QString& repeated)
    {
        m_administratorAnswers << Seams::NewAdministrator {name, password, repeated};
    }
    void cancelAdministrator() { m_administratorAnswers << std::nullopt; }
    void answerRoleLogin(const QString& role, const QString& password)
    {
        m_roleAnswers << Seams::RoleLogin {role, password};
    }
    void cancelRoleLogin() { m_roleAnswers << std::nullopt; }

    QList<Shown> shown;
    QStringList unexpected;

    // The prompts of the message boxes shown, in order.
    QStringList messages() const;
    void clear()
    {
        shown.clear();
        unexpected.clear();
    }

private:
    QList<int> m_messageAnswers;
    QStringList m_inputAnswers;
    QStringList m_passwordAnswers;
    QList<std::optional<Seams::NewAdministrator>> m_administratorAnswers;
    QList<std::optional<Seams::RoleLogin>> m_roleAnswers;
};

class FakeProgram : public Seams::Program
{
public:
    void endNow(int exitCode) override { endCalls << exitCode; }
    bool startNewCopy() override
    {
        ++newCopies;
        return true;
    }

    QList<int> endCalls;
    int newCopies = 0;
};

class FakeClock : public Seams::Clock
{
public:
    QDateTime now() const override { return when; }
    QDateTime when = QDateTime(QDate(2007, 3, 28), QTime(14, 5, 9));
};

// Records the files the program asked the desktop to open; answers as told.
class FakeDesktop : public Seams::Desktop
{
public:
    bool openFile(const QString& path) override
    {
        opened << path;
        return succeeds;
    }
    QStringList opened;
    bool succeeds = true;
};

// Installs a fresh set of fakes; the pointers stay valid until the next install.
struct Fakes
{
    FakeDialogs* dialogs;
    FakeProgram* program;
    FakeClock* clock;
    FakeDesktop* desktop;
    static Fakes install();
};
