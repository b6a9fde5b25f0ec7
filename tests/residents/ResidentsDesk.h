#pragma once

#include <ChildForm.h>
#include <FakeSeams.h>
#include <TestDatabase.h>
#include <mdiFrm.h>

#include <QString>
#include <QStringList>
#include <memory>

class QTableView;
class UsrText;
class frmFind;
class frmMember;

// The main window with the resident register and the owner search, over a small estate: two
// buildings that both have a room 101, and residents whose numbers and names the searches tell
// apart. Windows are opened from the menu and driven as a clerk drives them.
class ResidentsDesk
{
public:
    // Installs the fakes, makes the database and shows the main window; level is the user's.
    explicit ResidentsDesk(const QString& level = QStringLiteral("1"));
    ~ResidentsDesk();

    Fakes fakes {};
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<mdiFrm> window;

    // The menu commands "业主信息录入" and "业主信息查找".
    frmMember* openMember();
    frmFind* openFind();
    void activate(ChildForm* form);

    // A control of a window by its name; stops the test when it is missing.
    template <typename T> static T* child(const QWidget* form, const char* name)
    {
        T* found = form->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // Clicks a push button by its name (a toolbar button, 打印明细, 查找, 全部).
    static void click(const QWidget* form, const char* button);
    static void clickRow(QTableView* grid, int row);
    static void doubleClickRow(QTableView* grid, int row);
    // Types into a field: keys for plain text, an input method's commit for Chinese.
    static void type(UsrText* field, const QString& text);
    static void clear(UsrText* field);

    // The owner numbers the grid shows, in order.
    static QStringList numbers(QTableView* grid);
    // A column of tblMember for the resident with this number.
    QVariant stored(const QString& number, const QString& column) const;
    int residents() const;

    // The message boxes shown so far, emptied.
    QStringList takeMessages();
};
