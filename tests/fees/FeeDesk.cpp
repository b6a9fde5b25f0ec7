/*
 * Builds a fee desk for tests: a shared test database seeded with a small estate, fake dialogs and
 * a main window that opens the fee entry and fee query forms. The constructor must run before any
 * form is opened, and the destructor tears down the window before the database. The static helpers
 * act on widgets through QTest mouse and key events so each form's own handlers run. The remaining
 * members read back what was stored or shown: charges through the test's own connection, grid
 * columns through the view's model, and messages drained from the fake dialogs.
 */
#include "FeeDesk.h"

#include <LoginState.h>
#include <MainWindows.h>
#include <PgCluster.h>
#include <RecordsetModel.h>
#include <Typing.h>
#include <UsrText.h>
#include <frmRoom1.h>
#include <frmRoom2.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

int ActingDialogs::message(QWidget* parent, const QString& prompt, int code, const QString& title)
{
    // The action is moved out and cleared before it runs, so it fires for one question only, and
    // the action itself may queue another without having it wiped afterwards.
    if (code == 36 && whileNextQuestionOpen) {
        const std::function<void()> happening = std::move(whileNextQuestionOpen);
        whileNextQuestionOpen = {};
        happening();
    }
    // The question is still recorded and answered as FakeDialogs does it, after the action has
    // changed the database underneath the open question.
    return FakeDialogs::message(parent, prompt, code, title);
}

FeeDesk::FeeDesk()
{
    QApplication::setQuitOnLastWindowClosed(false);
    fakes = Fakes::install();
    dialogs = new ActingDialogs;
    // Seams takes ownership of the dialogs object; the raw pointers kept in dialogs and
    // fakes.dialogs stay valid only while that installation lasts.
    Seams::install(std::unique_ptr<Seams::Dialogs>(dialogs));
    fakes.dialogs = dialogs;
    db = std::make_unique<TestDatabase>();
    db->useAsShared();
    // The fee forms are opened with this user level already set; the destructor clears it again.
    LoginState::CurrentUserLevel = QStringLiteral("2");

    db->exec(QStringLiteral(
        "INSERT INTO tblClass (ID, Name) VALUES (1, '按读数'), (2, '固定收费'), (3, '按面积')"));
    db->exec(QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 2.5, 1), "
                            "(2, '卫生费', 10, 2), (3, '物业费', 1.2, 3)"));
    db->exec(QStringLiteral(
        "INSERT INTO tblCategory (ID, CategoryName) VALUES (1, '1号楼'), (2, '2号楼'), (3, '3号楼')"));
    db->exec(QStringLiteral("INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName) VALUES "
                            "(1, 1, '101'), (2, 1, '102'), (3, 2, '101'), (4, 2, '201')"));
    db->exec(QStringLiteral("INSERT INTO tblMember (ID, 编号, 名字, SubCategoryID) VALUES "
                            "(1, '0001', '住户甲', 1), (2, '0002', '住户乙', 3), (3, '0003', '住户丙', 4)"));

    // Each menu command maps to a factory, so the window builds a fresh form each time the command
    // is opened.
    WindowList windows {
        {FormCommand::FeeEntry, [] { return new frmRoom1; }},
        {FormCommand::FeeQuery, [] { return new frmRoom2; }},
    };
    window = std::make_unique<mdiFrm>(windows);
    MainWindows::showActive(window.get(), 1100, 720);
}

FeeDesk::~FeeDesk()
{
    // The window and its forms go first, so no form is still using the database when it is
    // released.
    window.reset();
    db.reset();
    LoginState::CurrentUserLevel.clear();
}

frmRoom1* FeeDesk::openEntry()
{
    return MainWindows::open<frmRoom1>(*window, FormCommand::FeeEntry);
}

frmRoom2* FeeDesk::openQuery()
{
    return MainWindows::open<frmRoom2>(*window, FormCommand::FeeQuery);
}

void FeeDesk::click(QAbstractButton* button)
{
    // A disabled or hidden button aborts the whole run instead of letting a test pass after
    // clicking nothing.
    if (!button->isEnabled() || !button->isVisible())
        qFatal("button %s cannot be clicked", qPrintable(button->text()));
    QTest::mouseClick(button, Qt::LeftButton);
}

void FeeDesk::tick(QCheckBox* box)
{
    // The box must hold focus before the space bar toggles it; a mouse click is not used here.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
}

void FeeDesk::type(QLineEdit* field, const QString& text)
{
    if (!field->isEnabled())
        qFatal("field %s is disabled", qPrintable(field->objectName()));
    typeInto(field, text);
}

void FeeDesk::type(QComboBox* combo, const QString& text)
{
    type(combo->lineEdit(), text);
}

bool FeeDesk::pick(QComboBox* combo, const QString& text)
{
    // Only an exact match counts, so for example "101" does not match "1010".
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index < 0)
        return false;
    combo->setFocus(Qt::MouseFocusReason);
    // The direction comes from where the combo stands now: from index 0 to index 2 it presses Down
    // twice, from 3 to 1 it presses Up twice.
    const Qt::Key key = index >= combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
    // The guard allows at most count + 1 presses, so a combo that ignores the keys cannot keep the
    // loop running forever.
    for (int guard = 0; combo->currentIndex() != index && guard <= combo->count(); ++guard)
        QTest::keyClick(combo, key);
    // Both the index and the shown text must agree, so a combo that reached the index but shows
    // other text counts as a failure.
    return combo->currentIndex() == index && combo->currentText() == text;
}

QStringList FeeDesk::items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

void FeeDesk::fillEntry(frmRoom1* form, const QString& building, const QString& room, const QString& item,
    const QDate& date, const QString& count, const QString& collector)
{
    // A name that is not in the list is typed instead, which lets a test enter a building, room or
    // item the lists do not offer.
    if (!pick(form->comCategory(), building))
        type(form->comCategory(), building);
    if (!pick(form->comSubCategory(), room))
        type(form->comSubCategory(), room);
    if (!pick(form->comSubject(), item))
        type(form->comSubject(), item);
    form->DTPicker1()->setDate(date);
    // A null count leaves the box and the field alone. An empty but non-null string still ticks
    // the box and types nothing.
    if (!count.isNull()) {
        // The box is ticked only when it is clear, because ticking it again would clear it.
        if (!form->Check1()->isChecked())
            tick(form->Check1());
        type(form->txtCount(), count);
    }
    type(form->UsrText1()->txtText1(), collector);
}

qlonglong FeeDesk::addCharge(
    int member, int subject, const QVariant& count, const QString& date, const QString& collector)
{
    // RETURNING ID hands back the new row's key in the same statement as the insert.
    return db
        ->exec(QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 收款人) "
                              "VALUES (?, ?, ?, ?, ?) RETURNING ID"),
            {member, subject, count, date, collector})
        .toLongLong();
}

QStringList FeeDesk::charges() const
{
    // Read on a connection of the test's own, so that what the program wrote is seen as stored.
    QStringList out;
    // One query runs per row, with OFFSET i in ID order, so the list follows ID order. Any NULL
    // column makes the whole concatenation NULL, and that row comes back as an empty string.
    const int n = db->count(QStringLiteral("tblAccount"));
    for (int i = 0; i < n; ++i) {
        const QString row
            = db->exec(QStringLiteral("SELECT MemberID || '/' || SubjectID || '/' || %1 || '/' || "
                                      "isDate || '/' || 收款人 FROM tblAccount ORDER BY ID LIMIT 1 OFFSET ?")
                           .arg(TestEngine::realText(QStringLiteral("isCount"))),
                    {i})
                  .toString();
        out << row;
    }
    return out;
}

QStringList FeeDesk::column(const QTableView* grid, const QString& heading)
{
    QStringList out;
    const QAbstractItemModel* model = grid->model();
    if (!model)
        return out;
    for (int c = 0; c < model->columnCount(); ++c) {
        // Every column with the heading is appended, so two columns with the same heading give
        // both columns one after the other.
        if (model->headerData(c, Qt::Horizontal).toString() != heading)
            continue;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, c).data().toString();
    }
    return out;
}

QStringList FeeDesk::takeMessages()
{
    // The messages are taken and then cleared, so the next call returns only the boxes shown after
    // this one.
    const QStringList out = fakes.dialogs->messages();
    fakes.dialogs->clear();
    return out;
}
