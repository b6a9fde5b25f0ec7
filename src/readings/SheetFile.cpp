/*
 * Picks the reader for a sheet file by its first bytes rather than its name. A workbook goes to
 * readXlsx, and an old binary Excel file is refused with advice to save it again. Anything else is
 * read whole and parsed by readCsv. Each failure returns false with one sentence in *error.
 */
#include "SheetFile.h"

#include <QFile>
#include <QFileInfo>

namespace SheetFile {

bool read(const QString& path, Sheet* sheet, QString* error)
{
    *sheet = Sheet();
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("找不到文件 %1").arg(path);
        return false;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("%1 不是一个文件").arg(path);
        return false;
    }
    // Checked before anything is loaded, so an oversized file is never read into memory.
    if (info.size() > kMaxFileBytes) {
        *error = QStringLiteral("文件 %1 太大(超过 256 MB),不像是一个月的读数或住户表").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件 %1:%2").arg(path, file.errorString());
        return false;
    }
    // peek does not consume the bytes, so readAll below still gets the whole file.
    const QByteArray start = file.peek(8);
    if (start.startsWith("PK\x03\x04") || start.startsWith("PK\x05\x06")) {
        // Closed before readXlsx, which takes the path and not this open file.
        file.close();
        return readXlsx(path, sheet, error);
    }
    if (start.startsWith("\xD0\xCF\x11\xE0")) {
        *error = QStringLiteral(
            "%1 是旧的 Excel 97-2003 (.xls) 格式,请在表格程序中另存为 .xlsx 或 .csv 后再导入")
                     .arg(info.fileName());
        return false;
    }
    const QString suffix = info.suffix().toLower();
    // The name says workbook but the bytes do not start like one, so the file is refused rather
    // than parsed as text.
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm")) {
        *error = QStringLiteral("%1 不是有效的 .xlsx 文件(可能已经损坏)").arg(info.fileName());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("无法读取文件 %1:%2").arg(path, file.errorString());
        return false;
    }
    return readCsv(bytes, sheet, error);
}

} // namespace SheetFile
