// The cycle the four master-data windows share, driven as a user drives it: one table of
// windows, each test run once per window.
#include "EstateHarness.h"
#include "WindowCases.h"

#include <KeyedList.h>
#include <LoginState.h>
#include <MasterDataForm.h>
#include <PgCluster.h>
#include <TestPrograms.h>
#include <Twips.h>
#include <clsCurrentDb.h>
#include <mdiFrm.h>
#include <modFunction.h>
#include <usrBar.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

class tst_MasterData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // All data functions share windows(), so each of these tests runs once per window case under
    // that case's tag.
    void addEditDelete_data() { windows(); }
    void addEditDelete();
    void newNameAlreadyPresentIsRefused_data() { windows(); }
    void newNameAlreadyPresentIsRefused();
    void editMayNotTakeAnotherRecordsName_data() { windows(); }
    void editMayNotTakeAnotherRecordsName();
    void onlySuperAdministratorsDelete_data() { windows(); }
    void onlySuperAdministratorsDelete();
    void requiredFieldsInTheirOrder_data() { windows(); }
    void requiredFieldsInTheirOrder();
    // This test has its own rows: three faults for each window.
    void failedSaveKeepsTheEntry_data();
    void failedSaveKeepsTheEntry();
    void deleteRefusedWhileRecordsDependOnIt_data() { windows(); }
    void deleteRefusedWhileRecordsDependOnIt();
    void captionListsAndTabOrder_data() { windows(); }
    void captionListsAndTabOrder();

private:
    // Each row carries only the index into windowCases(), and the test looks the case up again
    // from it.
    static void windows();
    // Opens the window of the row's case over its seeded database, ready to work on records.
    MasterDataForm* openCase(const WindowCase& c);
    // Returns false at the first field that cannot be typed into, leaving the remaining fields as
    // they were.
    bool typeEntry(MasterDataForm* form, const WindowCase& c, const QString& name);
    QString stored(const WindowCase& c, const QString& column, qlonglong id);
    QVariant idNamed(const WindowCase& c, const QString& name);

    // A fresh harness is built in init() for each test function and each row, and destroyed in
    // cleanup().
    std::unique_ptr<EstateHarness> h;
    // The ID of the record the case seeded, set by openCase().
    qlonglong m_existing = 0;
};

void tst_MasterData::initTestCase()
{
    // Closing a form's window must not quit the application between tests.
    QApplication::setQuitOnLastWindowClosed(false);
    // Another workstation's lock fails a statement quickly.
    clsCurrentDb::setBusyTimeout(200);
}

void tst_MasterData::init()
{
    h = std::make_unique<EstateHarness>();
}

void tst_MasterData::cleanup()
{
    // Unexpected dialogs are checked before the harness is destroyed, because destroying it
    // discards the dialog record; the list is joined with '|' for the failure text.
    QVERIFY2(h->dialogs().unexpected.isEmpty(), qPrintable(h->dialogs().unexpected.join(u'|')));
    h.reset();
}

void tst_MasterData::windows()
{
    QTest::addColumn<int>("window");
    for (std::size_t i = 0; i < windowCases().size(); ++i)
        QTest::newRow(windowCases()[i].tag) << int(i);
}

MasterDataForm* tst_MasterData::openCase(const WindowCase& c)
{
    // The seed must run before the window opens, so the list loads with the seeded record already
    // in it.
    m_existing = c.seed(*h);
    MasterDataForm* form = h->open(c.command);
    // A failed open or a refused afterOpen returns null, and the caller's QVERIFY(form) then ends
    // the test.
    if (!form || !c.afterOpen(form))
        return nullptr;
    return form;
}

bool tst_MasterData::typeEntry(MasterDataForm* form, const WindowCase& c, const QString& name)
{
    for (const WindowCase::Entry& e : c.entry) {
        // Only the name field gets the given name; every other field gets its case value. The same
        // entries can therefore save a new record, a duplicate name or a renamed one.
        if (!EstateHarness::type(form, e.field, e.field == QLatin1String(c.nameField) ? name : e.typed))
            return false;
    }
    return true;
}

QString tst_MasterData::stored(const WindowCase& c, const QString& column, qlonglong id)
{
    // The column goes in double quotes because column names may be Chinese or reserved words; the
    // ID is bound as a parameter.
    return modFunction::ValueText(
        h->db().exec(QStringLiteral("SELECT \"%1\" FROM %2 WHERE ID = ?").arg(column, c.table), {id}));
}

QVariant tst_MasterData::idNamed(const WindowCase& c, const QString& name)
{
    // The tests treat an invalid result as no row having that name.
    return h->db().exec(
        QStringLiteral("SELECT ID FROM %1 WHERE \"%2\" = ?").arg(c.table, c.nameColumn), {name});
}

void tst_MasterData::addEditDelete()
{
    QFETCH(int, window);
    const WindowCase& c = windowCases()[window];
    MasterDataForm* form = openCase(c);
    QVERIFY(form);
    KeyedList* lvw = EstateHarness::list(form);
    // Only the seeded record is listed at first. Its key is "a" followed by its ID, for example
    // "a1" for ID 1.
    QCOMPARE(lvw->topLevelItemCount(), 1);
    QCOMPARE(KeyedList::keyOf(lvw->topLevelItem(0)), QStringLiteral("a%1").arg(m_existing));
    QVERIFY(!lvw->topLevelItem(0)->icon(0).isNull());

    // A new record.
    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    // CurrentSate is 1 while adding, 2 while editing and 0 otherwise, as the checks throughout
    // this file show.
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 1);
    // The first entry's own value is passed as the name, so the new record's name is that value.
    QVERIFY(typeEntry(form, c, c.entry.first().typed));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages(), QStringList());
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 0);
    const QVariant id = idNamed(c, c.entry.first().typed);
    QVERIFY(id.isValid());
    // Each column must hold the case's stored form of the value, which may differ from the text
    // typed.
    for (const WindowCase::Entry& e : c.entry)
        QCOMPARE(stored(c, e.column, id.toLongLong()), e.stored);
    QTreeWidgetItem* added = lvw->itemWithKey(QStringLiteral("a%1").arg(id.toLongLong()));
    QVERIFY(added);
    QCOMPARE(added->text(0), c.entry.first().typed);
    QCOMPARE(lvw->topLevelItemCount(), 2);

    // Clicking it shows it whole, after clicking the other record first.
    QVERIFY(EstateHarness::clickItem(lvw, c.existingName));
    QCOMPARE(EstateHarness::text(form, c.nameField), c.existingName);
    QVERIFY(EstateHarness::clickItem(lvw, c.entry.first().typed));
    QCOMPARE(form->chosenId(), id.toString());
    for (const WindowCase::Entry& e : c.entry)
        QCOMPARE(EstateHarness::text(form, e.field), e.typed);

    // Edited to a name full of what SQL text would take for its own.
    const QString odd = QStringLiteral("O'Brien \"5\"; -- 100%_\\ 号");
    QVERIFY(EstateHarness::click(form, "IsBEdit"));
    QVERIFY(EstateHarness::type(form, c.nameField, odd));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages(), QStringList());
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 0);
    QCOMPARE(stored(c, c.nameColumn, id.toLongLong()), odd);
    // The edit rewrote the row instead of adding one: the table still has two rows.
    QCOMPARE(h->db().count(c.table), 2);
    QVERIFY(lvw->itemWithKey(QStringLiteral("a%1").arg(id.toLongLong())));
    QCOMPARE(lvw->itemWithKey(QStringLiteral("a%1").arg(id.toLongLong()))->text(0), odd);

    // 删除 answered No keeps it, Yes removes it and only it.
    QVERIFY(EstateHarness::clickItem(lvw, odd));
    // The question quotes the record's name, so this check also shows the odd name reaching the
    // dialog unchanged.
    const QString question = QStringLiteral("您确定要删除 名称:") + odd + QStringLiteral(" 的信息?");
    // The answer is queued for the next message box only.
    h->dialogs().answerMessage(7);
    QVERIFY(EstateHarness::click(form, "IsBDelData"));
    QCOMPARE(h->dialogs().messages(), QStringList {question});
    // Code 36 is the one ActingDialogs treats as a question.
    QCOMPARE(h->dialogs().shown.last().code, 36);
    QCOMPARE(h->db().count(c.table), 2);
    QCOMPARE(lvw->topLevelItemCount(), 2);

    h->dialogs().answerMessage(6);
    QVERIFY(EstateHarness::click(form, "IsBDelData"));
    // Messages pile up over the whole test, so the second delete makes two copies of the question.
    QCOMPARE(h->dialogs().messages(), QStringList({question, question}));
    QCOMPARE(h->db().count(c.table), 1);
    QVERIFY(idNamed(c, c.existingName).isValid());
    QCOMPARE(lvw->topLevelItemCount(), 1);
    QCOMPARE(lvw->topLevelItem(0)->text(0), c.existingName);

    // The deleted record is still the chosen one; saving an edit of it says it is gone.
    QVERIFY(EstateHarness::click(form, "IsBEdit"));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages().size(), 3);
    QCOMPARE(h->dialogs().messages().last(), QStringLiteral("要修改的记录已不存在,请在列表中重新选择!"));
    // The toolbar stays in editing, because the refused save does not end the edit.
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 2);
    QCOMPARE(h->db().count(c.table), 1);
}

// A record others still refer to stays, with a message that says what and how many; without
// them it goes, as the cycle above shows.
void tst_MasterData::deleteRefusedWhileRecordsDependOnIt()
{
    QFETCH(int, window);
    const WindowCase& c = windowCases()[window];
    MasterDataForm* form = openCase(c);
    QVERIFY(form);
    // The dependent rows are added after the window is open, so the list still shows only the
    // seeded record.
    c.addDependents(*h, m_existing);
    // The four dependent tables are summed before and after, so a delete that cascaded into any of
    // them would change the total.
    const int dependents = h->db().count(QStringLiteral("tblSubCategory"))
        + h->db().count(QStringLiteral("tblMember")) + h->db().count(QStringLiteral("tblSubject"))
        + h->db().count(QStringLiteral("tblAccount"));
    QVERIFY(EstateHarness::clickItem(EstateHarness::list(form), c.existingName));
    h->dialogs().answerMessage(6);
    QVERIFY(EstateHarness::click(form, "IsBDelData"));
    // Yes is answered first, so the refusal comes from the database's dependent rows and not from
    // the user saying No.
    QCOMPARE(h->dialogs().messages(),
        (QStringList {QStringLiteral("您确定要删除 名称:") + c.existingName + QStringLiteral(" 的信息?"),
            QStringLiteral("删除失败:") + c.inUse}));
    // The record is counted by its ID, not its name, so a renamed row would not pass this check.
    QCOMPARE(h->db().count(c.table, QStringLiteral("ID = ?"), {m_existing}), 1);
    QCOMPARE(h->db().count(QStringLiteral("tblSubCategory")) + h->db().count(QStringLiteral("tblMember"))
            + h->db().count(QStringLiteral("tblSubject")) + h->db().count(QStringLiteral("tblAccount")),
        dependents);
    QCOMPARE(EstateHarness::list(form)->topLevelItemCount(), 1);
}

void tst_MasterData::newNameAlreadyPresentIsRefused()
{
    QFETCH(int, window);
    const WindowCase& c = windowCases()[window];
    MasterDataForm* form = openCase(c);
    QVERIFY(form);
    // The count is taken before anything is saved, so the check at the end shows the refused save
    // added no row.
    const int before = h->db().count(c.table);

    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    // Every field gets its case value except the name, which gets the seeded record's name.
    QVERIFY(typeEntry(form, c, c.existingName));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages(), QStringList {c.duplicateMessage});
    // Code 64 here differs from the 36 used for the delete question.
    QCOMPARE(h->dialogs().shown.last().code, 64);
    QCOMPARE(h->db().count(c.table), before);
    // The adding ends, and what was typed stays for another try.
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 0);
    QCOMPARE(EstateHarness::text(form, c.nameField), c.existingName);
    // The first entry is checked through nameField just above, so these rows take the name field
    // to be the first entry.
    for (const WindowCase::Entry& e : c.entry.mid(1))
        QCOMPARE(EstateHarness::text(form, e.field), e.typed);
}

void tst_MasterData::editMayNotTakeAnotherRecordsName()
{
    QFETCH(int, window);
    const WindowCase& c = windowCases()[window];
    MasterDataForm* form = openCase(c);
    QVERIFY(form);
    KeyedList* lvw = EstateHarness::list(form);

    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    QVERIFY(typeEntry(form, c, c.entry.first().typed));
    // The new record is saved before its edit, giving two records to clash.
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    // The new record must be the chosen one before Edit is clicked.
    QVERIFY(EstateHarness::clickItem(lvw, c.entry.first().typed));

    // Renamed to the other record's name: refused, still editing, nothing written.
    QVERIFY(EstateHarness::click(form, "IsBEdit"));
    QVERIFY(EstateHarness::type(form, c.nameField, c.existingName));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages(), QStringList {c.duplicateMessage});
    // Unlike the refused add, a refused edit stays in editing with Save enabled.
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 2);
    QVERIFY(EstateHarness::saveEnabled(form));
    // Only the seeded record holds the existing name, and the edited record still has its own.
    QCOMPARE(h->db().count(c.table, QStringLiteral("\"%1\" = ?").arg(c.nameColumn), {c.existingName}), 1);
    QVERIFY(idNamed(c, c.entry.first().typed).isValid());

    // Keeping its own name is no clash: the edit goes through.
    const WindowCase::Entry* other = c.entry.size() > 1 ? &c.entry[1] : nullptr;
    QVERIFY(EstateHarness::type(form, c.nameField, c.entry.first().typed));
    if (other)
        QVERIFY(EstateHarness::type(form, other->field, QStringLiteral("7")));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    // Still one message: the successful save adds no dialog.
    QCOMPARE(h->dialogs().messages().size(), 1);
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 0);
    QVERIFY(idNamed(c, c.entry.first().typed).isValid());
    if (other)
        QCOMPARE(
            stored(c, other->column, idNamed(c, c.entry.first().typed).toLongLong()), QStringLiteral("7"));
}

void tst_MasterData::onlySuperAdministratorsDelete()
{
    QFETCH(int, window);
    const WindowCase& c = windowCases()[window];
    MasterDataForm* form = openCase(c);
    QVERIFY(form);
    QVERIFY(EstateHarness::clickItem(EstateHarness::list(form), c.existingName));

    // The level is set after the window opened and the record was chosen, so the refusal comes
    // from the delete itself.
    LoginState::CurrentUserLevel = QStringLiteral("2");
    QVERIFY(EstateHarness::click(form, "IsBDelData"));
    // The refusal is the only message: no delete question is asked first.
    QCOMPARE(h->dialogs().messages(), QStringList {QStringLiteral("你没有权限删除")});
    QCOMPARE(h->db().count(c.table), 1);
    QCOMPARE(EstateHarness::list(form)->topLevelItemCount(), 1);
}

void tst_MasterData::requiredFieldsInTheirOrder()
{
    QFETCH(int, window);
    const WindowCase& c = windowCases()[window];
    MasterDataForm* form = openCase(c);
    QVERIFY(form);
    const int before = h->db().count(c.table);

    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    for (const WindowCase::Entry& e : c.entry) {
        // The combo box is left alone; emptying it is not part of this check.
        if (QLatin1String(e.field) != QLatin1String("comClass"))
            QVERIFY(EstateHarness::type(form, e.field, QString()));
    }
    QStringList expected;
    // Each save stops at the next required field in the case's order. Filling that field lets the
    // following save reach the next one, and every stop adds one message.
    for (const char* field : c.requiredOrder) {
        QVERIFY(EstateHarness::click(form, "IsBSave"));
        expected << QStringLiteral("必填项,不允许为空!");
        QCOMPARE(h->dialogs().messages(), expected);
        // The focus must land on the field that is missing, by its object name.
        QCOMPARE(QApplication::focusWidget(), form->findChild<QWidget*>(QLatin1String(field)));
        QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 1);
        QCOMPARE(h->db().count(c.table), before);
        for (const WindowCase::Entry& e : c.entry) {
            if (QLatin1String(e.field) == QLatin1String(field))
                QVERIFY(EstateHarness::type(form, field, e.typed));
        }
    }
    // Fields that are not required may stay empty; the combo box is not looked at by the check.
    QVERIFY(EstateHarness::type(form, "comClass", c.entry.last().typed) || c.command != FormCommand::Subject);
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    // The final save adds no message, and the row appears.
    QCOMPARE(h->dialogs().messages(), expected);
    QCOMPARE(h->db().count(c.table), before + 1);
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 0);
}

void tst_MasterData::failedSaveKeepsTheEntry_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message");
    // Each window gets three rows: an edit with nothing chosen, the database closed while adding,
    // and the file locked while editing. The expected toolbar state is 2 for editing and 1 for
    // adding.
    for (std::size_t i = 0; i < windowCases().size(); ++i) {
        const char* tag = windowCases()[i].tag;
        QTest::addRow("%s, edit before a record was chosen", tag)
            << int(i) << "unchosen" << 2 << QStringLiteral("请先在列表中选择要修改的记录!");
        QTest::addRow("%s, database gone while adding", tag)
            << int(i) << "gone" << 1 << QStringLiteral("保存失败:数据库没有打开");
        QTest::addRow("%s, database locked while editing", tag)
            << int(i) << "locked" << 2
            << (TestEngine::onServer() ? QStringLiteral("保存失败:服务器 ")
                                       : QStringLiteral("保存失败:数据库文件 "));
    }
}

void tst_MasterData::failedSaveKeepsTheEntry()
{
    QFETCH(int, window);
    QFETCH(QString, fault);
    QFETCH(int, state);
    QFETCH(QString, message);
    const WindowCase& c = windowCases()[window];
    MasterDataForm* form = openCase(c);
    QVERIFY(form);
    KeyedList* lvw = EstateHarness::list(form);
    // The rows are copied now so the list can be compared after the failed save.
    const QStringList listBefore = lvw->rows();
    const QString name = QStringLiteral("新名称");

    // The unchosen row clicks Edit without choosing a record; the other editing row chooses the
    // seeded record first.
    if (state == 2) {
        if (fault != QLatin1String("unchosen"))
            QVERIFY(EstateHarness::clickItem(lvw, c.existingName));
        QVERIFY(EstateHarness::click(form, "IsBEdit"));
    } else {
        QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    }
    QVERIFY(typeEntry(form, c, name));
    // The program's own connection is closed after typing, so the save meets a closed database.
    if (fault == QLatin1String("gone"))
        modFunction::Db().Class_Terminate();
    if (fault == QLatin1String("locked")) {
        // An exclusive transaction with a pending insert on the test's own connection holds the
        // lock, so the program's save fails after the 200 ms busy timeout.
        h->db().exec(QStringLiteral("BEGIN EXCLUSIVE"));
        h->db().exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('另一台')"));
    }

    QVERIFY(EstateHarness::click(form, "IsBSave"));
    if (fault == QLatin1String("locked"))
        h->db().exec(QStringLiteral("ROLLBACK"));

    // One message, the toolbar still adding or editing, everything typed still there, the
    // list as it was, the table untouched.
    QCOMPARE(h->dialogs().messages().size(), 1);
    QVERIFY2(
        h->dialogs().messages().first().startsWith(message), qPrintable(h->dialogs().messages().first()));
    if (fault == QLatin1String("locked"))
        QVERIFY(h->dialogs().messages().first().contains(QStringLiteral("正被其他工作站占用")));
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), state);
    QVERIFY(EstateHarness::saveEnabled(form));
    QCOMPARE(EstateHarness::text(form, c.nameField), name);
    // The first entry went through nameField with the new name, so only the rest are compared with
    // their case values.
    for (const WindowCase::Entry& e : c.entry.mid(1))
        QCOMPARE(EstateHarness::text(form, e.field), e.typed);
    QCOMPARE(lvw->rows(), listBefore);
    // The table still has only the seeded record, under its own name.
    QCOMPARE(h->db().count(c.table), 1);
    QCOMPARE(h->db().count(c.table, QStringLiteral("\"%1\" = ?").arg(c.nameColumn), {c.existingName}), 1);

    if (fault == QLatin1String("locked")) {
        // Once the other workstation lets go, the same entry saves.
        QVERIFY(EstateHarness::click(form, "IsBSave"));
        // The successful retry adds no message to the one from the failed save.
        QCOMPARE(h->dialogs().messages().size(), 1);
        QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 0);
        // The retry edited the seeded record, so its ID now holds the new name.
        QCOMPARE(stored(c, c.nameColumn, m_existing), name);
    }
}

void tst_MasterData::captionListsAndTabOrder()
{
    QFETCH(int, window);
    const WindowCase& c = windowCases()[window];
    MasterDataForm* form = openCase(c);
    QVERIFY(form);
    // The SubCategory window's title is not compared.
    if (c.command != FormCommand::SubCategory)
        QCOMPARE(form->windowTitle(), c.caption + QStringLiteral("-") + modFunction::AppTitle());
    auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    QVERIFY(frame);

    const auto check = [&](const char* size) {
        // Pending layout events are processed first, so the sizes read are the ones after the
        // resize.
        QApplication::processEvents();
        const QRect inside = form->rect();
        // The bottom of the toolbar is mapped into form coordinates, because each list must start
        // right under it.
        const int toolbarBottom = EstateHarness::toolbar(form)->mapTo(form, QPoint(0, 0)).y()
            + EstateHarness::toolbar(form)->height();
        for (const char* name : c.lists) {
            KeyedList* list = EstateHarness::list(form, name);
            QVERIFY2(inside.contains(list->geometry()), size);
            QCOMPARE(list->y(), toolbarBottom);
            // 1000 twips is the smallest height a list may have, converted for this form's screen.
            QVERIFY2(list->height() >= Twips::toPixelsY(1000, form), size);
        }
        // Labels whole, and every field inside the window.
        for (QLabel* label : form->findChildren<QLabel*>()) {
            // The rooms window's notice of duplicate room numbers is no field's label.
            if (label->objectName() == QLatin1String("lblDuplicates"))
                continue;
            // A label narrower than its size hint would clip its text.
            QVERIFY2(label->width() >= label->sizeHint().width(), size);
            // The buddy's geometry is in its parent's coordinates and is moved into the form's
            // before the containment test.
            QVERIFY2(inside.contains(label->buddy()->geometry().translated(
                         label->buddy()->parentWidget()->mapTo(form, QPoint(0, 0)))),
                size);
        }
    };
    // Fitted into the main window, and made as small as the window lets itself be made.
    QCOMPARE(frame->size(), h->main().mdiArea()->viewport()->size());
    check("fitted");
    KeyedList* lvw = EstateHarness::list(form);
    // The SubCategory list ends 240 twips short of the form's right edge; the other lists are 500
    // twips narrower than the frame.
    QCOMPARE(lvw->width(),
        c.command == FormCommand::SubCategory ? form->width() - lvw->x() - Twips::toPixelsX(240, form)
                                              : frame->width() - Twips::toPixelsX(500, form));
    // The frame is shrunk to the smallest size the window lets itself be made, and the same layout
    // checks run again.
    frame->resize(frame->minimumSizeHint());
    QVERIFY(frame->width() < 700);
    check("smallest");

    // Tab goes through the fields, then the toolbar, then the lists.
    QStringList chain;
    QWidget* w = form->findChild<QWidget*>(QLatin1String(c.entry.first().field));
    // The walk starts at the first entry field and stops after 40 steps, at a null widget or on
    // returning to the form.
    for (int i = 0; i < 40 && w && w != form; ++i, w = w->nextInFocusChain()) {
        // Only widgets that take Tab focus and have a name not starting with 'q' are kept.
        if (w->focusPolicy() & Qt::TabFocus && !w->objectName().isEmpty()
            && !w->objectName().startsWith(u'q'))
            chain << w->objectName();
    }
    QStringList expected;
    for (const WindowCase::Entry& e : c.entry)
        expected << QLatin1String(e.field);
    expected << QStringList(
        {QStringLiteral("IsBAddNew"), QStringLiteral("IsBEdit"), QStringLiteral("IsBDelData"),
            QStringLiteral("IsBSave"), QStringLiteral("IsBCancel"), QStringLiteral("IsBClose")});
    for (const char* list : c.lists)
        expected << QLatin1String(list);
    // Only the leading part of the chain is compared, so widgets reached after the lists do not
    // matter.
    QCOMPARE(chain.mid(0, expected.size()), expected);
}

ESTATE_TEST_MAIN(tst_masterdata, tst_MasterData)
#include "tst_masterdata.moc"
