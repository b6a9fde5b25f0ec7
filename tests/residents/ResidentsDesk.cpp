/*
 * Builds the harness that every register and search test drives. The constructor installs the
 * fakes, makes the test database the shared one and sets the login state. It then seeds two
 * buildings, three rooms and eight residents, and only after that shows the main window with its
 * two form factories. The helpers open forms through the menu commands, feed them real input
 * events (clicks on cell centres, keys or an input-method commit) and read results back from the
 * grid, the table and the captured message boxes. The destructor drops the window before the
 * database and clears the login state again.
 */
#include "ResidentsDesk.h"

#include <LoginState.h>
#include <MainWindows.h>
#include <RecordsetModel.h>
#include <UsrText.h>
#include <frmFind.h>
#include <frmMember.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

WindowList residentWindows()
{
    return {
        {FormCommand::Member, [] { return new frmMember; }},
        {FormCommand::Find, [] { return new frmFind; }},
    };
}

bool isPlain(const QString& text)
{
    for (const QChar c : text) {
        // Plain means nothing above '~' (0x7e): "12" and "1.5" are plain, while "张" or a
        // full-width "３５" are not; an empty string counts as plain.
        if (c.unicode() > 0x7e)
            return false;
    }
    return true;
}

} // namespace

ResidentsDesk::ResidentsDesk(const QString& level)
{
    // Tests close sub-windows and destroy the main window, and none of that may ask the
    // application to quit between tests.
    QApplication::setQuitOnLastWindowClosed(false);
    fakes = Fakes::install();
    db = std::make_unique<TestDatabase>();
    db->useAsShared();
    LoginState::CurrentUserLevel = level;
    // A pending owner left over from an earlier test would narrow the register to one resident, so
    // it starts empty.
    LoginState::SelectedOwnerNumber.clear();

    db->exec(QStringLiteral("INSERT INTO tblCategory (ID, CategoryName) VALUES (1, 'A栋'), (2, 'B栋')"));
    // Room name 101 exists in both buildings (room IDs 1 and 3), so a room can be found by name
    // only within its building.
    db->exec(QStringLiteral("INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName) VALUES "
                            "(1, 1, '101'), (2, 1, '102'), (3, 2, '101')"));
    // The numbers are picked for the searches: "12" is contained in 12, 112, 120 and 3125 but not
    // in 105; 1%5 and 1_5 hold LIKE wildcard characters; 张 and 张三 differ by one character; 120 has
    // no room, and 7 names room 99, which does not exist.
    db->exec(QStringLiteral(
        "INSERT INTO tblMember (编号, 名字, 性别, 年龄, 联系电话, 备注, 民族, 入住日期, 迁出日期, "
        "SubCategoryID) VALUES "
        "('12', '张三', '男', 30, '13800000001', '一号楼业主', '汉', '2007-03-01 09:00:00', NULL, 1), "
        "('112', '李四', '女', 45, '13800000002', '已搬走', '回', '2008-05-02 10:00:00', '2010-06-30 "
        "12:00:00', 3), "
        "('120', '王五', '男', 30, '13800000003', '未分房', '汉', NULL, NULL, NULL), "
        "('3125', '张', '女', 62, '13800000004', '单名', '满', '2009-01-01 08:00:00', NULL, 2), "
        "('7', '赵六', '男', 28, '13800000005', '', '汉', NULL, NULL, 99), "
        "('1%5', '钱七', '男', 40, '', '', '汉', NULL, NULL, NULL), "
        "('105', '孙八', '男', 41, '', '', '汉', NULL, NULL, NULL), "
        "('1_5', '周九', '女', 42, '', '', '汉', NULL, NULL, NULL)"));

    window = std::make_unique<mdiFrm>(residentWindows());
    MainWindows::showActive(window.get(), 1100, 720);
}

ResidentsDesk::~ResidentsDesk()
{
    // The window and its forms go first, while the database they read still exists.
    window.reset();
    db.reset();
    LoginState::CurrentUserLevel.clear();
    LoginState::SelectedOwnerNumber.clear();
}

frmMember* ResidentsDesk::openMember()
{
    return qobject_cast<frmMember*>(window->runFormCommand(FormCommand::Member));
}

frmFind* ResidentsDesk::openFind()
{
    return qobject_cast<frmFind*>(window->runFormCommand(FormCommand::Find));
}

void ResidentsDesk::activate(ChildForm* form)
{
    window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(form->parentWidget()));
}

void ResidentsDesk::click(const QWidget* form, const char* button)
{
    auto* b = child<QPushButton>(form, button);
    // A disabled button would swallow the click and the test would carry on in the wrong state, so
    // the run stops instead.
    if (!b->isEnabled())
        qFatal("button %s is disabled", button);
    QTest::mouseClick(b, Qt::LeftButton);
}

void ResidentsDesk::clickRow(QTableView* grid, int row)
{
    // Clicks the centre of the row's cell in view column 2, as a mouse user picks a row.
    const QRect cell = grid->visualRect(grid->model()->index(row, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void ResidentsDesk::doubleClickRow(QTableView* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void ResidentsDesk::type(UsrText* field, const QString& text)
{
    field->txtText1()->setFocus();
    // Plain text goes in key by key, so per-key filters such as a digits-only field see every key;
    // any other text arrives as one input-method commit.
    if (isPlain(text)) {
        QTest::keyClicks(field->txtText1(), text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field->txtText1(), &commit);
}

void ResidentsDesk::clear(UsrText* field)
{
    field->txtText1()->setFocus();
    field->txtText1()->selectAll();
    QTest::keyClick(field->txtText1(), Qt::Key_Backspace);
}

QStringList ResidentsDesk::numbers(QTableView* grid)
{
    auto* model = qobject_cast<RecordsetModel*>(grid->model());
    QStringList out;
    if (!model)
        return out;
    const int column = model->columnOfField(model->recordset()->fieldIndex(QStringLiteral("编号")));
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->data(model->index(row, column)).toString();
    return out;
}

QVariant ResidentsDesk::stored(const QString& number, const QString& column) const
{
    // The column name is spliced into the statement in double quotes, so it must name a real
    // column of tblMember; the number goes in as a bound value.
    return db->exec(QStringLiteral("SELECT \"%1\" FROM tblMember WHERE 编号 = ?").arg(column), {number});
}

int ResidentsDesk::residents() const
{
    return db->count(QStringLiteral("tblMember"));
}

QStringList ResidentsDesk::takeMessages()
{
    const QStringList shown = fakes.dialogs->messages();
    fakes.dialogs->shown.clear();
    return shown;
}
