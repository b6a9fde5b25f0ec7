/*
 * Converts an old program's database on request. newPathFor picks a free name for the result.
 * offer asks the user, runs the import behind a cancellable progress box, records the new path in
 * the settings and checks that it reads back. Every refusal or failure shows a message and ends
 * the program.
 */
#include "LegacyConversion.h"

#include <DatabaseLocation.h>
#include <LegacyImport.h>
#include <Seams.h>
#include <modFunction.h>
#include <modIni.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace LegacyConversion {

QString newPathFor(const QString& oldPath)
{
    const QFileInfo old(oldPath);
    const QString stem = old.completeBaseName();
    const QString suffix = old.suffix().isEmpty() ? QStringLiteral("mdb") : old.suffix();
    // Nothing is ever written into an installation, nor where nothing can be written: an old file
    // found there is converted into the user's configuration folder.
    QDir folder = old.dir();
    // Both paths are compared in canonical form, so a relative path or a link that leads to the
    // program folder still counts as that folder.
    const bool programFolder = QFileInfo(old.absolutePath()).canonicalFilePath()
        == QFileInfo(modIni::AppDirectory()).canonicalFilePath();
    if ((programFolder && modIni::IsInstalled()) || !modIni::CanCreateFilesIn(old.absolutePath())) {
        folder = QDir(modIni::ConfigDirectory());
        folder.mkpath(QStringLiteral("."));
    }
    // For D:/data/Old.mdb this tries Old(新).mdb, then Old(新)2.mdb, Old(新)3.mdb and so on,
    // returning the first name that no file has.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("%1(新).%2").arg(stem, suffix)
                                    : QStringLiteral("%1(新)%2.%3").arg(stem).arg(n).arg(suffix);
        const QString candidate = folder.filePath(name);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool offer(QWidget* parent, const QString& path)
{
    const QString target = newPathFor(path);
    const QString oldName = QDir::toNativeSeparators(path);
    const int answer = modFunction::ShowMessage(
        QStringLiteral("数据库文件 %1 是旧版程序的数据库。\r\n是否把它转换成本系统的数据库?"
                       "转换的结果保存为 %2,旧文件保持不变。")
            .arg(oldName, QDir::toNativeSeparators(target)),
        36, parent);
    // On any answer but 6 nothing is converted; the old file's location problem is shown and the
    // program ends.
    if (answer != 6) {
        modFunction::ShowMessage(DatabaseLocation::ofFile(path).problem().userMessage(), 64, parent);
        Seams::program().endNow(0);
        return false;
    }

    // A range of 0 to 0 shows a busy bar until the first progress report sets a real maximum. Auto
    // reset and auto close are off, so reaching the maximum does not hide the box while the import
    // is still running.
    QProgressDialog progress(
        QStringLiteral("正在转换旧数据库 %1 ……").arg(oldName), QStringLiteral("取消"), 0, 0, parent);
    progress.setWindowTitle(modFunction::AppTitle());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.show();

    LegacyImport::Options options;
    options.oldPath = path;
    options.newPath = target;
    // Counts are capped at INT_MAX to fit the dialog. Processing events keeps the Cancel button
    // working, and returning false asks the import to stop.
    options.progress = [&progress](qint64 done, qint64 total) {
        progress.setMaximum(static_cast<int>(qMin<qint64>(total, INT_MAX)));
        progress.setValue(static_cast<int>(qMin<qint64>(done, INT_MAX)));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    const LegacyImport::Result result = LegacyImport::run(options);
    progress.close();

    switch (result.outcome) {
    case LegacyImport::Outcome::Cancelled:
        modFunction::ShowMessage(QStringLiteral("转换已取消,没有生成新的数据库。程序将退出。"), 64, parent);
        Seams::program().endNow(0);
        return false;
    case LegacyImport::Outcome::Failed:
        modFunction::ShowMessage(
            QStringLiteral("转换失败,没有生成新的数据库:%1\r\n旧文件保持不变。程序将退出。")
                .arg(result.error),
            64, parent);
        Seams::program().endNow(0);
        return false;
    case LegacyImport::Outcome::Imported:
        break;
    }

    modIni::WriteIniValue(QStringLiteral("DataBaseFilePath"), target);
    // Reading the location back confirms that the settings file took the new path. If it did not,
    // the user is told how to place the file by hand.
    if (modFunction::LocateDatabaseFile().text() != target) {
        modFunction::ShowMessage(
            QStringLiteral("旧数据库已经转换为 %1,但无法在设置文件 %2 中记下它的位置。请把新文件改名为 "
                           "Data.mdb 放到程序所在的文件夹。程序将退出。")
                .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(modIni::settingsFilePath())),
            64, parent);
        Seams::program().endNow(0);
        return false;
    }
    modFunction::ShowMessage(QStringLiteral("旧数据库已经转换为 %1。\r\n%2")
                                 .arg(QDir::toNativeSeparators(target), result.report.text()),
        64, parent);
    return true;
}

} // namespace LegacyConversion
