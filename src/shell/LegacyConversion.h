#pragma once

#include <QString>

class QWidget;

// An office that moves from its old Windows installation starts the program on the old program's
// database file. The program offers to convert it into a database of its own beside the old one,
// which stays untouched, and remembers the new file in the settings file.
namespace LegacyConversion {

// Where the converted database of an old file goes: beside it, named after it with "(新)", or
// with a number after that when the name is taken; in the user's configuration folder instead
// when the old file lies in an installation's folder or in a folder that takes no new files.
QString newPathFor(const QString& oldPath);

// The file at `path` is an old-format database: asks whether to convert it, converts it behind a
// progress box, and points the settings file at the new database. Returns true when the program
// can go on (the file was converted); false when the program is ending (the user said No,
// cancelled, or the conversion failed, each with its message).
bool offer(QWidget* parent, const QString& path);

} // namespace LegacyConversion
