#include "ReadingDesk.h"
#include "TestSheets.h"

#include <FeeDesk.h>
#include <LoginState.h>
#include <ReadingModel.h>
#include <ReadingTable.h>
#include <SharedMeters.h>
#include <SheetSource.h>
#include <TestPrograms.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <frmMemberImport.h>
#include <frmReadingImport.h>
#include <frmReadings.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// What a clerk types into the focused field or cell: each character as a key, then Enter.
void typeLine(const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
}

void press(Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(QApplication::focusWidget(), key);
    QApplication::processEvents();
}

QStringList column(const ReadingForm* form, ReadingModel::Column kind)
{
    QStringList out;
    const ReadingModel* model = form->model();
    const int c = model->column(kind);
    for (int r = 0; c >= 0 && r < model->rowCount(); ++r)
        out << model->index(r, c).data().toString();
    return out;
}

const QString kKeepOrReplace = QStringLiteral("(选“否”保留这些户已有的收费,其余各户照常保存)");

} // namespace

// The readings windows as a clerk uses them: a building's month typed room after room and saved in
// one go, a meter reader's sheet read in with its columns confirmed, a sheet of residents taken
// whole or not at all.
class tst_ReadingWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReadingDesk> m_desk;
    std::unique_ptr<QTemporaryDir> m_dir;

    QString csv(const QString& name, const QStringList& lines)
    {
        const QString path = m_dir->filePath(name);
        TestSheets::writeFile(path, TestSheets::utf8Lines(lines));
        return path;
    }

    // Opens 抄表录入 on 1号楼's water, the collector typed, the cursor in the grid.
    frmReadings* openWater()
    {
        frmReadings* form = m_desk->openReadings();
        if (!form)
            return nullptr;
        FeeDesk::pick(form->comCategory(), QStringLiteral("1号楼"));
        FeeDesk::pick(form->comSubject(), QStringLiteral("水费"));
        FeeDesk::type(form->UsrText1()->txtText1(), QStringLiteral("小王"));
        // Enter in the collector's field moves on, as Tab does, to the grid.
        press(Qt::Key_Return);
        return form;
    }

private slots:
    void init()
    {
        m_desk = std::make_unique<ReadingDesk>();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        if (m_desk)
            QVERIFY2(m_desk->fakes.dialogs->unexpected.isEmpty(),
                qPrintable(m_desk->fakes.dialogs->unexpected.join(QLatin1Char('|'))));
        m_desk.reset();
        m_dir.reset();
    }

    // As fee entry: an ordinary user is refused by the menu and by each window itself.
    void ordinaryUserIsRefused()
    {
        LoginState::CurrentUserLevel = QStringLiteral("3");
        for (FormCommand command :
            {FormCommand::Readings, FormCommand::ReadingImport, FormCommand::MemberImport}) {
            QVERIFY(!m_desk->window->runFormCommand(command));
            QVERIFY(!m_desk->window->openForm(command));
        }
        QCOMPARE(m_desk->takeMessages(), QStringList(6, QStringLiteral("权限不足,无法完成此动作!")));
    }

    // A whole building's month by keyboard: a reading typed on each room's cell, Enter going down
    // past the empty room, Space confirming the new meter, one save with the month's question once.
    void aBuildingsMonthByKeyboard_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QStringList>("december");
        QTest::addColumn<QString>("summary");
        QTest::newRow("replacing the month's charge")
            << true << QStringList {"张一/165.0/0/小王", "李二/9.0/1/小王", "周六/35.0/0/小王"}
            << "已录入 2 户,覆盖 1 户,跳过 3 户。";
        QTest::newRow("keeping it") << false
                                    << QStringList {"张一/158.0/0/张红", "李二/9.0/1/小王",
                                           "周六/35.0/0/小王"}
                                    << "已录入 2 户,覆盖 0 户,跳过 4 户。";
    }

    void aBuildingsMonthByKeyboard()
    {
        QFETCH(bool, replace);
        QFETCH(QStringList, december);
        QFETCH(QString, summary);
        frmReadings* form = openWater();
        QVERIFY(form);
        QCOMPARE(form->DTPicker1()->date(), ReadingEstate::month());
        QCOMPARE(QApplication::focusWidget(), form->dg());
        const int entry = form->model()->column(ReadingModel::Column::Entry);
        QCOMPARE(form->dg()->currentIndex(), form->model()->index(0, entry));
        QCOMPARE(column(form, ReadingModel::Column::Resident),
            (QStringList {"张一", "李二", "王三", "赵四", "", "周六"}));

        for (const char* reading : {"165", "9", "700", "", "35"})
            typeLine(QString::fromLatin1(reading));
        QCOMPARE(column(form, ReadingModel::Column::Entry), (QStringList {"165", "9", "700", "", "", "35"}));
        // 102's reading is below the last: no use of less than nothing, no amount, a question.
        QCOMPARE(
            column(form, ReadingModel::Column::Amount), (QStringList {"37.5", "", "437.5", "", "", "87.5"}));
        QCOMPARE(column(form, ReadingModel::Column::Used)[1], QStringLiteral("读数低于上次,请确认是否换表"));
        QCOMPARE(form->lblCounts()->text(),
            QStringLiteral(
                "共 6 户:可以保存 2 户(其中 1 户本月已收费,保存时询问是否覆盖),需要确认 2 户,不能保存 0 户,"
                "跳过 2 户。"));

        // Up to 102 and across to its confirmation: a new meter, billed from its own reading.
        press(Qt::Key_Up, 4);
        press(Qt::Key_Right, 3);
        QCOMPARE(form->dg()->currentIndex().column(), form->model()->column(ReadingModel::Column::Confirm));
        press(Qt::Key_Space);
        QCOMPARE(column(form, ReadingModel::Column::Amount)[1], QStringLiteral("22.5"));
        QVERIFY(column(form, ReadingModel::Column::Note)[1].contains(QStringLiteral("按换新表录入")));

        m_desk->fakes.dialogs->answerMessage(6); // save the others, 103 not confirmed
        m_desk->fakes.dialogs->answerMessage(replace ? 6 : 7);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->saveButton());
        press(Qt::Key_Space);
        const QStringList messages = m_desk->takeMessages();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[0],
            QStringLiteral(
                "有 1 户的读数需要确认(低于上次读数或用量异常),这些户不会保存。仍然保存其余各户吗?"));
        QCOMPARE(messages[1], QStringLiteral("共 1 户:12月的收费信息已经存在,是否覆盖?\n") + kKeepOrReplace);
        QVERIFY2(
            messages[2].startsWith(summary + QStringLiteral("\n没有保存的:\n")), qPrintable(messages[2]));
        QVERIFY2(messages[2].contains(QStringLiteral("\n1号楼 103:用量超过近六个月平均用量的三倍")),
            qPrintable(messages[2]));
        QCOMPARE(messages[2].contains(QStringLiteral("\n1号楼 101:本月已收费,保留原有的收费")), !replace);
        // The household whose cell was left empty is named; the empty room is not.
        QVERIFY2(
            messages[2].endsWith(QStringLiteral("\n没有输入读数的 1 户:1号楼 104")), qPrintable(messages[2]));
        QCOMPARE(m_desk->estate->charges(1, ReadingEstate::month()), december);

        // The rows read again: the month shows as charged, what was not saved is still there.
        QCOMPARE(column(form, ReadingModel::Column::Entry),
            (QStringList {replace ? "" : "165", "", "700", "", "", ""}));
        QVERIFY(column(form, ReadingModel::Column::Note)[1].contains(QStringLiteral("本月已收费(9)")));
        QVERIFY(form->model()->edited());
    }

    // An area unlike the room's 使用面积 is held back until the row's 确认 is ticked, as a lower
    // reading is; the areas as registered need no tick.
    void anAreaUnlikeTheRoomsWaitsForItsTick()
    {
        frmReadings* form = m_desk->openReadings();
        QVERIFY(form);
        FeeDesk::pick(form->comCategory(), QStringLiteral("1号楼"));
        FeeDesk::pick(form->comSubject(), QStringLiteral("物业费"));
        FeeDesk::type(form->UsrText1()->txtText1(), QStringLiteral("小王"));
        press(Qt::Key_Return);
        QCOMPARE(
            column(form, ReadingModel::Column::Entry), (QStringList {"98.5", "82", "", "120", "60", "75.5"}));
        typeLine(QStringLiteral("99999"));

        const ReadingModel* model = form->model();
        const int tick = model->column(ReadingModel::Column::Confirm);
        QVERIFY(tick >= 0);
        const QModelIndex first = model->index(0, tick);
        QVERIFY(first.flags() & Qt::ItemIsUserCheckable);
        QCOMPARE(first.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!(model->index(1, tick).flags() & Qt::ItemIsUserCheckable));
        QVERIFY2(column(form, ReadingModel::Column::Note)[0].contains(
                     QStringLiteral("面积 99999 与房间的使用面积 98.5 不同")),
            qPrintable(column(form, ReadingModel::Column::Note)[0]));
        QVERIFY(form->lblCounts()->text().contains(QStringLiteral("需要确认 1 户")));
        // Saving asks first, in the area's words; the clerk goes back to check it.
        m_desk->fakes.dialogs->answerMessage(7);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QCOMPARE(m_desk->takeMessages(),
            QStringList {QStringLiteral(
                "有 1 户的面积需要确认(与房间的使用面积不同),这些户不会保存。仍然保存其余各户吗?")});
        QCOMPARE(m_desk->estate->charges(2, ReadingEstate::month()), QStringList());

        form->dg()->setFocus();
        form->dg()->setCurrentIndex(first);
        press(Qt::Key_Space);
        QCOMPARE(first.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(form->lblCounts()->text().contains(QStringLiteral("需要确认 0 户")));
        QCOMPARE(column(form, ReadingModel::Column::Amount)[0], QStringLiteral("119998.8"));
    }

    // Readings typed and not saved are asked about before they could be lost: closing the window,
    // closing the main window, ending the program from its menu, logging in again. 保存 saves and
    // goes on, 不保存 goes on, 取消 keeps the window and what was typed, and the program goes on.
    void unsavedReadingsAreAskedAbout_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer"); // 6 保存, 7 不保存, 2 取消
        for (const char* how : {"window", "main window", "exit", "login again"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, 保存").arg(QLatin1String(how)))) << how << 6;
            QTest::newRow(qPrintable(QStringLiteral("%1, 不保存").arg(QLatin1String(how)))) << how << 7;
            QTest::newRow(qPrintable(QStringLiteral("%1, 取消").arg(QLatin1String(how)))) << how << 2;
        }
    }
    void unsavedReadingsAreAskedAbout()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        frmReadings* form = openWater();
        QVERIFY(form);
        QVERIFY(!form->hasUnsavedWork());
        for (const char* reading : {"", "", "", "420"})
            typeLine(QString::fromLatin1(reading));
        QCOMPARE(column(form, ReadingModel::Column::Entry)[3], QStringLiteral("420"));
        QVERIFY(form->hasUnsavedWork());

        const QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        QVERIFY(frame);
        m_desk->fakes.dialogs->answerMessage(answer);
        if (how == QLatin1String("window"))
            frame->close();
        else if (how == QLatin1String("main window"))
            m_desk->window->close();
        else if (how == QLatin1String("exit"))
            m_desk->window->ExitProgram();
        else
            m_desk->window->LoginAgain();
        QApplication::processEvents();

        const QStringList messages = m_desk->takeMessages();
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages.first(), QStringLiteral("“抄表录入”中的读数还没有保存。是否保存?"));
        const QStringList saved {"张一/158.0/0/张红", "赵四/420.0/0/小王"};
        QCOMPARE(m_desk->estate->charges(1, ReadingEstate::month()),
            answer == 6 ? saved : QStringList {"张一/158.0/0/张红"});
        if (answer == 6)
            QVERIFY2(
                messages.value(1).startsWith(QStringLiteral("已录入 1 户")), qPrintable(messages.join(u'|')));
        else
            QCOMPARE(messages.size(), 1);

        const bool goesOn = answer != 2;
        const bool ends = how == QLatin1String("exit") || how == QLatin1String("login again");
        QCOMPARE(m_desk->fakes.program->endCalls, ends && goesOn ? QList<int> {0} : QList<int> {});
        QCOMPARE(m_desk->fakes.program->newCopies, how == QLatin1String("login again") && goesOn ? 1 : 0);
        if (ends || !goesOn) {
            // The program's end is at once; nothing closes the window before it.
            QVERIFY(frame && frame->isVisible());
            QCOMPARE(m_desk->window->openedForm(FormCommand::Readings), form);
            if (!goesOn)
                QCOMPARE(column(form, ReadingModel::Column::Entry)[3], QStringLiteral("420"));
        } else {
            QVERIFY(!frame || !frame->isVisible());
        }
        QCOMPARE(m_desk->window->isVisible(), how != QLatin1String("main window") || !goesOn);
    }

    // A sheet read in and not saved counts as typed: closing the window asks.
    void unsavedSheetIsAskedAbout()
    {
        frmReadingImport* form = m_desk->openReadingImport();
        QVERIFY(form);
        FeeDesk::type(form->source()->txtFile(),
            csv(QStringLiteral("十二月.csv"), {"楼号,房间号,读数", "1号楼,104,420", "1号楼,102,270"}));
        FeeDesk::click(form->source()->readButton());
        FeeDesk::pick(form->comSubject(), QStringLiteral("水费"));
        FeeDesk::click(form->checkButton());
        QCOMPARE(form->model()->rowCount(), 2);
        QVERIFY(form->hasUnsavedWork());
        const QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        m_desk->fakes.dialogs->answerMessage(2);
        frame->close();
        QCOMPARE(
            m_desk->takeMessages(), QStringList {QStringLiteral("“导入读数”中的读数还没有保存。是否保存?")});
        QVERIFY(frame->isVisible());

        // Saved, nothing is left to ask about: the window closes without a word.
        FeeDesk::type(form->UsrText1()->txtText1(), QStringLiteral("小王"));
        FeeDesk::click(form->saveButton());
        QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("已录入 2 户,覆盖 0 户,跳过 0 户。")});
        QVERIFY(!form->hasUnsavedWork());
        frame->close();
        QVERIFY(!frame || !frame->isVisible());
        QVERIFY(m_desk->takeMessages().isEmpty());
    }

    // An amount far wider than any when the rows were read shows whole, never cut.
    void wideAmountsShowWhole()
    {
        frmReadings* form = openWater();
        QVERIFY(form);
        typeLine(QStringLiteral("9000000"));
        const QString amount = column(form, ReadingModel::Column::Amount)[0];
        QCOMPARE(amount, QStringLiteral("22499625"));
        const int amountColumn = form->model()->column(ReadingModel::Column::Amount);
        QVERIFY(
            form->dg()->fontMetrics().horizontalAdvance(amount) + 6 < form->dg()->columnWidth(amountColumn));
    }

    // Picking another building while readings are typed asks first; keeping them keeps the building.
    void otherRowsOnlyWhenTheClerkAgrees()
    {
        frmReadings* form = openWater();
        typeLine(QStringLiteral("165"));
        m_desk->fakes.dialogs->answerMessage(7);
        form->comCategory()->setFocus();
        press(Qt::Key_Down);
        QCOMPARE(
            m_desk->takeMessages(), QStringList {QStringLiteral("已经输入的读数还没有保存,放弃这些读数吗?")});
        QCOMPARE(form->comCategory()->currentText(), QStringLiteral("1号楼"));
        QCOMPARE(column(form, ReadingModel::Column::Entry)[0], QStringLiteral("165"));

        m_desk->fakes.dialogs->answerMessage(6);
        FeeDesk::pick(form->comCategory(), QStringLiteral("2号楼"));
        QCOMPARE(m_desk->takeMessages().size(), 1);
        QCOMPARE(column(form, ReadingModel::Column::Resident), QStringList {"钱七"});
        // A building that is none is said under the grid, not in a box.
        FeeDesk::type(form->comCategory(), QStringLiteral("9号楼"));
        QCOMPARE(form->model()->rowCount(), 0);
        QCOMPARE(form->lblCounts()->text(), QStringLiteral("没有“9号楼”这个楼号。"));
        QVERIFY(!form->saveButton()->isEnabled());
    }

    // A fixed item: one press charges every household of the building its price.
    void fixedItemChargesTheBuilding()
    {
        frmReadings* form = m_desk->openReadings();
        FeeDesk::pick(form->comCategory(), QStringLiteral("1号楼"));
        FeeDesk::pick(form->comSubject(), QStringLiteral("卫生费"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("全部收取本月费用"));
        QCOMPARE(form->model()->column(ReadingModel::Column::Entry), -1);
        FeeDesk::type(form->UsrText1()->txtText1(), QStringLiteral("小王"));
        FeeDesk::click(form->saveButton());
        QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("已录入 5 户,覆盖 0 户,跳过 1 户。")});
        QCOMPARE(m_desk->estate->charges(3, ReadingEstate::month()).size(), 5);
    }

    // The collector is required, as in fee entry; nothing is written without one.
    void collectorRequired()
    {
        frmReadings* form = m_desk->openReadings();
        FeeDesk::pick(form->comCategory(), QStringLiteral("1号楼"));
        FeeDesk::pick(form->comSubject(), QStringLiteral("卫生费"));
        FeeDesk::click(form->saveButton());
        QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("必填项,不允许为空!")});
        QCOMPARE(QApplication::focusWidget(), form->UsrText1()->txtText1());
        QCOMPARE(m_desk->estate->charges(3, ReadingEstate::month()).size(), 0);
    }

    // A meter reader's sheet: read, its columns found by their headings and confirmed, its lines in
    // the grid with their line numbers and checks, saved in one go.
    void aSheetImported()
    {
        frmReadingImport* form = m_desk->openReadingImport();
        QVERIFY(form);
        FeeDesk::type(form->source()->txtFile(),
            csv(QStringLiteral("十二月.csv"),
                {"楼号,房间号,读数(吨)", "1号楼,104,420", "9号楼,101,5", "1号楼,101,165", "2号楼,101,四百"}));
        FeeDesk::click(form->source()->readButton());
        QCOMPARE(form->source()->columnBox(0)->currentText(), QStringLiteral("A: 楼号"));
        QCOMPARE(form->source()->columnBox(1)->currentText(), QStringLiteral("B: 房间号"));
        QCOMPARE(form->source()->columnBox(2)->currentText(), QStringLiteral("(无)"));
        QCOMPARE(form->source()->columnBox(3)->currentText(), QStringLiteral("C: 读数(吨)"));
        QCOMPARE(form->model()->rowCount(), 0);

        FeeDesk::pick(form->comSubject(), QStringLiteral("水费"));
        QCOMPARE(form->model()->rowCount(), 0);
        FeeDesk::click(form->checkButton());
        QCOMPARE(column(form, ReadingModel::Column::Line), (QStringList {"2", "3", "4", "5"}));
        const QStringList notes = column(form, ReadingModel::Column::Note);
        QCOMPARE(notes[0], QString());
        QCOMPARE(notes[1], QStringLiteral("找不到9号楼的101房间"));
        QVERIFY(notes[2].startsWith(QStringLiteral("本月已收费(158)")));
        QVERIFY(notes[3].contains(QStringLiteral("必须是数字")));
        // The unknown room's line cannot be typed into; the wrong reading can be put right.
        QVERIFY(!(
            form->model()->flags(form->model()->index(1, form->model()->column(ReadingModel::Column::Entry)))
            & Qt::ItemIsEditable));
        form->dg()->setFocus();
        form->dg()->setCurrentIndex(
            form->model()->index(3, form->model()->column(ReadingModel::Column::Entry)));
        typeLine(QStringLiteral("960"));

        FeeDesk::type(form->UsrText1()->txtText1(), QStringLiteral("小王"));
        m_desk->fakes.dialogs->answerMessage(6);
        FeeDesk::click(form->saveButton());
        const QStringList messages = m_desk->takeMessages();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0], QStringLiteral("共 1 户:12月的收费信息已经存在,是否覆盖?\n") + kKeepOrReplace);
        QCOMPARE(messages[1],
            QStringLiteral(
                "已录入 2 户,覆盖 1 户,跳过 1 户。\n没有保存的:\n第 3 行 9号楼 101:找不到9号楼的101房间"));
        QCOMPARE(m_desk->estate->charges(1, ReadingEstate::month()),
            (QStringList {"张一/165.0/0/小王", "赵四/420.0/0/小王", "钱七/960.0/0/小王"}));
        // The lines recorded are not offered again; the refused one still shows what the sheet said.
        QCOMPARE(column(form, ReadingModel::Column::Entry), (QStringList {"", "5", "", ""}));
        QCOMPARE(form->model()->sheet().counts().ready, 0);
    }

    // Columns that do not do are said before any line is shown.
    void columnsThatDoNotDo()
    {
        frmReadingImport* form = m_desk->openReadingImport();
        FeeDesk::type(form->source()->txtFile(),
            csv(QStringLiteral("a.csv"), {"楼号,房间号,上月读数,水表读数", "1号楼,104,400,420"}));
        FeeDesk::click(form->source()->readButton());
        QVERIFY(form->source()->lblColumns()->text().contains(QStringLiteral("有几列都像“读数”")));
        FeeDesk::pick(form->comSubject(), QStringLiteral("水费"));
        FeeDesk::click(form->checkButton());
        QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("表中找不到“读数”列,请在上面选择。")});
        QCOMPARE(form->model()->rowCount(), 0);
        // The clerk chooses this month's column.
        QVERIFY(FeeDesk::pick(form->source()->columnBox(3), QStringLiteral("D: 水表读数")));
        FeeDesk::click(form->checkButton());
        QCOMPARE(column(form, ReadingModel::Column::Entry), QStringList {"420"});
    }

    void damagedSheet()
    {
        frmReadingImport* form = m_desk->openReadingImport();
        const QString file = m_dir->filePath(QStringLiteral("坏.xlsx"));
        TestSheets::writeFile(file, QByteArray("PK\x03\x04", 4) + QByteArray(200, '\x7f'));
        FeeDesk::type(form->source()->txtFile(), file);
        press(Qt::Key_Return);
        const QStringList messages = m_desk->takeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(QStringLiteral("读取表格失败:这个文件不是有效的 .xlsx 表格")),
            qPrintable(messages[0]));
        QVERIFY(!form->checkButton()->isEnabled());
        QVERIFY(!form->source()->columnBox(0)->isEnabled());
    }

    // Residents from a sheet: a refused line keeps the whole sheet out, and the window says which;
    // a sheet without one is taken whole.
    void residentsWholeOrNotAtAll()
    {
        frmMemberImport* form = m_desk->openMemberImport();
        QVERIFY(form);
        const QStringList heading {"业主编号,姓名,性别,年龄,联系电话,入住日期,所在楼号,房间编号"};
        FeeDesk::type(form->source()->txtFile(),
            csv(QStringLiteral("住户.csv"),
                heading
                    + QStringList {"0101,新住户甲,女,34,13900000001,2026/12/1,1号楼,105",
                        "0001,新住户乙,男,三十,,,1号楼,999"}));
        FeeDesk::click(form->source()->readButton());
        FeeDesk::click(form->checkButton());
        QVERIFY(!form->importButton()->isEnabled());
        QCOMPARE(form->dg()->item(0, 12)->text(), QStringLiteral("可以导入"));
        QCOMPARE(form->dg()->item(1, 12)->text(),
            QStringLiteral("年龄“三十”不是整数;库中已经存在 0001 编号的信息;找不到1号楼的999房间"));
        QVERIFY(form->lblReport()->text().endsWith(QStringLiteral("没有导入任何住户。请改正后重新导入。")));

        FeeDesk::type(form->source()->txtFile(),
            csv(QStringLiteral("住户2.csv"),
                heading
                    + QStringList {
                        "0101,新住户甲,女,34,13900000001,2026/12/1,1号楼,105", "0102,新住户乙,男,30,,,,"}));
        FeeDesk::click(form->source()->readButton());
        FeeDesk::click(form->checkButton());
        QVERIFY(form->importButton()->isEnabled());
        m_desk->fakes.dialogs->answerMessage(6);
        FeeDesk::click(form->importButton());
        QCOMPARE(m_desk->takeMessages(),
            (QStringList {
                QStringLiteral("把表中的 2 位住户导入住户信息吗?"), QStringLiteral("已导入 2 位住户。")}));
        QCOMPARE(m_desk->estate->db
                     ->exec(QStringLiteral("SELECT group_concat(编号 || '/' || 名字 || '/' || "
                                           "coalesce(CAST(年龄 AS TEXT), '') || '/' || "
                                           "coalesce(CAST(SubCategoryID AS TEXT), '') || '/' || "
                                           "coalesce(入住日期, ''), ';') FROM tblMember "
                                           "WHERE ID > 8"))
                     .toString(),
            QStringLiteral("0101/新住户甲/34/5/2026-12-01 00:00:00;0102/新住户乙/30//"));
        // The empty room has a household now: the next month's grid charges it.
        frmReadings* readings = m_desk->openReadings();
        FeeDesk::pick(readings->comCategory(), QStringLiteral("1号楼"));
        FeeDesk::pick(readings->comSubject(), QStringLiteral("水费"));
        QCOMPARE(column(readings, ReadingModel::Column::Resident)[4], QStringLiteral("新住户甲"));
    }
    // 1号楼's shared meter in the grid of its water, typed after the rooms as a room is: Enter goes
    // down to it, its use and amount at its own price, and a reading of a month read already
    // replaced only when the clerk agrees.
    void sharedMeterAfterTheRooms()
    {
        SharedMeters::Meter meter;
        meter.name = QStringLiteral("公共照明");
        meter.building = 1;
        meter.readItem = 1;
        meter.item = 3;
        meter.price = 0.5;
        meter.unit = QStringLiteral("吨");
        meter.id = SharedMeters::save(clsCurrentDb::shared(), meter);
        SharedMeters::recordReading(clsCurrentDb::shared(), meter.id, QDate(2026, 11, 5), 15000000, false);
        SharedMeters::recordReading(
            clsCurrentDb::shared(), meter.id, ReadingEstate::month(), 15500000, false);

        frmReadings* form = openWater();
        QVERIFY(form);
        QCOMPARE(column(form, ReadingModel::Column::Room).last(), QStringLiteral("公共照明"));
        QCOMPARE(column(form, ReadingModel::Column::Resident).last(), QStringLiteral("公摊表"));
        QCOMPARE(column(form, ReadingModel::Column::Previous).last(), QStringLiteral("1500 (2026年 11月)"));
        // 101 is charged already and 105 is empty: Enter passes over nothing but the empty room.
        for (int room = 0; room < 5; ++room)
            press(Qt::Key_Return);
        typeLine(QStringLiteral("1610"));
        QCOMPARE(column(form, ReadingModel::Column::Used).last(), QStringLiteral("110"));
        QCOMPARE(column(form, ReadingModel::Column::Amount).last(), QStringLiteral("55"));
        QVERIFY2(form->lblCounts()->text().startsWith(QStringLiteral("共 6 户及 1 个公摊表:可以保存 1 行")),
            qPrintable(form->lblCounts()->text()));

        m_desk->fakes.dialogs->answerMessage(7);
        FeeDesk::click(form->saveButton());
        QStringList messages = m_desk->takeMessages();
        QCOMPARE(messages.value(0),
            QStringLiteral(
                "共 1 个公摊表本月已抄表,是否用新输入的读数替换?\n(选“否”保留这些公摊表已有的读数)"));
        QVERIFY2(messages.value(1).contains(QStringLiteral("1号楼 公共照明:本月已抄表,保留原有的读数")),
            qPrintable(messages.value(1)));
        QCOMPARE(SharedMeters::readingsOf(clsCurrentDb::shared(), meter.id).last().value, qint64(15500000));

        m_desk->fakes.dialogs->answerMessage(6);
        FeeDesk::click(form->saveButton());
        messages = m_desk->takeMessages();
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages.value(1).startsWith(QStringLiteral("已录入 0 户,覆盖 1 户")),
            qPrintable(messages.value(1)));
        QCOMPARE(SharedMeters::readingsOf(clsCurrentDb::shared(), meter.id).last().value, qint64(16100000));
        // No household was charged by the meter's reading.
        QCOMPARE(m_desk->estate->charges(1, ReadingEstate::month()).size(), 1);
    }
};

ESTATE_TEST_MAIN(tst_readingwindows, tst_ReadingWindows)
#include "tst_readingwindows.moc"
