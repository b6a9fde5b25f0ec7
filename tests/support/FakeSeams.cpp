/*
 * Scripted fake dialogs that record every box in shown before answering it from per-kind queues,
 * used first in, first out, and that note any prompt without a scripted answer in unexpected.
 * Fakes::install builds one fake of each kind and hands ownership to Seams through unique_ptr, but
 * first keeps the raw pointers, which tests then use to queue answers and inspect what was
 * recorded.
 */
#include "FakeSeams.h"

#include <memory>

int FakeDialogs::message(QWidget*, const QString& prompt, int code, const QString& title)
{
    // Recorded before any answer is chosen, so a box appears in shown even when it falls through
    // to a default answer.
    shown << Shown {Shown::Message, prompt, code, title, {}};
    // A queued answer wins even for code 64, so a test can give an information box a result other
    // than 1.
    if (!m_messageAnswers.isEmpty())
        return m_messageAnswers.takeFirst();
    if (code == 64)
        return 1;
    // With nothing queued, the prompt counts as unexpected; code 36 then gets 7 and any other code
    // gets 2.
    unexpected << prompt;
    return code == 36 ? 7 : 2;
}

void FakeDialogs::plainMessage(QWidget*, const QString& text)
{
    shown << Shown {Shown::Plain, text, 0, {}, {}};
}

QString FakeDialogs::input(QWidget*, const QString& prompt, const QString& title, const QString& answer)
{
    shown << Shown {Shown::Input, prompt, 0, title, answer};
    if (!m_inputAnswers.isEmpty())
        return m_inputAnswers.takeFirst();
    unexpected << prompt;
    return {};
}

QString FakeDialogs::password(QWidget*, const QString& prompt, const QString& title)
{
    // What is typed into a masked field is not recorded.
    shown << Shown {Shown::Password, prompt, 0, title, {}};
    if (!m_passwordAnswers.isEmpty())
        return m_passwordAnswers.takeFirst();
    unexpected << prompt;
    return {};
}

bool FakeDialogs::newAdministrator(QWidget*, const QString& path, Seams::NewAdministrator* answer)
{
    // The password is not recorded: nothing that was typed into a masked field is kept.
    shown << Shown {Shown::Administrator, path, 0, {}, answer->name};
    // An empty queue means the test did not expect this box, so it is recorded under the database
    // path.
    if (m_administratorAnswers.isEmpty()) {
        unexpected << QStringLiteral("new administrator for ") + path;
        return false;
    }
    const std::optional<Seams::NewAdministrator> typed = m_administratorAnswers.takeFirst();
    // A nullopt queued by cancelAdministrator acts as a cancel: answer is left untouched and false
    // is returned.
    if (!typed)
        return false;
    *answer = *typed;
    return true;
}

bool FakeDialogs::roleLogin(QWidget*, const QString& prompt, const QString& title, Seams::RoleLogin* answer)
{
    // The password is not recorded, as nothing typed into a masked field is.
    shown << Shown {Shown::RoleLogin, prompt, 0, title, answer->role};
    if (m_roleAnswers.isEmpty()) {
        unexpected << prompt;
        return false;
    }
    const std::optional<Seams::RoleLogin> typed = m_roleAnswers.takeFirst();
    // A nullopt from cancelRoleLogin leaves answer untouched and returns false, just as a cancel
    // would.
    if (!typed)
        return false;
    *answer = *typed;
    return true;
}

QStringList FakeDialogs::messages() const
{
    QStringList out;
    for (const Shown& s : shown) {
        // Input, password, administrator and role-login boxes are left out.
        if (s.kind == Shown::Message || s.kind == Shown::Plain)
            out << s.prompt;
    }
    return out;
}

Fakes Fakes::install()
{
    // The raw pointers are stored before ownership passes to Seams, so the returned Fakes points
    // at the installed objects.
    Fakes f {new FakeDialogs, new FakeProgram, new FakeClock, new FakeDesktop};
    Seams::install(std::unique_ptr<Seams::Dialogs>(f.dialogs));
    Seams::install(std::unique_ptr<Seams::Program>(f.program));
    Seams::install(std::unique_ptr<Seams::Clock>(f.clock));
    Seams::install(std::unique_ptr<Seams::Desktop>(f.desktop));
    return f;
}
