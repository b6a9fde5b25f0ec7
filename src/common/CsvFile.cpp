/*
 * Reads comma, tab or semicolon separated text into a sheet. The bytes are decoded by their mark,
 * or by trying UTF-8 and then GB18030, and the separator is chosen from the first line. Quoted
 * fields may hold separators, doubled quotes and line breaks. Each failure empties the sheet and
 * leaves a message in *error, including when the cell, character or per-cell limits are passed.
 */
#include "SheetFile.h"

#include <QStringDecoder>

namespace SheetFile {

QString decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16BE);
        return utf16(bytes.mid(2));
    }
    // Without a mark, strict UTF-8 is tried first; any invalid sequence makes the whole file be
    // read as GB18030 instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb18030("GB18030");
    return gb18030(bytes);
}

bool isText(const QByteArray& bytes, QString* error)
{
    // Zero bytes are normal in UTF-16 text, so only without its mark do they mean the file is not
    // text.
    if (bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
        *error = QStringLiteral("这个文件不是 .xlsx 表格,也不是 .csv 文本文件");
        return false;
    }
    return true;
}

bool readCsv(const QByteArray& bytes, Sheet* sheet, QString* error)
{
    *sheet = Sheet();
    return isText(bytes, error) && readCsvText(decodeText(bytes), sheet, error);
}

bool readCsvText(const QString& text, Sheet* sheet, QString* error)
{
    *sheet = Sheet();

    // The separator is the one the first line uses most, outside quotes.
    int commas = 0, tabs = 0, semicolons = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u'\t')
            ++tabs;
        else if (!quoted && c == u';')
            ++semicolons;
    }
    // Ties go to the comma: tabs must outnumber commas and at least match semicolons, and
    // semicolons must outnumber commas, so "a;b,c" gives ','.
    const QChar separator = tabs > commas && tabs >= semicolons ? u'\t' : semicolons > commas ? u';' : u',';

    qint64 cells = 0;
    qint64 characters = 0;
    // line counts physical lines, those inside quoted fields included; recordLine is where the
    // current record began, kept in the row and used in messages.
    int line = 1;
    int recordLine = 1;
    SheetRow row;
    QString field;
    bool inQuotes = false;
    bool fieldQuoted = false;
    const auto endField = [&] {
        characters += field.size();
        SheetCell cell;
        // An unquoted empty field stays an empty cell, while "" gives a text cell with empty text.
        if (!field.isEmpty() || fieldQuoted) {
            cell.type = SheetCell::Type::Text;
            cell.text = field;
        }
        row.cells << cell;
        field.clear();
        fieldQuoted = false;
    };
    const auto endRecord = [&]() -> bool {
        endField();
        bool any = false;
        for (const SheetCell& c : row.cells)
            any = any || !c.isEmpty();
        // A row with only empty cells, a blank line among them, is dropped, though its lines still
        // count.
        if (any) {
            row.line = recordLine;
            cells += row.cells.size();
            sheet->rows << row;
        }
        row = SheetRow();
        if (cells > kMaxCells) {
            *error = tooLarge(QStringLiteral("超过 %1 个单元格").arg(kMaxCells));
            *sheet = Sheet();
            return false;
        }
        if (characters > kMaxSheetChars) {
            *error = textTooLarge();
            *sheet = Sheet();
            return false;
        }
        return true;
    };
    // Said as soon as the field grows beyond a cell, not once the whole of it is read.
    const auto fieldTooLong = [&] {
        if (field.size() <= kMaxCellChars)
            return false;
        *error = cellTooLong(QStringLiteral("第 %1 行第 %2 列").arg(recordLine).arg(row.cells.size() + 1));
        *sheet = Sheet();
        return true;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // A line break inside quotes is kept in the text, and CR LF is counted as one
                // line.
                if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n')))
                    ++line;
                field += c;
                if (fieldTooLong())
                    return false;
            }
            continue;
        }
        // A quote opens quoting only at the start of a field; elsewhere it is kept as text, and
        // text after a closing quote joins the same field.
        if (c == u'"' && field.isEmpty() && !fieldQuoted) {
            inQuotes = true;
            fieldQuoted = true;
        } else if (c == separator) {
            endField();
            // The open row's cells count too, so one very long line is stopped before it ends.
            if (cells + row.cells.size() > kMaxCells) {
                *error = tooLarge(QStringLiteral("超过 %1 个单元格").arg(kMaxCells));
                *sheet = Sheet();
                return false;
            }
            if (characters > kMaxSheetChars) {
                *error = textTooLarge();
                *sheet = Sheet();
                return false;
            }
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            if (!endRecord())
                return false;
            ++line;
            recordLine = line;
        } else {
            field += c;
            if (fieldTooLong())
                return false;
        }
    }
    if (inQuotes) {
        *error = QStringLiteral("第 %1 行的引号没有配对,文件可能不完整").arg(recordLine);
        *sheet = Sheet();
        return false;
    }
    // Text that ends without a line break still gives its last record; after a final line break
    // nothing is pending and no empty row is added.
    if (!field.isEmpty() || fieldQuoted || !row.cells.isEmpty()) {
        if (!endRecord())
            return false;
    }
    return true;
}

} // namespace SheetFile
