#pragma once

#include <FakeSeams.h>
#include <FormCommand.h>
#include <TestDatabase.h>

#include <QString>
#include <QVariant>
#include <memory>

class KeyedList;
class MasterDataForm;
class QTreeWidgetItem;
class QWidget;
class mdiFrm;
class usrBar;

// The main window with the four master-data windows, over a fresh database, with scripted boxes:
// the windows open as they do in the program, the shared opening steps included.
class EstateHarness
{
public:
    EstateHarness();
    ~EstateHarness();

    TestDatabase& db() { return *m_db; }
    FakeDialogs& dialogs() { return *m_fakes.dialogs; }
    mdiFrm& main() { return *m_main; }

    // The window as the menu opens it for the current user; nullptr when refused.
    MasterDataForm* open(FormCommand command);

    // What a user does.
    static bool click(QWidget* form, const char* buttonName);
    static bool clickItem(KeyedList* list, QTreeWidgetItem* item);
    static bool clickItem(KeyedList* list, const QString& text);
    // Empties the field the way a user does and types the text into it (any script).
    static bool type(QWidget* form, const char* fieldName, const QString& text);
    static QString text(QWidget* form, const char* fieldName);

    static usrBar* toolbar(QWidget* form);
    static KeyedList* list(QWidget* form, const char* name = "lvw");
    // Whether 保存 can be clicked: the toolbar is adding or editing.
    static bool saveEnabled(QWidget* form);

    // Adds a row through a connection of the test's own; returns its ID.
    qlonglong insert(const QString& table, const QStringList& columns, const QVariantList& values);

private:
    Fakes m_fakes {};
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<mdiFrm> m_main;
};
