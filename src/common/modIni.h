#pragma once

#include <QString>

// The settings file UserDefault.ini in the program's folder, section [UserDefault].
namespace modIni {

// The folder of the program's executable, ending in "/".
QString AppDirectory();
// Tests put the program's folder elsewhere; an empty text restores the real one.
void setAppDirectoryForTests(const QString& folder);

QString settingsFilePath();
// Values are read whole, however long.
QString ReadIniValue(const QString& key);
// A failed write is ignored: the next start asks again.
void WriteIniValue(const QString& key, const QString& value);

} // namespace modIni
