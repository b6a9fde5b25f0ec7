/*
 * A Qt test of concurrent edits: the program's window reads a record, the test's own connection
 * changes it, then the window saves. Each desk lists a window's table, A's column, B's other
 * column and four callbacks that seed, select, edit and save, and read back what is shown. The
 * data function makes one row per desk for B changing A's column, plus one for B changing another
 * column when the desk has one. Every row checks that B's value survives. A's must then stand with
 * no conflict message, or be refused with exactly one message while the window shows B's value.
 */
#include <EstateHarness.h>
#include <FakeSeams.h>
#include <KeyedList.h>
#include <LoginCheck.h>
#include <LoginState.h>
#include <MainWindows.h>
#include <MasterDataForm.h>
#include <PasswordHash.h>
#include <ProgramWindows.h>
#include <RecordsetModel.h>
#include <ResidentsDesk.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <frmUser.h>
#include <mdiFrm.h>

#include <QLineEdit>
#include <QTableView>
#include <QtTest>
#include <functional>

// Two workstations on one record: A is the program, with a window showing the record; B is a
// connection of the test's own that changes the record after A's window read it. A's save then
// writes only what the clerk changed, and only over what the window showed: B's change to another
// column stays beside A's, and B's change to the same column refuses A's save, keeps B's value and
// shows it to A. The same rule in every window that edits records.
class tst_Workstations : public QObject
{
    Q_OBJECT

    struct Desk
    {
        FormCommand command;
        QString table;
        QString column; // what A changes
        // Empty when the table offers no second column, in which case the data function makes only
        // the same-column row.
        QString otherColumn; // what B changes when it is not A's column
        // Adds the record; returns its ID.
        std::function<qlonglong(TestDatabase&)> seed;
        // Chooses the record in the open window, which shows it.
        std::function<void(ChildForm*)> choose;
        // Changes A's column of the chosen record to the value and saves.
        std::function<void(ChildForm*, const QString&)> editAndSave;
        // What the window shows of A's column now.
        std::function<QString(ChildForm*)> shown;
    };

    // Rebuilt on each call, so the data function and the test slot index the same desks in the
    // same order.
    static QList<Desk> desks()
    {
        // Returns an edit-and-save callback for a master-data form that types into the named
        // field. A failing QVERIFY inside the lambda records the failure and returns only from the
        // lambda.
        const auto saveMaster = [](const char* field) {
            return [field](ChildForm* form, const QString& value) {
                auto* master = qobject_cast<MasterDataForm*>(form);
                QVERIFY(master);
                QVERIFY(EstateHarness::click(master, "IsBEdit"));
                QVERIFY(EstateHarness::type(master, field, value));
                QVERIFY(EstateHarness::click(master, "IsBSave"));
            };
        };
        const auto masterField = [](const char* field) {
            return [field](ChildForm* form) { return EstateHarness::text(form, field); };
        };
        const auto chooseItem = [](const QString& item) {
            return
                [=](ChildForm* form) { QVERIFY(EstateHarness::clickItem(EstateHarness::list(form), item)); };
        };
        // In each entry the value typed through the window is expected back in the column field,
        // and B's write goes to otherColumn or, for the same-column row, to column.
        return {
            {FormCommand::Member, QStringLiteral("tblMember"), QStringLiteral("备注"),
                QStringLiteral("联系电话"),
                [](TestDatabase& db) {
                    return db
                        .exec(QStringLiteral(
                            "INSERT INTO tblMember (编号, 名字, 性别, 年龄, 联系电话, 备注, 民族) "
                            "VALUES ('0001', '张三', '男', 40, '13800000000', '老住户', '汉') "
                            "RETURNING ID"))
                        .toLongLong();
                },
                [](ChildForm* form) {
                    ResidentsDesk::clickRow(ResidentsDesk::child<QTableView>(form, "dg"), 0);
                },
                [](ChildForm* form, const QString& value) {
                    ResidentsDesk::click(form, "IsBEdit");
                    ResidentsDesk::type(ResidentsDesk::child<UsrText>(form, "UsrText4"), value);
                    ResidentsDesk::click(form, "IsBSave");
                },
                [](ChildForm* form) { return ResidentsDesk::child<UsrText>(form, "UsrText4")->text(); }},
            {FormCommand::Category, QStringLiteral("tblCategory"), QStringLiteral("Note"),
                QStringLiteral("DyNum"),
                [](TestDatabase& db) {
                    return db
                        .exec(QStringLiteral("INSERT INTO tblCategory (CategoryName, DyNum, Mj, Note) VALUES "
                                             "('1号楼', '2', '300', '北区') RETURNING ID"))
                        .toLongLong();
                },
                chooseItem(QStringLiteral("1号楼")), saveMaster("txtMan"), masterField("txtMan")},
            {FormCommand::SubCategory, QStringLiteral("tblSubCategory"), QStringLiteral("Note"),
                QStringLiteral("pp"),
                [](TestDatabase& db) {
                    db.exec(QStringLiteral("INSERT INTO tblCategory (ID, CategoryName) VALUES (1, '1号楼')"));
                    return db
                        .exec(QStringLiteral(
                            "INSERT INTO tblSubCategory (CategoryID, SubCategoryName, pp, BuyDay, "
                            "Note) VALUES (1, '101', '两室', '60', '朝南') RETURNING ID"))
                        .toLongLong();
                },
                [](ChildForm* form) {
                    QVERIFY(EstateHarness::clickItem(
                        EstateHarness::list(form, "lvwCategory"), QStringLiteral("1号楼")));
                    QVERIFY(EstateHarness::clickItem(EstateHarness::list(form), QStringLiteral("101")));
                },
                saveMaster("txtNote"), masterField("txtNote")},
            {FormCommand::Class, QStringLiteral("tblClass"), QStringLiteral("Name"), QString(),
                [](TestDatabase& db) {
                    return db.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按户') RETURNING ID"))
                        .toLongLong();
                },
                chooseItem(QStringLiteral("按户")), saveMaster("txtClassName"), masterField("txtClassName")},
            {FormCommand::Subject, QStringLiteral("tblSubject"), QStringLiteral("单价"),
                QStringLiteral("科目"),
                [](TestDatabase& db) {
                    db.exec(QStringLiteral("INSERT INTO tblClass (ID, Name) VALUES (1, '按读数')"));
                    return db
                        .exec(QStringLiteral("INSERT INTO tblSubject (科目, 单价, ClassID) VALUES ('水费', "
                                             "2.5, 1) RETURNING ID"))
                        .toLongLong();
                },
                chooseItem(QStringLiteral("水费")), saveMaster("txtPrice"), masterField("txtPrice")},
            {FormCommand::UserSetting, QStringLiteral("tblUser"), QStringLiteral("PassWord"),
                QStringLiteral("UserLevel"),
                [](TestDatabase& db) {
                    // Seeded at level 3 with a known password, so that B's level change to 2 and
                    // A's password change are both visible afterwards.
                    db.addUser(QStringLiteral("张三"), QStringLiteral("old-secret"), 3);
                    return db.exec(QStringLiteral("SELECT UserKey FROM tblUser WHERE UserName = '张三'"))
                        .toLongLong();
                },
                [](ChildForm*) {},
                [](ChildForm* form, const QString& value) {
                    // The password cell's editor, as the clerk opens it: click, F2, type, Enter.
                    auto* users = qobject_cast<frmUser*>(form);
                    QVERIFY(users);
                    QTableView* grid = users->dgUser();
                    // Scans the first column for the user's name; the password cell is column 1 of
                    // that row.
                    int row = 0;
                    while (row < users->userModel()->rowCount()
                        && users->userModel()->index(row, 0).data().toString() != QStringLiteral("张三"))
                        ++row;
                    const QRect cell = grid->visualRect(users->userModel()->index(row, 1));
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    // The zero wait lets the click's selection settle before F2 asks the view to
                    // open the cell's editor.
                    QTest::qWait(0);
                    QTest::keyClick(grid, Qt::Key_F2);
                    auto* editor = grid->findChild<QLineEdit*>(QStringLiteral("txtNewPassword"));
                    QVERIFY(editor && editor->isVisible());
                    QTest::keyClicks(editor, value);
                    QTest::keyClick(editor, Qt::Key_Return);
                    // The short wait lets the commit on Enter reach the save before the test reads
                    // the database.
                    QTest::qWait(20);
                },
                [](ChildForm* form) {
                    // Reads the password back from the window's recordset, not the grid cell, and
                    // returns empty when the user is not listed.
                    const RecordsetPtr rs = qobject_cast<frmUser*>(form)->recordset();
                    for (int row = 0; row < rs->RecordCount(); ++row) {
                        if (rs->valueAt(row, rs->fieldIndex(QStringLiteral("UserName"))).toString()
                            == QStringLiteral("张三"))
                            return rs->valueAt(row, rs->fieldIndex(QStringLiteral("PassWord"))).toString();
                    }
                    return QString();
                }},
        };
    }

    // Names the data rows; "?" covers commands that desks never lists.
    static QString tagOf(FormCommand command)
    {
        switch (command) {
        case FormCommand::Member:
            return QStringLiteral("register");
        case FormCommand::Category:
            return QStringLiteral("buildings");
        case FormCommand::SubCategory:
            return QStringLiteral("rooms");
        case FormCommand::Class:
            return QStringLiteral("count types");
        case FormCommand::Subject:
            return QStringLiteral("charge items");
        case FormCommand::UserSetting:
            return QStringLiteral("user grid");
        default:
            return QStringLiteral("?");
        }
    }

    Fakes m_fakes {};
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<mdiFrm> m_main;

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        // Set once before any row seeds a user or hashes B's password.
        PasswordHash::useFastParametersForTests();
    }

    void init()
    {
        m_fakes = Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
        LoginState::CurrentUserName = QStringLiteral("admin");
        LoginState::CurrentUserLevel = QStringLiteral("1");
        m_main = std::make_unique<mdiFrm>(programWindows());
        MainWindows::showActive(m_main.get(), 1100, 760);
    }

    void cleanup()
    {
        // Any dialog the fakes did not expect fails the row before teardown.
        QVERIFY2(m_fakes.dialogs->unexpected.isEmpty(), qPrintable(m_fakes.dialogs->unexpected.join(u'|')));
        m_main.reset();
        clsCurrentDb::releaseShared();
        m_db.reset();
        LoginState::CurrentUserLevel.clear();
    }

    void editNeverUndoesAnotherWorkstation_data()
    {
        QTest::addColumn<int>("desk");
        QTest::addColumn<bool>("sameColumn");
        const QList<Desk> all = desks();
        for (int i = 0; i < all.size(); ++i) {
            if (!all[i].otherColumn.isEmpty())
                QTest::addRow("%s, another column: both stay", qPrintable(tagOf(all[i].command)))
                    << i << false;
            QTest::addRow("%s, the same column: refused", qPrintable(tagOf(all[i].command))) << i << true;
        }
    }

    void editNeverUndoesAnotherWorkstation()
    {
        QFETCH(int, desk);
        QFETCH(bool, sameColumn);
        const Desk d = desks()[desk];
        const qlonglong id = d.seed(*m_db);
        // The user table is keyed by UserKey, every other desk table by ID, and both the update
        // and the reads use this key.
        const QString key
            = d.table == QLatin1String("tblUser") ? QStringLiteral("UserKey") : QStringLiteral("ID");
        ChildForm* form = m_main->runFormCommand(d.command);
        QVERIFY(form);
        // Lets the opened window finish loading its rows before the record is selected.
        QApplication::processEvents();
        d.choose(form);

        // B changes the record after A's window showed it.
        const QString changed = sameColumn ? d.column : d.otherColumn;
        // B writes a value of the column's kind: a real hash for the password, numbers for the
        // level and the price, text otherwise.
        const QVariant bValue = changed == QLatin1String("PassWord")
            ? QVariant(PasswordHash::hash(QStringLiteral("b-secret")))
            : changed == QLatin1String("UserLevel") ? QVariant(2)
            : changed == QStringLiteral("单价")     ? QVariant(3.5)
                                                    : QVariant(QStringLiteral("B改的"));
        // Table and column come from the desk list and are quoted into the statement; the value
        // and the key are bound.
        m_db->exec(
            QStringLiteral("UPDATE %1 SET \"%2\" = ? WHERE %3 = ?").arg(d.table, changed, key), {bValue, id});

        // 2.8 differs from both the seeded price 2.5 and B's 3.5, so the stored price shows whose
        // save stood.
        const QString aValue = d.column == QStringLiteral("单价") ? QStringLiteral("2.8")
            : d.column == QLatin1String("PassWord")               ? QStringLiteral("a-secret")
                                                                  : QStringLiteral("A改的");
        d.editAndSave(form, aValue);
        // Lets the save and any dialog it raises finish before the database and messages are
        // checked.
        QApplication::processEvents();

        const QVariant aStored = m_db->exec(
            QStringLiteral("SELECT \"%1\" FROM %2 WHERE %3 = ?").arg(d.column, d.table, key), {id});
        const QVariant bStored = m_db->exec(
            QStringLiteral("SELECT \"%1\" FROM %2 WHERE %3 = ?").arg(changed, d.table, key), {id});
        // Required in both cases: A's save must never overwrite what B wrote.
        QCOMPARE(bStored, bValue);
        const QStringList messages = m_fakes.dialogs->messages();
        if (!sameColumn) {
            // Both changes stand.
            QCOMPARE(messages.filter(QStringLiteral("其他工作站")), QStringList());
            if (d.column == QLatin1String("PassWord"))
                QVERIFY(LoginCheck::check(QStringLiteral("张三"), aValue).has_value());
            else
                QCOMPARE(aStored.toString(), aValue);
            return;
        }
        // Refused: one message says so, B's value stays, and A's window shows it.
        QCOMPARE(messages.filter(QStringLiteral("已被其他工作站修改")).size(), 1);
        // The single conflict message must also say that A's change was not saved.
        QVERIFY(messages.filter(QStringLiteral("已被其他工作站修改"))
                    .first()
                    .contains(QStringLiteral("您的修改没有保存")));
        // Retried until the window shows B's value; for the price, the expected text is "3.5".
        QTRY_COMPARE(
            d.shown(form), changed == QStringLiteral("单价") ? QStringLiteral("3.5") : bValue.toString());
    }
};

ESTATE_TEST_MAIN(tst_workstations, tst_Workstations)
#include "tst_workstations.moc"
