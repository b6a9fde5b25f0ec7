/*
 * Builds the messages for sheets beyond their bounds and decides from a file's first bytes how it
 * is read. read checks existence, kind and size, hands a workbook to readXlsx, refuses the old
 * binary format and misnamed workbooks, and otherwise reads the whole file as text, checks and
 * decodes it, and parses it with readCsvText.
 */
#include "SheetFile.h"

#include <QFile>
#include <QFileInfo>

namespace SheetFile {

QString tooLarge(const QString& what)
{
    return QStringLiteral("表格太大(%1)").arg(what);
}

QString cellTooLong(const QString& where)
{
    return QStringLiteral("表格中%1的内容超过 %2 个字(一个单元格最多能放的字数)")
        .arg(where)
        .arg(kMaxCellChars);
}

QString textTooLarge()
{
    return tooLarge(QStringLiteral("各单元格的内容合计超过 %1 万个字").arg(kMaxSheetChars / 10000));
}

QString columnName(int column)
{
    QString name;
    // Column 0 gives c = 1, "A"; column 25 gives c = 26, "Z"; column 26 gives c = 27, 'A', then c
    // = 1, 'A' prepended, so "AA".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

namespace {

QString fileTooLarge(const QString& path, qint64 limit)
{
    // Shifting by 20 gives whole megabytes: 256 for the file bound, 32 for the text bound.
    return QStringLiteral("文件 %1 太大(超过 %2 MB),不像是一个月的读数或住户表").arg(path).arg(limit >> 20);
}

} // namespace

bool read(const QString& path, Sheet* sheet, QString* error)
{
    *sheet = Sheet();
    // The sheet is emptied first, so a failure found here leaves it empty.
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("找不到文件 %1").arg(path);
        return false;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("%1 不是一个文件").arg(path);
        return false;
    }
    if (info.size() > kMaxFileBytes) {
        *error = fileTooLarge(path, kMaxFileBytes);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件 %1:%2").arg(path, file.errorString());
        return false;
    }
    // peek leaves the read position at the start, so readAll below still gets the whole file.
    const QByteArray start = file.peek(8);
    if (start.startsWith("PK\x03\x04") || start.startsWith("PK\x05\x06")) {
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
    // A file named as a workbook whose bytes do not start as one is refused rather than parsed as
    // text.
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm")) {
        *error = QStringLiteral("%1 不是有效的 .xlsx 文件(可能已经损坏)").arg(info.fileName());
        return false;
    }
    // This tighter bound is checked only for text files; a workbook passed with the file bound
    // alone.
    if (info.size() > kMaxPartBytes) {
        *error = fileTooLarge(path, kMaxPartBytes);
        return false;
    }
    // The bytes go as soon as they are text: a large file is not held twice while its cells are made.
    QString text;
    {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            *error = QStringLiteral("无法读取文件 %1:%2").arg(path, file.errorString());
            return false;
        }
        if (!isText(bytes, error))
            return false;
        text = decodeText(bytes);
    }
    return readCsvText(text, sheet, error);
}

} // namespace SheetFile
