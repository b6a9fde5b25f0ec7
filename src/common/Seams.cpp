/*
 * Supplies the real implementations behind the Seams interfaces and the process-wide slots that
 * hold whichever implementation is installed. Each slot is a function-local static pointer, empty
 * until install or installRealLayers fills it; dialogs(), program(), clock() and desktop() go
 * through installed(), which stops the program if the slot is still empty. The real dialog layer
 * turns the header's message codes into Qt message boxes with Chinese button texts and turns the
 * pressed button back into the numeric answer.
 */
#include "Seams.h"

#include "NewAdministratorDialog.h"
#include "RoleLoginDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace {

class RealDialogs : public Seams::Dialogs
{
public:
    int message(QWidget* parent, const QString& prompt, int code, const QString& title) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(prompt);
        // Codes other than 36, 35 and 33, the information code 64 among them, fall to the OK-only
        // box.
        switch (code) {
        case 36:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
            box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
            break;
        case 35:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            box.button(QMessageBox::Save)->setText(QStringLiteral("保存(&S)"));
            box.button(QMessageBox::Discard)->setText(QStringLiteral("不保存(&N)"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
            box.setDefaultButton(QMessageBox::Save);
            // Enter picks 保存 and Esc gives 取消.
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case 33:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
            break;
        default:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
            break;
        }
        // Yes and Save both count as 6, No and Discard as 7, so a caller tells the two boxes apart
        // only by the code it asked for.
        switch (box.exec()) {
        case QMessageBox::Yes:
        case QMessageBox::Save:
            return 6;
        case QMessageBox::No:
        case QMessageBox::Discard:
            return 7;
        case QMessageBox::Cancel:
            return 2;
        default:
            // Closing a Yes/No box is not possible; an OK/Cancel box closed by Esc is Cancel, and
            // so is a closed question about work not saved.
            if (code == 35)
                return 2;
            // An OK-only box, or an OK/Cancel box whose OK was clicked, answers 1.
            return code == 33 && box.clickedButton() != box.button(QMessageBox::Ok) ? 2 : 1;
        }
    }

    void plainMessage(QWidget* parent, const QString& text) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(QApplication::applicationDisplayName());
        box.setIcon(QMessageBox::NoIcon);
        box.setText(text);
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.exec();
    }

    QString input(
        QWidget* parent, const QString& prompt, const QString& title, const QString& answer) override
    {
        QInputDialog box(parent);
        box.setWindowTitle(title);
        box.setLabelText(prompt);
        box.setTextValue(answer);
        box.setOkButtonText(QStringLiteral("确定"));
        box.setCancelButtonText(QStringLiteral("取消"));
        // Only the width is fixed, at 520 pixels, so long prompts and answers fit; the height
        // stays what the box needs.
        box.resize(520, box.sizeHint().height());
        // An accepted empty text comes back empty too, the same as a cancel.
        return box.exec() == QDialog::Accepted ? box.textValue() : QString();
    }

    QString password(QWidget* parent, const QString& prompt, const QString& title) override
    {
        QInputDialog box(parent);
        box.setWindowTitle(title);
        box.setLabelText(prompt);
        box.setTextEchoMode(QLineEdit::Password);
        box.setOkButtonText(QStringLiteral("确定"));
        box.setCancelButtonText(QStringLiteral("取消"));
        box.resize(520, box.sizeHint().height());
        return box.exec() == QDialog::Accepted ? box.textValue() : QString();
    }

    bool newAdministrator(QWidget* parent, const QString& path, Seams::NewAdministrator* answer) override
    {
        // `answer` must not be null: it is read for the offered name and overwritten with what was
        // typed only after an accepted box, so a cancel leaves it as it came.
        NewAdministratorDialog box(path, parent);
        box.setAnswer(*answer);
        if (box.exec() != QDialog::Accepted)
            return false;
        *answer = box.answer();
        return true;
    }

    bool roleLogin(
        QWidget* parent, const QString& prompt, const QString& title, Seams::RoleLogin* answer) override
    {
        RoleLoginDialog box(prompt, parent);
        box.setWindowTitle(title);
        // The role offered comes from `answer`, which is overwritten only when the box is
        // accepted.
        box.setRole(answer->role);
        if (box.exec() != QDialog::Accepted)
            return false;
        *answer = box.answer();
        return true;
    }
};

class RealProgram : public Seams::Program
{
public:
    void endNow(int exitCode) override
    {
        // Flushes every open C stream first, because _Exit ends the process without exit handlers,
        // static destructors or Qt's shutdown, and buffered output would otherwise be lost.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }

    bool startNewCopy() override
    {
        // Starts the same executable with no arguments, detached so it outlives this process;
        // false only when the start fails.
        return QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    }
};

class RealClock : public Seams::Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class RealDesktop : public Seams::Desktop
{
public:
    bool openFile(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

std::unique_ptr<Seams::Desktop>& desktopSlot()
{
    // Created on first call and replaced only by install; it lives until static destruction at
    // exit.
    static std::unique_ptr<Seams::Desktop> slot;
    return slot;
}

std::unique_ptr<Seams::Dialogs>& dialogSlot()
{
    static std::unique_ptr<Seams::Dialogs> slot;
    return slot;
}

std::unique_ptr<Seams::Program>& programSlot()
{
    static std::unique_ptr<Seams::Program> slot;
    return slot;
}

std::unique_ptr<Seams::Clock>& clockSlot()
{
    static std::unique_ptr<Seams::Clock> slot;
    return slot;
}

} // namespace

namespace Seams {

namespace {
template <typename T> T& installed(const std::unique_ptr<T>& slot, const char* what)
{
    // A test that forgot its fakes would otherwise sit at a real modal box forever.
    if (!slot)
        qFatal("no %s layer installed", what);
    return *slot;
}
} // namespace

Dialogs& dialogs()
{
    return installed(dialogSlot(), "dialog");
}
Program& program()
{
    return installed(programSlot(), "program");
}
const Clock& clock()
{
    return installed(clockSlot(), "clock");
}
Desktop& desktop()
{
    return installed(desktopSlot(), "desktop");
}

// Replaces whatever layers are installed, fakes included, with the real ones.
void installRealLayers()
{
    install(std::make_unique<RealDialogs>());
    install(std::make_unique<RealProgram>());
    install(std::make_unique<RealClock>());
    install(std::make_unique<RealDesktop>());
}

void install(std::unique_ptr<Dialogs> layer)
{
    // Assigning destroys the layer being replaced; installing a null pointer empties the slot, and
    // its next use then stops the program.
    dialogSlot() = std::move(layer);
}
void install(std::unique_ptr<Program> layer)
{
    programSlot() = std::move(layer);
}
void install(std::unique_ptr<Clock> layer)
{
    clockSlot() = std::move(layer);
}
void install(std::unique_ptr<Desktop> layer)
{
    desktopSlot() = std::move(layer);
}

} // namespace Seams
