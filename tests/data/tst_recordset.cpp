/*
 * Exercises record sets opened through the shared current-database gateway, each test on a fresh
 * test database seeded with three category rows. The tests cover moving through rows, adding,
 * editing and deleting, and compare what the set shows with what direct queries through m_db find
 * in the table. They also cover refused, conflicting and lock-blocked writes, filters and clones
 * that share rows, gateway transactions, read-only queries, and the grid model's write path. init
 * and cleanup bracket every test with a new database, and initTestCase shortens the busy timeout
 * once for the whole run. Two tests drive RowStore directly to check memory growth and exact
 * read-back.
 */
#include <DbError.h>
#include <PgCluster.h>
#include <Recordset.h>
#include <RecordsetModel.h>
#include <RowStore.h>
#include <SqlConnection.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QtTest>

// Record sets over a real database file: what windows see, and what reaches the table.
class tst_Recordset : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Every test body reaches the database through this shared gateway. It works only because init
    // has called useAsShared on the new database first.
    clsCurrentDb& db() { return clsCurrentDb::shared(); }

private slots:
    void init()
    {
        // A new database per test makes the seeded rows take IDs 1, 2 and 3 in insert order. Tests
        // assert those numbers, for example ID 3 first under ORDER BY ID DESC and ID 4 for the
        // next added row.
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
        const QString sql
            = QStringLiteral("INSERT INTO tblCategory (CategoryName, DyNum, Mj, Note) VALUES (?, ?, ?, ?)");
        // Row 1 has a non-empty Note. Several tests read it back as the value a set saw before
        // another connection changed it.
        m_db->exec(sql,
            {QStringLiteral("1号楼"), QStringLiteral("2"), QStringLiteral("3120.5"), QStringLiteral("砖混")});
        // Row 2 gets a typed null Note. Tests rely on it being the only row with Note IS NULL and
        // on the set reading it as null.
        m_db->exec(sql,
            {QStringLiteral("2号楼"), QStringLiteral("3"), QStringLiteral("4580"),
                QVariant(QMetaType::fromType<QString>())});
        // Row 3 gets an empty-text Note, so that empty text can be told apart from row 2's null.
        m_db->exec(
            sql, {QStringLiteral("Tower A"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("")});
    }
    // Dropping the database here gives the next init a clean file.
    void cleanup() { m_db.reset(); }

    // initTestCase runs once before all tests. The 150 ms limit keeps the test whose commit is
    // blocked by another reader from waiting long.
    void initTestCase()
    {
        // Another workstation's lock fails a statement quickly.
        clsCurrentDb::setBusyTimeout(150);
    }

    void emptySetIsAtBothEnds()
    {
        // tblClass holds no seeded rows, so this set is empty.
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblClass"));
        QCOMPARE(rs->RecordCount(), 0);
        QVERIFY(rs->isEOF());
        QVERIFY(rs->isBOF());
        // Column metadata is still there with no rows: two fields, the second named Name.
        QCOMPARE(rs->fieldCount(), 2);
        QCOMPARE(rs->fieldName(1), QStringLiteral("Name"));
    }

    void movesThroughRowsInStatementOrder()
    {
        // Leading spaces and a trailing semicolon are accepted in the statement text.
        RecordsetPtr rs
            = db().OpenRecordset(QStringLiteral("  SELECT * FROM tblCategory ORDER BY ID DESC ; "));
        QCOMPARE(rs->RecordCount(), 3);
        QVERIFY(!rs->isBOF());
        QStringList names;
        // MoveNext past the last row sets EOF and ends the loop. The column name is looked up
        // case-insensitively ("categoryname").
        for (; !rs->isEOF(); rs->MoveNext())
            names << rs->value(QStringLiteral("categoryname")).toString();
        QCOMPARE(names,
            QStringList({QStringLiteral("Tower A"), QStringLiteral("2号楼"), QStringLiteral("1号楼")}));
        rs->MoveFirst();
        // MoveFirst returns to the first row in statement order, which is Tower A with ID 3 under
        // DESC.
        QCOMPARE(rs->value(0).toInt(), 3);
        // A null column stays null; an empty text stays an empty text.
        rs->MoveNext();
        QVERIFY(rs->value(QStringLiteral("Note")).isNull());
        rs->MovePrevious();
        QVERIFY(!rs->value(QStringLiteral("Note")).isNull());
        QCOMPARE(rs->value(QStringLiteral("Note")).toString(), QString());
        // An unknown column name throws DbError rather than returning an invalid value.
        QVERIFY_THROWS_EXCEPTION(DbError, rs->value(QStringLiteral("NoSuchColumn")));
    }

    void addNewTakesItsNumberFromTheEngine()
    {
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblCategory"));
        // AddNew starts a new row, and Update inserts it. Columns left unset are not given values
        // by the set.
        rs->AddNew();
        rs->setValue(QStringLiteral("CategoryName"), QStringLiteral("4号楼"));
        rs->setValue(QStringLiteral("Mj"), QStringLiteral("88"));
        rs->Update();
        QCOMPARE(rs->RecordCount(), 4);
        // The added row is appended at zero-based position 3, and the set stays on it with the ID
        // the engine assigned.
        QCOMPARE(rs->position(), 3);
        QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 4);
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT Mj FROM tblCategory WHERE CategoryName = '4号楼'")).toString(),
            QStringLiteral("88"));
        // Numbers are not given again after a deletion, so old references never point at a new row.
        m_db->exec(QStringLiteral("DELETE FROM tblCategory WHERE ID = 4"));
        rs->AddNew();
        rs->setValue(QStringLiteral("CategoryName"), QStringLiteral("5号楼"));
        rs->Update();
        QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 5);
    }

    void editAndDeleteWriteOneRowBack()
    {
        // The bound parameter 1 selects IDs 2 and 3, and the set starts on ID 2.
        RecordsetPtr rs = db().OpenRecordset(
            QStringLiteral("SELECT CategoryName, Note FROM tblCategory WHERE ID > ?"), {1});
        QCOMPARE(rs->RecordCount(), 2);
        // setValue on the current row starts a pending edit without any separate edit call, and
        // Update writes it.
        rs->setValue(QStringLiteral("Note"), QStringLiteral("临街"));
        QVERIFY(rs->editPending());
        rs->Update();
        QCOMPARE(m_db->exec(QStringLiteral("SELECT Note FROM tblCategory WHERE ID = 2")).toString(),
            QStringLiteral("临街"));
        // Only the current row received the new Note.
        QCOMPARE(m_db->count(QStringLiteral("tblCategory"), QStringLiteral("Note = '临街'")), 1);

        // Delete removes the current row from both the set and the table, and the set moves on to
        // the following row, Tower A.
        rs->Delete();
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->value(0).toString(), QStringLiteral("Tower A"));
        QCOMPARE(m_db->count(QStringLiteral("tblCategory")), 2);
        // Deleting the only remaining row leaves the set at EOF.
        rs->Delete();
        QVERIFY(rs->isEOF());
        QCOMPARE(m_db->count(QStringLiteral("tblCategory")), 1);
    }

    void longValuesAmongShortOnes()
    {
        // Longer than the blocks the rows are packed into.
        const QString longNote = QString(3 * 1024 * 1024 / 3 + 7, QChar(0x697c));
        m_db->exec(QStringLiteral("UPDATE tblCategory SET Note = ? WHERE ID = 2"), {longNote});
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblCategory ORDER BY ID"));
        // valueAt(row, column) reads without moving the set. Column 4 is Note in SELECT * order:
        // ID, CategoryName, DyNum, Mj, Note.
        QCOMPARE(rs->valueAt(1, 4).toString(), longNote);
        QCOMPARE(rs->valueAt(2, 1).toString(), QStringLiteral("Tower A"));
        rs->setPosition(0);
        // Growing row 0 to a long value must not disturb row 1's long value or row 2's short ones,
        // which the next lines check.
        rs->setValue(QStringLiteral("Note"), longNote + QStringLiteral("!"));
        rs->Update();
        QCOMPARE(rs->valueAt(0, 4).toString().size(), longNote.size() + 1);
        QCOMPARE(rs->valueAt(1, 4).toString(), longNote);
        QCOMPARE(rs->valueAt(2, 2).toString(), QStringLiteral("1"));
    }

    void valuesAreStoredAsTypedNeverRun_data()
    {
        QTest::addColumn<QString>("text");
        // The cases hold quotes, an injected statement, comment markers, and LIKE wildcards with a
        // backslash. All of them must be stored verbatim.
        QTest::newRow("quotes") << QStringLiteral("原住户\"老陈\"的儿子, 钥匙在物业'备用'");
        QTest::newRow("statement") << QStringLiteral("x'); DROP TABLE tblCategory; --");
        QTest::newRow("comment") << QStringLiteral("-- 备注 /* */ ;;");
        QTest::newRow("like wildcards") << QStringLiteral("100%_\\");
    }
    void valuesAreStoredAsTypedNeverRun()
    {
        QFETCH(QString, text);
        // The text is written once through a bound ExeSql value and once through AddNew. Equality
        // then has to find both, giving a count of 2.
        db().ExeSql(QStringLiteral("INSERT INTO tblClass (Name) VALUES (?)"), {text});
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblClass"));
        rs->AddNew();
        rs->setValue(QStringLiteral("Name"), text);
        rs->Update();
        // OpenRecordset strips ";" from the statement text only, never from bound values.
        RecordsetPtr back
            = db().OpenRecordset(QStringLiteral("SELECT Name FROM tblClass WHERE Name = ?;"), {text});
        QCOMPARE(back->RecordCount(), 2);
        QCOMPARE(back->value(0).toString(), text);
        // tblCategory still has its three rows, so the DROP text in the statement case was only
        // ever stored, never executed.
        QCOMPARE(m_db->count(QStringLiteral("tblCategory")), 3);
    }

    void filterNarrowsAndCloneSeesAll()
    {
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblCategory"));
        // Filter matching ignores case: "tower a" matches Tower A.
        rs->setFilter(QStringLiteral("CategoryName"), QStringLiteral("tower a"));
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->value(QStringLiteral("DyNum")).toString(), QStringLiteral("1"));
        // Each setFilter replaces the previous filter instead of narrowing it. ID 2 matches here
        // although that row failed the earlier filter.
        rs->setFilter(QStringLiteral("ID"), QStringLiteral("2"));
        QCOMPARE(rs->RecordCount(), 1);
        rs->setFilter(QStringLiteral("CategoryName"), QStringLiteral("无此楼"));
        QCOMPARE(rs->RecordCount(), 0);
        // A filter with no match gives an empty set that is at both ends.
        QVERIFY(rs->isEOF() && rs->isBOF());

        RecordsetPtr clone = rs->Clone();
        // The clone ignores the original's filter and sees all three rows.
        QCOMPARE(clone->RecordCount(), 3);
        // Both sets share their rows: a row added through the clone shows in the filtered set
        // when it matches.
        clone->AddNew();
        clone->setValue(QStringLiteral("CategoryName"), QStringLiteral("无此楼"));
        clone->Update();
        // The row added through the clone is named 无此楼, so it passes rs's filter and rs counts 1.
        QCOMPARE(rs->RecordCount(), 1);
        rs->clearFilter();
        QCOMPARE(rs->RecordCount(), 4);
    }

    void datesComeBackAsDates()
    {
        const QDateTime movedIn(QDate(2003, 5, 18), QTime(9, 12, 40));
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblMember"));
        // fieldIsDate comes from the column's metadata, looked up by index.
        QVERIFY(rs->fieldIsDate(rs->fieldIndex(QStringLiteral("入住日期"))));
        QVERIFY(!rs->fieldIsDate(rs->fieldIndex(QStringLiteral("名字"))));
        rs->AddNew();
        rs->setValue(QStringLiteral("编号"), QStringLiteral("0001"));
        rs->setValue(QStringLiteral("入住日期"), movedIn);
        rs->Update();
        // A QDateTime is stored as text in the yyyy-MM-dd HH:mm:ss form.
        QCOMPARE(m_db->exec(QStringLiteral("SELECT 入住日期 FROM tblMember")).toString(),
            QStringLiteral("2003-05-18 09:12:40"));
        // Reading back gives a QDateTime equal to the one set, not the stored text.
        QCOMPARE(rs->value(QStringLiteral("入住日期")).toDateTime(), movedIn);
        // A date column that was never set reads as null.
        QVERIFY(rs->value(QStringLiteral("迁出日期")).isNull());
        // Leading zeros of an owner number are text, and stay.
        QCOMPARE(rs->value(QStringLiteral("编号")).toString(), QStringLiteral("0001"));
    }

    void refusedValueChangesNothing_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        // The cases are non-numeric text for the price, empty text for the price, and non-numeric
        // text for the ClassID.
        QTest::newRow("text as price") << QStringLiteral("单价") << QVariant(QStringLiteral("abc"));
        QTest::newRow("empty as price") << QStringLiteral("单价") << QVariant(QStringLiteral(""));
        QTest::newRow("text as type") << QStringLiteral("ClassID") << QVariant(QStringLiteral("一"));
    }
    void refusedValueChangesNothing()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        db().ExeSql(QStringLiteral("INSERT INTO tblSubject (科目, 单价, ClassID) VALUES ('水费', 2.5, 2)"));
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblSubject"));
        // setValue accepts any value. Rejection comes only when Update runs.
        rs->setValue(column, value);
        try {
            rs->Update();
            QFAIL("the value was accepted");
        } catch (const DbError& e) {
            // A refused value raises kind Rejected, and its user message contains the shown
            // phrase.
            QCOMPARE(e.kind(), DbError::Rejected);
            QVERIFY(e.userMessage().contains(QStringLiteral("不符合要求")));
        }
        // CancelUpdate discards the refused pending value, so the set shows 2.5 again and the
        // table was never changed.
        rs->CancelUpdate();
        QCOMPARE(rs->value(QStringLiteral("单价")).toDouble(), 2.5);
        QCOMPARE(m_db->exec(QStringLiteral("SELECT 单价 FROM tblSubject")).toDouble(), 2.5);
        // A number typed as text is taken as the number.
        rs->setValue(QStringLiteral("单价"), QStringLiteral("1.2"));
        rs->Update();
        // Stored as a number, not as the text typed (a server's column holds nothing else).
        if (!TestEngine::onServer())
            QCOMPARE(m_db->exec(QStringLiteral("SELECT typeof(单价) FROM tblSubject")).toString(),
                QStringLiteral("real"));
    }

    void rowGoneFromAnotherWorkstation()
    {
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblCategory"));
        // The row under the set's position is deleted through another connection, behind the set's
        // back.
        m_db->exec(QStringLiteral("DELETE FROM tblCategory WHERE ID = 1"));
        rs->setValue(QStringLiteral("Note"), QStringLiteral("改"));
        try {
            rs->Update();
            QFAIL("an update of a deleted row succeeded");
        } catch (const DbError& e) {
            // Updating a row that no longer exists raises RowGone.
            QCOMPARE(e.kind(), DbError::RowGone);
        }
        rs->CancelUpdate();
        rs->Delete(); // already gone elsewhere: the set simply drops it
        QCOMPARE(rs->RecordCount(), 2);
    }

    // A write whose COMMIT fails (here: another workstation still reading past the timeout) leaves
    // the set, its position and every grid over it as they were; nothing of it is in the table,
    // and the row added next takes the number the refused one would have had, once.
    void refusedCommitLeavesTheSetAsItWas_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("add") << "add";
        QTest::newRow("edit") << "edit";
        QTest::newRow("delete") << "delete";
    }
    void refusedCommitLeavesTheSetAsItWas()
    {
        // SKIP_ON_SERVER skips the whole test when it runs against a server engine.
        SKIP_ON_SERVER("a reader holds up a commit only on a file");
        QFETCH(QString, change);
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblCategory"));
        // heard counts change notifications. It must stay 0 while every write fails.
        int heard = 0;
        const Recordset::Subscription listening = rs->subscribe([&](Recordset::Change) { ++heard; });
        // Position 1 is 2号楼 with its null Note, which the checks after the failure rely on.
        rs->setPosition(1);

        // A second connection opens a read transaction and keeps it open until ROLLBACK. The set's
        // commit then waits past the 150 ms timeout and fails with Locked.
        SqlConnection reader(m_db->path());
        reader.exec(QStringLiteral("BEGIN"));
        reader.exec(QStringLiteral("SELECT count(*) FROM tblCategory"));
        try {
            if (change == QLatin1String("add")) {
                rs->AddNew();
                rs->setValue(QStringLiteral("CategoryName"), QStringLiteral("4号楼"));
                rs->Update();
            } else if (change == QLatin1String("edit")) {
                rs->setValue(QStringLiteral("Note"), QStringLiteral("改"));
                rs->Update();
            } else {
                rs->Delete();
            }
            QFAIL("the write went through while another workstation was reading");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Locked);
        }
        // The reader is released before the checks, so the next write can commit.
        reader.exec(QStringLiteral("ROLLBACK"));

        // No notification, no row, no position change and no pending edit survive the refused
        // commit.
        QCOMPARE(heard, 0);
        QCOMPARE(rs->RecordCount(), 3);
        QCOMPARE(rs->position(), 1);
        QVERIFY(!rs->editPending());
        QCOMPARE(rs->value(QStringLiteral("CategoryName")).toString(), QStringLiteral("2号楼"));
        QVERIFY(rs->value(QStringLiteral("Note")).isNull());
        QCOMPARE(m_db->count(QStringLiteral("tblCategory")), 3);
        QCOMPARE(m_db->count(QStringLiteral("tblCategory"), QStringLiteral("Note IS NULL")), 1);

        rs->AddNew();
        rs->setValue(QStringLiteral("CategoryName"), QStringLiteral("5号楼"));
        rs->Update();
        // The first successful write notifies once. It takes ID 4, so the refused add left no gap.
        QCOMPARE(heard, 1);
        QCOMPARE(rs->RecordCount(), 4);
        QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 4);
        QCOMPARE(m_db->count(QStringLiteral("tblCategory"), QStringLiteral("ID = 4")), 1);
    }

    // Inside a transaction of the gateway the set takes the row only when that transaction commits.
    void rowTakenWhenTheTransactionCommits()
    {
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblCategory"));
        {
            // The transaction is scoped to this block. Leaving the block without commit rolls it
            // back.
            clsCurrentDb::Transaction transaction(db());
            rs->AddNew();
            rs->setValue(QStringLiteral("CategoryName"), QStringLiteral("4号楼"));
            rs->Update();
            // While the transaction is open, the set does not count the inserted row.
            QCOMPARE(rs->RecordCount(), 3);
            // Rolled back: never in the set.
        }
        QCOMPARE(rs->RecordCount(), 3);
        QCOMPARE(m_db->count(QStringLiteral("tblCategory")), 3);
        {
            clsCurrentDb::Transaction transaction(db());
            rs->AddNew();
            rs->setValue(QStringLiteral("CategoryName"), QStringLiteral("4号楼"));
            rs->Update();
            // After commit the set takes the row, counts 4 and stays on the new row.
            transaction.commit();
        }
        QCOMPARE(rs->RecordCount(), 4);
        QCOMPARE(rs->value(QStringLiteral("CategoryName")).toString(), QStringLiteral("4号楼"));
    }

    // Two workstations on one row: B (a connection of the test's own) changes it after A's set
    // read it. A writes only what it changed, and only over what it read.
    void editNeverUndoesAnotherWorkstation_data()
    {
        QTest::addColumn<QString>("otherColumn"); // what B changed
        QTest::addColumn<QString>("column"); // what A changes
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("written");
        // B changes DyNum and A changes Note: both changes stay.
        QTest::newRow("another column: both stay") << "DyNum"
                                                   << "Note"
                                                   << "临街" << true;
        // Both change Note: A's update is refused with Conflict, and B's value stays.
        QTest::newRow("the same column: refused, B's value stays") << "Note"
                                                                   << "Note"
                                                                   << "临街" << false;
        // A sets Mj to the 3120.5 it read: nothing is written, no error is raised, and B's value
        // stays.
        QTest::newRow("A sets what it read: nothing written, B's value stays") << "Mj"
                                                                               << "Mj"
                                                                               << "3120.5" << true;
    }
    void editNeverUndoesAnotherWorkstation()
    {
        QFETCH(QString, otherColumn);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(bool, written);
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblCategory"));
        // before is A's read value of its own column, taken before B changes the row.
        const QString before = rs->value(column).toString();
        // B's change goes through m_db's own connection and sets the column to 'B' on row 1.
        m_db->exec(QStringLiteral("UPDATE tblCategory SET %1 = 'B' WHERE ID = 1").arg(otherColumn));

        // A's window sets every field from what it shows, as the register does.
        for (const QString& field : {QStringLiteral("CategoryName"), QStringLiteral("DyNum"),
                 QStringLiteral("Mj"), QStringLiteral("Note")})
            rs->setValue(field, field == column ? value : rs->value(field));
        try {
            rs->Update();
            QVERIFY(written);
        } catch (const DbError& e) {
            QVERIFY(!written);
            QCOMPARE(e.kind(), DbError::Conflict);
            QVERIFY(e.userMessage().contains(QStringLiteral("已被其他工作站修改")));
        }
        // stored reads the column's current value in the table, not what the set holds.
        const auto stored = [&](const QString& c) {
            return m_db->exec(QStringLiteral("SELECT %1 FROM tblCategory WHERE ID = 1").arg(c)).toString();
        };
        QCOMPARE(stored(otherColumn), QStringLiteral("B"));
        // The value A wrote is checked only where A and B changed different columns.
        if (column != otherColumn)
            QCOMPARE(stored(column), value);
        // The set shows the row as it is now once it wrote; an edit refused or with nothing to
        // write leaves it as read, until it is read again.
        QCOMPARE(
            rs->value(otherColumn).toString(), written && value != before ? QStringLiteral("B") : before);
        // Resync rereads the row and returns true, after which B's value is visible in every case.
        QVERIFY(rs->Resync());
        QCOMPARE(rs->value(otherColumn).toString(), QStringLiteral("B"));
        QCOMPARE(rs->RecordCount(), 3);
    }

    // A row others depend on is not deleted; the reason names what and how many.
    void deleteRefusedWhileRecordsDependOnIt()
    {
        // Two subcategories now reference category 1.
        m_db->exec(
            QStringLiteral("INSERT INTO tblSubCategory (CategoryID, SubCategoryName) VALUES (1, '101')"));
        m_db->exec(
            QStringLiteral("INSERT INTO tblSubCategory (CategoryID, SubCategoryName) VALUES (1, '102')"));
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblCategory"));
        try {
            // Deleting category 1 raises InUse. The message names the count, 2.
            rs->Delete();
            QFAIL("a building with rooms was deleted");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::InUse);
            QCOMPARE(e.userMessage(), QStringLiteral("这栋楼还有 2 个房间。请先删除这些房间。"));
        }
        QCOMPARE(rs->RecordCount(), 3);
        QCOMPARE(m_db->count(QStringLiteral("tblCategory")), 3);
        // Category 2 has no dependents, so it deletes.
        rs->MoveNext();
        rs->Delete();
        QCOMPARE(m_db->count(QStringLiteral("tblCategory")), 2);
    }

    void queriesOverSeveralTablesAreReadOnly()
    {
        // A class, a subject, a member and an account row are seeded so that viewqry yields
        // exactly one row for 水费.
        m_db->exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按读数')"));
        m_db->exec(QStringLiteral("INSERT INTO tblSubject (科目, 单价, ClassID) VALUES ('水费', 2.5, 1)"));
        m_db->exec(QStringLiteral("INSERT INTO tblMember (名字) VALUES ('张建国')"));
        m_db->exec(QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate) VALUES (1, "
                                  "1, 120, '2007-03-05 10:00:00')"));
        RecordsetPtr rs = db().OpenRecordset(
            QStringLiteral("select * From viewqry where 科目 = ?"), {QStringLiteral("水费")});
        QCOMPARE(rs->RecordCount(), 1);
        // A set over the view is not writable, so AddNew and Delete throw.
        QVERIFY(!rs->isWritable());
        QCOMPARE(rs->value(QStringLiteral("数量或面积")).toString(), QStringLiteral("120"));
        QCOMPARE(
            rs->value(QStringLiteral("收费日期")).toDateTime(), QDateTime(QDate(2007, 3, 5), QTime(10, 0)));
        QVERIFY_THROWS_EXCEPTION(DbError, rs->AddNew());
        QVERIFY_THROWS_EXCEPTION(DbError, rs->Delete());
    }

    void closedSetRefusesWork()
    {
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblCategory"));
        RecordsetPtr clone = rs->Clone();
        // Close affects only this set: its count drops to 0 and moves throw, while the clone keeps
        // its three rows.
        rs->Close();
        QCOMPARE(rs->State(), int(Recordset::Closed));
        QCOMPARE(rs->RecordCount(), 0);
        QVERIFY_THROWS_EXCEPTION(DbError, rs->MoveFirst());
        QCOMPARE(clone->RecordCount(), 3);
    }

    // A refused addition must not take over the next edit: a window that saves the shown resident
    // afterwards updates that resident, it never inserts a copy of it.
    void refusedAddIsDroppedBeforeTheNextEdit()
    {
        m_db->exec(QStringLiteral("INSERT INTO tblMember (编号, 名字, 年龄) VALUES ('0001', '张三', 30)"));
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("Select * From tblMember"));
        rs->AddNew();
        rs->setValue(QStringLiteral("编号"), QStringLiteral("0002"));
        rs->setValue(QStringLiteral("名字"), QStringLiteral("李四"));
        // The fractional age 25.5 is what makes Update refuse the new row.
        rs->setValue(QStringLiteral("年龄"), QStringLiteral("25.5"));
        QVERIFY_THROWS_EXCEPTION(DbError, rs->Update());
        // The refused add is dropped entirely: no pending edit remains, and the set is back on row
        // 0 showing the existing resident.
        QVERIFY(!rs->editPending());
        QCOMPARE(rs->position(), 0);
        QCOMPARE(rs->value(QStringLiteral("名字")).toString(), QStringLiteral("张三"));

        rs->setValue(QStringLiteral("编号"), QStringLiteral("0001"));
        rs->setValue(QStringLiteral("名字"), QStringLiteral("张三改"));
        // An integer age is accepted.
        rs->setValue(QStringLiteral("年龄"), 50);
        rs->Update();
        // Still one row, so the save updated the shown resident instead of inserting a copy of it.
        QCOMPARE(m_db->count(QStringLiteral("tblMember")), 1);
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT 名字 FROM tblMember")).toString(), QStringLiteral("张三改"));
        QCOMPARE(rs->RecordCount(), 1);
    }

    // A set that stays open all day is edited again and again; what it keeps must not grow with
    // every edit.
    void memoryStaysBoundedUnderRepeatedEdits()
    {
        // A RowStore with three columns is driven directly, without any database.
        RowStore store(3);
        for (int i = 0; i < 1000; ++i) {
            const QVariant row[3] = {i, QStringLiteral("住户%1").arg(i), 1.5};
            store.append(row);
        }
        // bytesUsed after the 1000 initial rows is the baseline for the growth limit.
        const std::size_t loaded = store.bytesUsed();
        // 200000 replacements cycle over the 1000 rows, so each row is replaced 200 times.
        for (int i = 0; i < 200000; ++i) {
            // Longer and shorter in turn, so that rows move as well as stay in place.
            const QVariant row[3] = {i, QString(i % 2 ? 300 : 10, QLatin1Char('x')), i * 0.5};
            store.replace(static_cast<std::size_t>(i % 1000), row);
        }
        QVERIFY2(
            store.bytesUsed() < loaded + 4 * 1024 * 1024, qPrintable(QString::number(store.bytesUsed())));
        // Every row still reads back what was written last.
        for (int r = 0; r < 1000; ++r) {
            // Row r was last written at i = 199000 + r, because 199000 is a multiple of 1000 and i
            // stays below 200000.
            const int last = 199000 + r;
            QCOMPARE(store.value(r, 0).toInt(), last);
            // For example, r = 1 was last written at 199001, which is odd, so its text has 300
            // characters.
            QCOMPARE(store.value(r, 1).toString().size(), last % 2 ? 300 : 10);
            QCOMPARE(store.value(r, 2).toDouble(), last * 0.5);
        }
        // Removing index 0 shifts the later rows down. After 500 removals, row 0 holds what was
        // row 500, written at 199500.
        for (int r = 0; r < 500; ++r)
            store.remove(0);
        QCOMPARE(store.size(), std::size_t(500));
        QCOMPARE(store.value(0, 0).toInt(), 199500);
    }

    // Dates kept as one number and texts kept once in the column's dictionary read back as the
    // very text put in, whether it comes from the engine or from an edit; texts that only look
    // like a stored date stay as they are.
    void textsReadBackExactly()
    {
        // The 14 texts are valid date forms, impossible dates, out-of-range years, other
        // separators, unpadded and full-width digits, plain text, a null string and a
        // 200-character text.
        const QStringList texts = {QStringLiteral("2020-01-05 09:30:00"), QStringLiteral("2007-03-01"),
            QStringLiteral("1000-01-01 00:00:00"), QStringLiteral("9999-12-31 23:59:59"),
            QStringLiteral("2020-02-31"), QStringLiteral("0999-01-01"), QStringLiteral("2020-13-01"),
            QStringLiteral("2020-01-05T09:30:00"), QStringLiteral("2020-01-05 24:00:00"),
            QStringLiteral("2020-1-5"), QStringLiteral("２０２０-01-05"), QStringLiteral("住户1"), QString(),
            QStringLiteral("x").repeated(200)};
        m_db->exec(QStringLiteral("CREATE TABLE t (n INTEGER, a TEXT)"));
        int n = 0;
        // Three rounds repeat every text, so repeated texts are read back across 42 rows.
        for (int round = 0; round < 3; ++round)
            for (const QString& text : texts)
                m_db->exec(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {++n, text});
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT a FROM t ORDER BY n"));
        QCOMPARE(rs->RecordCount(), int(texts.size()) * 3);
        // r % 14 maps each row back to the text that was inserted for it.
        for (int r = 0; r < rs->RecordCount(); ++r)
            QCOMPARE(rs->valueAt(r, 0).toString(), texts[r % texts.size()]);

        // The same texts go through RowStore directly. Column 1 gets the text with "!" appended.
        RowStore store(2);
        for (int round = 0; round < 3; ++round)
            for (const QString& text : texts) {
                // A null text stays null in both columns, and the null check below relies on this.
                const QVariant row[2] = {text.isNull() ? QVariant() : QVariant(text),
                    text.isNull() ? QVariant() : QVariant(text + u'!')};
                store.append(row);
            }
        for (std::size_t r = 0; r < store.size(); ++r) {
            const QString text = texts[qsizetype(r) % texts.size()];
            QCOMPARE(store.value(r, 0).toString(), text);
            QCOMPARE(store.value(r, 0).isNull(), text.isNull());
            QCOMPARE(store.value(r, 1).toString(), text.isNull() ? QString() : text + u'!');
        }
    }

    // Whether a set writes back, and to which column, comes from what the engine reports of each
    // column, not from the statement's text.
    void writeBackDecidedByTheEngine_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("writable");
        // Single-table statements stay writable even with an alias, quoted join text, lower case
        // or a subquery. Joins, views, computed columns, DISTINCT and count do not.
        QTest::newRow("all columns") << "SELECT * FROM tblCategory" << true;
        QTest::newRow("table alias") << "SELECT c.* FROM tblCategory c WHERE c.ID > 0" << true;
        QTest::newRow("aliased column") << "SELECT ID, CategoryName AS 楼号, Note FROM tblCategory" << true;
        QTest::newRow("' join ' inside a quoted text")
            << "SELECT * FROM tblCategory WHERE CategoryName <> ' join '" << true;
        QTest::newRow("lower-case select, subquery in the condition")
            << "select * from tblCategory where ID in (select CategoryID from tblSubCategory) or 1 = 1"
            << true;
        QTest::newRow("join") << "SELECT c.* FROM tblCategory c JOIN tblClass k ON k.ID = c.ID" << false;
        QTest::newRow("view") << "SELECT * FROM viewqry" << false;
        QTest::newRow("computed column") << "SELECT ID, CategoryName || '!' AS x FROM tblCategory" << false;
        QTest::newRow("distinct") << "SELECT DISTINCT CategoryName FROM tblCategory" << false;
        QTest::newRow("count") << "SELECT count(*) FROM tblCategory" << false;
    }
    void writeBackDecidedByTheEngine()
    {
        QFETCH(QString, statement);
        QFETCH(bool, writable);
        RecordsetPtr rs = db().OpenRecordset(statement);
        QCOMPARE(rs->isWritable(), writable);
        if (!writable) {
            // A set that is not writable refuses AddNew, and nothing more is checked for it.
            QVERIFY_THROWS_EXCEPTION(DbError, rs->AddNew());
            return;
        }
        QCOMPARE(rs->RecordCount(), 3);
        // The shown column name may be an alias: the table's own column is written.
        const int note = rs->fieldIndex(QStringLiteral("Note"));
        // Example: "aliased column" yields three fields (ID, 楼号, Note), so index 1 is the alias
        // 楼号. Wider results look CategoryName up by name.
        const int name = rs->fieldCount() > 3 ? rs->fieldIndex(QStringLiteral("CategoryName")) : 1;
        rs->setValue(name, QStringLiteral("改名"));
        // Quote, comment marker, semicolon and percent are stored verbatim, as the concatenated
        // read below shows.
        rs->setValue(note, QStringLiteral("备注'--;%"));
        rs->Update();
        QCOMPARE(rs->value(name).toString(), QStringLiteral("改名"));
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT CategoryName || '|' || Note FROM tblCategory WHERE ID = 1"))
                .toString(),
            QStringLiteral("改名|备注'--;%"));
    }

    // Users have no key of their own in the old layout; their rows are written back by a key that
    // compacting the file cannot renumber, and the window sees the same four columns.
    void usersWrittenBackByAKeyThatNeverChanges()
    {
        m_db->addUser(QStringLiteral("gone"), QStringLiteral("x"), 3, true);
        m_db->addUser(QStringLiteral("admin"), QStringLiteral("x"), 1, true);
        m_db->addUser(QStringLiteral("clerk"), QStringLiteral("x"), 2, true);
        // Deleting "gone" leaves a gap before the remaining users.
        m_db->exec(QStringLiteral("DELETE FROM tblUser WHERE UserName = 'gone'"));
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("Select * from tblUser"));
        QStringList fields;
        for (int i = 0; i < rs->fieldCount(); ++i)
            fields << rs->fieldName(i);
        // The window sees exactly these four fields.
        QCOMPARE(fields,
            QStringList({QStringLiteral("UserID"), QStringLiteral("UserName"), QStringLiteral("PassWord"),
                QStringLiteral("UserLevel")}));

        // VACUUM compacts the file between the set's read and its write.
        m_db->exec(QStringLiteral("VACUUM"));
        // MoveLast lands on clerk, the last user added.
        rs->MoveLast();
        QCOMPARE(rs->value(QStringLiteral("UserName")).toString(), QStringLiteral("clerk"));
        rs->setValue(QStringLiteral("PassWord"), QStringLiteral("new"));
        rs->Update();
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = 'clerk'")).toString(),
            QStringLiteral("new"));
        // admin's password is untouched, so the write reached only clerk.
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = 'admin'")).toString(),
            QStringLiteral("x"));
        rs->AddNew();
        rs->setValue(QStringLiteral("UserName"), QStringLiteral("viewer"));
        rs->Update();
        QCOMPARE(rs->RecordCount(), 3);
        // The added user makes three rows, and the field list is still the same four columns.
        QCOMPARE(rs->fieldCount(), 4);
    }

    void modelShowsAndWritesBack()
    {
        RecordsetPtr rs = db().OpenRecordset(QStringLiteral("SELECT * FROM tblCategory"));
        RecordsetModel model;
        model.setRecordset(rs);
        QCOMPARE(model.rowCount(), 3);
        // The model has one column per field of tblCategory, and its headers are the field names.
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("CategoryName"));
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("2号楼"));

        // The window's hook refuses one column and changes the value of another.
        model.setEditHook([](int column, QVariant& value) {
            if (column == 1)
                return false;
            value = value.toString().trimmed();
            return true;
        });
        // A refused column makes setData return false, and the table keeps the old name.
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("改名")));
        // The trimmed value is written to the table at once, with no separate save.
        QVERIFY(model.setData(model.index(0, 4), QStringLiteral("  新备注 ")));
        QCOMPARE(m_db->exec(QStringLiteral("SELECT Note FROM tblCategory WHERE ID = 1")).toString(),
            QStringLiteral("新备注"));
        QCOMPARE(m_db->exec(QStringLiteral("SELECT CategoryName FROM tblCategory WHERE ID = 1")).toString(),
            QStringLiteral("1号楼"));

        // setCurrentRow moves the set itself: model row 2 is ID 3.
        model.setCurrentRow(2);
        QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 3);

        QSignalSpy failed(&model, &RecordsetModel::writeFailed);
        // ID 2 is deleted behind the model. Editing model row 1 then fails, emits writeFailed once
        // with the deleted-row message, and leaves no pending edit.
        m_db->exec(QStringLiteral("DELETE FROM tblCategory WHERE ID = 2"));
        QVERIFY(!model.setData(model.index(1, 4), QStringLiteral("x")));
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("已被其他用户删除")));
        QVERIFY(!rs->editPending());
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_recordset, tst_Recordset)
#include "tst_recordset.moc"
