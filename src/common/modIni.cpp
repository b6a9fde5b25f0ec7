/*
 * Reads and writes single keys of the [UserDefault] section of UserDefault.ini in the program's
 * folder, or in a folder set by tests. Each call builds the path again, so a changed test folder
 * applies at the next read or write.
 */
#include "modIni.h"

#include "IniFile.h"

#include <QCoreApplication>

namespace {
QString g_appDirectory;
const QString kSection = QStringLiteral("UserDefault");
} // namespace

namespace modIni {

QString AppDirectory()
{
    // An empty override means the executable's folder. The slash is added only when missing, so
    // the file name can be appended directly.
    QString folder = g_appDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : g_appDirectory;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void setAppDirectoryForTests(const QString& folder)
{
    g_appDirectory = folder;
}

QString settingsFilePath()
{
    return AppDirectory() + QStringLiteral("UserDefault.ini");
}

QString ReadIniValue(const QString& key)
{
    return IniFile::read(settingsFilePath(), kSection, key);
}

void WriteIniValue(const QString& key, const QString& value)
{
    IniFile::write(settingsFilePath(), kSection, key, value);
}

} // namespace modIni
