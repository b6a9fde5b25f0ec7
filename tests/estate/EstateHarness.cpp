/*
 * Drives the estate application's main window for widget tests. The constructor installs fakes,
 * creates a test database and makes it the shared one, sets the current user level to "1" and
 * shows an MDI window that can create four master-data forms. The helpers open a form by command,
 * click toolbar buttons and list items, type into fields and read them back, and insert table rows
 * directly. They report failure through false, null or a marker text rather than asserting, so
 * each test decides what a failure means.
 */
#include "EstateHarness.h"

#include <KeyedList.h>
#include <LoginState.h>
#include <MasterDataForm.h>
#include <Typing.h>
#include <frmCategory.h>
#include <frmClass.h>
#include <frmSubCategory.h>
#include <frmSubject.h>
#include <mdiFrm.h>
#include <usrBar.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <SqlText.h>

EstateHarness::EstateHarness()
    : m_fakes(Fakes::install())
    , m_db(std::make_unique<TestDatabase>())
{
    m_db->useAsShared();
    LoginState::CurrentUserLevel = QStringLiteral("1");
    WindowList windows {
        {FormCommand::Category, [] { return new frmCategory; }},
        {FormCommand::SubCategory, [] { return new frmSubCategory; }},
        {FormCommand::Class, [] { return new frmClass; }},
        {FormCommand::Subject, [] { return new frmSubject; }},
    };
    m_main = std::make_unique<mdiFrm>(windows);
    m_main->resize(1000, 700);
    m_main->show();
    // A window that never becomes exposed only logs a warning, and construction goes on.
    if (!QTest::qWaitForWindowExposed(m_main.get()))
        qWarning("main window not exposed");
    QApplication::setActiveWindow(m_main.get());
}

EstateHarness::~EstateHarness()
{
    // Teardown runs in the reverse order of creation: the window first, then the database, then
    // the user level.
    m_main.reset();
    m_db.reset();
    LoginState::CurrentUserLevel.clear();
}

MasterDataForm* EstateHarness::open(FormCommand command)
{
    auto* form = qobject_cast<MasterDataForm*>(m_main->openForm(command));
    // Pending events are processed only when the opened window is a MasterDataForm. Any other
    // window yields null.
    if (form)
        QApplication::processEvents();
    return form;
}

bool EstateHarness::click(QWidget* form, const char* buttonName)
{
    auto* button = toolbar(form)->findChild<QPushButton*>(QLatin1String(buttonName));
    // A missing, disabled or hidden button gives false instead of a click.
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool EstateHarness::clickItem(KeyedList* list, QTreeWidgetItem* item)
{
    if (!list || !item)
        return false;
    list->scrollToItem(item);
    const QRect rect = list->visualItemRect(item);
    // After scrolling, the item's centre must lie inside the viewport, otherwise nothing is
    // clicked.
    if (!rect.isValid() || !list->viewport()->rect().contains(rect.center()))
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

bool EstateHarness::clickItem(KeyedList* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    // The text must match exactly one item. No match or duplicate matches give false.
    return found.size() == 1 && clickItem(list, found.first());
}

bool EstateHarness::type(QWidget* form, const char* fieldName, const QString& text)
{
    QWidget* field = form->findChild<QWidget*>(QLatin1String(fieldName));
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    // For a combo box, typing goes into its line edit. A combo without one ends in false.
    if (auto* combo = qobject_cast<QComboBox*>(field))
        edit = combo->lineEdit();
    if (!edit || !edit->isEnabled())
        return false;
    typeInto(edit, text);
    // Returns true only when the field ends up holding exactly the typed text.
    return edit->text() == text;
}

QString EstateHarness::text(QWidget* form, const char* fieldName)
{
    QWidget* field = form->findChild<QWidget*>(QLatin1String(fieldName));
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->currentText();
    // A missing field yields a marker naming it, so a comparison against it fails with a readable
    // value.
    return QStringLiteral("<no field %1>").arg(QLatin1String(fieldName));
}

usrBar* EstateHarness::toolbar(QWidget* form)
{
    return form->findChild<usrBar*>(QStringLiteral("usrBar1"));
}

KeyedList* EstateHarness::list(QWidget* form, const char* name)
{
    return form->findChild<KeyedList*>(QLatin1String(name));
}

bool EstateHarness::saveEnabled(QWidget* form)
{
    auto* save = toolbar(form)->findChild<QPushButton*>(QStringLiteral("IsBSave"));
    return save && save->isEnabled();
}

qlonglong EstateHarness::insert(const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList quoted;
    QStringList marks;
    for (const QString& c : columns) {
        quoted << SqlText::quotedIdentifier(c);
        marks << QStringLiteral("?");
    }
    // Column names are quoted and values bound as parameters. The returned ID comes from RETURNING
    // ID, so the table must have an ID column.
    return m_db
        ->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ID")
                   .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values)
        .toLongLong();
}
