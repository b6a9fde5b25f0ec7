#include "FakeSeams.h"

#include <memory>

int FakeDialogs::message(QWidget*, const QString& prompt, int code, const QString& title)
{
    shown << Shown {Shown::Message, prompt, code, title, {}};
    if (!m_messageAnswers.isEmpty())
        return m_messageAnswers.takeFirst();
    if (code == 64)
        return 1;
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

QStringList FakeDialogs::messages() const
{
    QStringList out;
    for (const Shown& s : shown) {
        if (s.kind != Shown::Input)
            out << s.prompt;
    }
    return out;
}

Fakes Fakes::install()
{
    Fakes f {new FakeDialogs, new FakeProgram, new FakeClock, new FakeDesktop};
    Seams::install(std::unique_ptr<Seams::Dialogs>(f.dialogs));
    Seams::install(std::unique_ptr<Seams::Program>(f.program));
    Seams::install(std::unique_ptr<Seams::Clock>(f.clock));
    Seams::install(std::unique_ptr<Seams::Desktop>(f.desktop));
    return f;
}
