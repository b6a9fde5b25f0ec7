#pragma once

#include <QString>

// The settings file UserDefault.ini, section [UserDefault], and the program's folder.
//
// A copy of the program run from a folder of its own keeps the settings file beside it, as the
// offices always did. An installed program (one whose folder is the bin folder of an installation,
// or any folder it cannot write to) keeps it in the user's configuration folder instead, so that
// nothing is ever written into the installation.
namespace modIni {

// The folder of the program's executable, ending in "/".
QString AppDirectory();
// Tests put the program's folder elsewhere; an empty text restores the real one.
void setAppDirectoryForTests(const QString& folder);

// True when the program stands in the bin folder of an installation: its menu entry lies in the
// installation's share folder beside it.
bool IsInstalled();
// True when a new file can be made in the folder; tried for real, so that the answer holds for
// the superuser, read-only mounts and network shares alike. Leaves nothing behind.
bool CanCreateFilesIn(const QString& folder);
// The user's configuration folder for this program ($XDG_CONFIG_HOME/estate-office/, normally
// ~/.config/estate-office/), ending in "/".
QString ConfigDirectory();
// The folder that holds the settings file, ending in "/": the program's folder for a copy run
// from a folder it can write to (or that already holds a settings file), else ConfigDirectory().
QString SettingsDirectory();

QString settingsFilePath();
// Values are read whole, however long.
QString ReadIniValue(const QString& key);
// A failed write is ignored: the next start asks again. The configuration folder is made when
// the settings file goes there.
void WriteIniValue(const QString& key, const QString& value);

} // namespace modIni
