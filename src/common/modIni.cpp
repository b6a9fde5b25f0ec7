#include "modIni.h"

#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef ESTATE_DATA_FROM_BIN
#define ESTATE_DATA_FROM_BIN "../share"
#endif

namespace {
QString g_appDirectory;
const QString kSection = QStringLiteral("UserDefault");
const QString kFileName = QStringLiteral("UserDefault.ini");

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

namespace modIni {

QString AppDirectory()
{
    return withSlash(g_appDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : g_appDirectory);
}

void setAppDirectoryForTests(const QString& folder)
{
    g_appDirectory = folder;
}

bool IsInstalled()
{
    // The install rules put the menu entry into the share folder of the same installation; a copy
    // in a folder of its own, or the build folder, has none beside it.
    return QFileInfo::exists(AppDirectory() + QStringLiteral(ESTATE_DATA_FROM_BIN)
        + QStringLiteral("/applications/estate-office.desktop"));
}

bool CanCreateFilesIn(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The permission bits do not tell: the superuser writes past them, a read-only mount refuses
    // everyone, and a share decides on the server.
    QTemporaryFile probe(withSlash(folder) + QStringLiteral(".estate-office-XXXXXX"));
    return probe.open();
}

QString ConfigDirectory()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        + QStringLiteral("estate-office/");
}

QString SettingsDirectory()
{
    if (IsInstalled())
        return ConfigDirectory();
    const QString own = AppDirectory();
    // An office may have handed out a read-only program folder with its settings file in it
    // (writable for the clerks, or naming the database for everyone): it is used as before.
    if (CanCreateFilesIn(own) || QFileInfo::exists(own + kFileName))
        return own;
    return ConfigDirectory();
}

QString settingsFilePath()
{
    return SettingsDirectory() + kFileName;
}

QString ReadIniValue(const QString& key)
{
    return IniFile::read(settingsFilePath(), kSection, key);
}

void WriteIniValue(const QString& key, const QString& value)
{
    const QString folder = SettingsDirectory();
    if (folder != AppDirectory())
        QDir().mkpath(folder);
    IniFile::write(folder + kFileName, kSection, key, value);
}

} // namespace modIni
