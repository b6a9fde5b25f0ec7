#include "modFunction.h"

#include "BusyCursor.h"
#include "RequiredTextField.h"
#include "Seams.h"
#include "modIni.h"

#include <DatabaseLocation.h>
#include <DbError.h>
#include <Lookup.h>
#include <clsCurrentDb.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QWidget>

namespace {

const char* const kFormProperty = "estateForm";
const char* const kTagProperty = "Tag";

bool fileExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

modFunction::DatabaseMaker& databaseMaker()
{
    static modFunction::DatabaseMaker maker;
    return maker;
}

// Asks for the first super administrator until the answer will do; false when the user cancels.
bool askNewAdministrator(QWidget* parent, const QString& path, Seams::NewAdministrator* answer)
{
    for (;;) {
        if (!Seams::dialogs().newAdministrator(parent, path, answer))
            return false;
        answer->name = answer->name.trimmed();
        QString refusal;
        if (answer->name.isEmpty())
            refusal = QStringLiteral("超级管理员的用户名不能为空,请重新输入!");
        else if (answer->password.isEmpty())
            refusal = QStringLiteral("密码不能为空,请重新输入!");
        else if (answer->password != answer->repeated)
            refusal = QStringLiteral("两次输入的密码不一致,请重新输入!");
        if (refusal.isEmpty())
            return true;
        modFunction::ShowMessage(refusal, 64, parent);
    }
}

// The answer to the database prompt names no file. Where it names a free place in a folder the
// user can write to, offer to make a new database there; true once the file exists.
bool offerNewDatabase(const QString& answer)
{
    const modFunction::DatabaseMaker& make = databaseMaker();
    const QFileInfo target(answer);
    if (!make || target.fileName().isEmpty() || target.exists() || target.isSymLink()
        || !modIni::CanCreateFilesIn(target.absolutePath()))
        return false;
    const QString path = target.absoluteFilePath();
    QWidget* parent = QApplication::activeWindow();
    if (modFunction::ShowMessage(
            QStringLiteral("没有找到数据库文件:\r\n%1\r\n\r\n是否在这个位置新建一个数据库?").arg(path), 36,
            parent)
        != 6)
        return false;

    Seams::NewAdministrator admin;
    if (!askNewAdministrator(parent, path, &admin))
        return false;
    QString error;
    bool made = false;
    {
        const BusyCursor busy;
        made = make(path, admin.name, admin.password, &error);
    }
    if (made)
        return true;
    // Back to the prompt, which offers the same path again.
    modFunction::ShowMessage(QStringLiteral("新建数据库失败:") + error, 64, parent);
    return false;
}

void fillCombo(QComboBox* combo, const QString& statement)
{
    combo->clear();
    if (combo->isEditable())
        combo->setEditText(QString());
    RecordsetPtr rs = modFunction::Db().OpenRecordset(statement);
    QSignalBlocker block(combo);
    for (; !rs->isEOF(); rs->MoveNext()) {
        const QVariant name = rs->value(0);
        if (!name.isNull())
            combo->addItem(modFunction::ValueText(name));
    }
    rs->Close();
    // Adding items selects the first; the combo's text stays empty until the user picks.
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(QString());
}

} // namespace

namespace modFunction {

QString AppTitle()
{
    return QStringLiteral("- 翠湖苑小区物业管理系统 ");
}

void MarkAsForm(QWidget* form)
{
    form->setProperty(kFormProperty, true);
}

void StampFormCaptions()
{
    const QString suffix = AppTitle();
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        if (!w->property(kFormProperty).toBool())
            continue;
        const QString caption = w->windowTitle();
        if (!caption.contains(suffix))
            w->setWindowTitle(caption + QLatin1Char('-') + suffix);
    }
}

QString DefaultNetworkPath()
{
    return QStringLiteral("/mnt/fileserver/estate/Data.mdb");
}

DatabaseLocation LocateDatabaseFile()
{
    const QString beside = modIni::AppDirectory() + QStringLiteral("Data.mdb");
    QString path = modIni::ReadIniValue(QStringLiteral("DataBaseFilePath"));
    if (!fileExists(path))
        path.clear();
    if (fileExists(beside)) {
        // An old program's file beside the program gives way to the database it was converted
        // into, which the settings file names; the old file itself stays where it was.
        if (!path.isEmpty()) {
            const DatabaseLocation converted = DatabaseLocation::ofFile(path);
            if (converted.isFile() && DatabaseLocation::ofFile(beside).isOldJetFile())
                return converted;
        }
        return DatabaseLocation::ofFile(beside);
    }
    if (!path.isEmpty())
        return DatabaseLocation::ofFile(path);

    // A folder under the database's name is no database; the prompt alone would not say why the
    // program does not take it.
    const auto sayFolder = [](const QString& folder) {
        ShowMessage(
            QStringLiteral("%1 是一个文件夹,不是数据库文件。请把它改名或移走,或者输入数据库文件的位置。")
                .arg(QDir::toNativeSeparators(folder)),
            64, QApplication::activeWindow());
    };
    if (QFileInfo(beside).isDir())
        sayFolder(beside);
    while (!fileExists(path)) {
        if (path.isEmpty())
            path = DefaultNetworkPath();
        path = Seams::dialogs()
                   .input(QApplication::activeWindow(),
                       QStringLiteral("程序同一目录下没有对应数据库,请输入数据位置!"), AppTitle(), path)
                   .trimmed();
        if (path.isEmpty()) {
            Seams::program().endNow(0);
            return {};
        }
        // A database server named instead of a file: the settings keep it for the next start,
        // and the program connects to it now.
        if (DatabaseLocation::namesServer(path)) {
            modIni::WriteIniValue(QStringLiteral("DataBaseServer"), path);
            return DatabaseLocation::of(path);
        }
        if (QFileInfo(path).isDir())
            sayFolder(path);
        else if (!fileExists(path) && offerNewDatabase(path))
            break;
    }
    // Kept whole and absolute, so that a later start from another folder finds the same file.
    path = QFileInfo(path).absoluteFilePath();
    modIni::WriteIniValue(QStringLiteral("DataBaseFilePath"), path);
    return DatabaseLocation::ofFile(path);
}

QString DatabaseServer()
{
    return modIni::ReadIniValue(QStringLiteral("DataBaseServer")).trimmed();
}

void InstallDatabaseLocator()
{
    clsCurrentDb::setServerLocator(&DatabaseServer);
    clsCurrentDb::setPasswordPrompt([](const QString& why) -> std::optional<QString> {
        const QString typed = Seams::dialogs().password(QApplication::activeWindow(), why, AppTitle());
        if (typed.isEmpty())
            return std::nullopt;
        return typed;
    });
    clsCurrentDb::setLocator([] { return LocateDatabaseFile().text(); });
}

void InstallDatabaseMaker(DatabaseMaker maker)
{
    databaseMaker() = std::move(maker);
}

namespace {

AfterLogin& afterLogin()
{
    static AfterLogin step;
    return step;
}

} // namespace

void InstallAfterLogin(AfterLogin step)
{
    afterLogin() = std::move(step);
}

void RunAfterLogin()
{
    if (afterLogin())
        afterLogin()(clsCurrentDb::shared());
}

clsCurrentDb& Db()
{
    return clsCurrentDb::shared();
}

int ShowMessage(const QString& prompt, int code, QWidget* parent)
{
    return Seams::dialogs().message(parent ? parent : QApplication::activeWindow(), prompt, code, AppTitle());
}

void ReleaseDatabase()
{
    clsCurrentDb::releaseShared();
}

void SetTag(QWidget* control, const QString& tag)
{
    control->setProperty(kTagProperty, tag);
}

QString Tag(const QWidget* control)
{
    return control->property(kTagProperty).toString();
}

bool CheckRequiredFields(QWidget* form)
{
    return CheckRequiredFields(form, form->findChildren<QWidget*>());
}

bool CheckRequiredFields(QWidget* form, const QList<QWidget*>& controls)
{
    for (QWidget* control : controls) {
        if (Tag(control) != QLatin1String("1"))
            continue;
        QString text;
        if (auto* field = dynamic_cast<RequiredTextField*>(control))
            text = field->fieldText();
        else if (auto* line = qobject_cast<QLineEdit*>(control))
            text = line->text();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
            text = plain->toPlainText();
        else if (auto* rich = qobject_cast<QTextEdit*>(control))
            text = rich->toPlainText();
        else
            continue; // combo boxes, date pickers and the rest are not examined
        if (!text.isEmpty())
            continue;
        ShowMessage(QStringLiteral("必填项,不允许为空!"), 64, form);
        if (auto* field = dynamic_cast<RequiredTextField*>(control))
            field->focusField();
        else
            control->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

QString ValueText(const QVariant& value)
{
    return Lookup::text(value);
}

QString LookupValue(
    const QString& table, const QString& column, const QString& condition, const QVariantList& params)
{
    return Lookup::value(Db(), table, column, condition, params);
}

void FillClassCombo(QComboBox* combo)
{
    fillCombo(combo, QStringLiteral("Select name From tblClass"));
}

void FillCategoryCombo(QComboBox* combo)
{
    fillCombo(combo, QStringLiteral("Select CategoryName From tblCategory"));
}

void FillSubjectCombo(QComboBox* combo)
{
    fillCombo(combo, QStringLiteral("Select 科目 From tblSubject"));
}

} // namespace modFunction
