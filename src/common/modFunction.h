#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class DatabaseLocation;
class QComboBox;
class QWidget;
class clsCurrentDb;

// Routines that every window uses: window titles, finding the database file, the message box,
// the required-field check, single-value lookups and filling combo boxes.
namespace modFunction {

// The suffix every caption ends in.
QString AppTitle();

// Registers a window of the program, so that its caption is stamped with the title suffix.
void MarkAsForm(QWidget* form);
// Appends "-" and the suffix to every loaded window whose caption does not carry it yet.
void StampFormCaptions();

// Where the database is: Data.mdb in the program's folder, else the path kept in the settings
// file, else the user is asked until they name an existing file (an empty answer ends the
// program) or agree to a new database at the path they named. The answer may name a database
// server instead (a connection string or a URI): it is kept as the settings' DataBaseServer= for
// the next start and returned as the location found. Returns an empty location only when the
// program is ending.
DatabaseLocation LocateDatabaseFile();
// The answer the database prompt offers when nothing better is known.
QString DefaultNetworkPath();
// The database server the settings file names (DataBaseServer=), or an empty text for an office
// whose database is a file. A server named there wins over the file.
QString DatabaseServer();
// Makes the gateway open whatever LocateDatabaseFile finds. Called once at start-up.
void InstallDatabaseLocator();
// Makes a new database file with its first super administrator; false with the reason, in the
// program's language, in *error.
using DatabaseMaker = std::function<bool(
    const QString& path, const QString& adminName, const QString& adminPassword, QString* error)>;
// With a maker installed, the database prompt offers to make a new database where the answer
// names a file that does not exist in a folder the user can write to. Called once at start-up.
void InstallDatabaseMaker(DatabaseMaker maker);
// What the program does with the database once a user has logged in, before the main window shows
// (records kept up to date that an older version left behind).
using AfterLogin = std::function<void(clsCurrentDb&)>;
void InstallAfterLogin(AfterLogin step);
void RunAfterLogin();
// The shared gateway, created and opened on first use.
clsCurrentDb& Db();

// A message box under the application title; returns the code of the button pressed.
int ShowMessage(const QString& prompt, int code, QWidget* parent = nullptr);

// Empties the shared gateway, which closes the connection.
void ReleaseDatabase();

// The tag a window gives a control; "1" marks a required text field.
void SetTag(QWidget* control, const QString& tag);
QString Tag(const QWidget* control);

// Walks the window's controls in the order they were made; at the first required text field
// that is empty, says so, gives it the focus and returns false.
bool CheckRequiredFields(QWidget* form);
// The same walk over the window's controls in the order given, for a window whose order of checks
// is not the order in which its controls stand on screen.
bool CheckRequiredFields(QWidget* form, const QList<QWidget*>& order);

// The named column of the first row of the table that satisfies the condition, as text; empty
// when there is no such row or the value is empty. Table and column are fixed by the caller's
// code; the condition's values are bound. Database errors reach the caller as DbError.
QString LookupValue(const QString& table, const QString& column, const QString& condition = {},
    const QVariantList& params = {});

void FillClassCombo(QComboBox* combo);
void FillCategoryCombo(QComboBox* combo);
void FillSubjectCombo(QComboBox* combo);

// The same plain-text form LookupValue and the combo fillers give a value.
QString ValueText(const QVariant& value);

} // namespace modFunction
