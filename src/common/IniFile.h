#pragma once

#include <QString>

// A Windows-style settings file, read and written the way a person edits it: values are taken
// literally (no escapes), other lines and comments are kept, a BOM and CRLF line ends are
// accepted and CRLF is kept when the file uses it. Names of sections and keys ignore letter case.
namespace IniFile {

// The value of the key, or an empty text when the file, the section or the key is missing.
QString read(const QString& path, const QString& section, const QString& key);

// Creates the file, the section and the key as needed; false when the file cannot be written or
// the value holds a line break.
bool write(const QString& path, const QString& section, const QString& key, const QString& value);

} // namespace IniFile
