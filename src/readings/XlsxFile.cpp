/*
 * Reads the first visible worksheet of an .xlsx workbook into a Sheet of typed cells, using
 * minizip for the archive and QXmlStreamReader for its XML parts. readXlsx opens the archive and
 * reads workbook.xml and its relationships for the sheet part and the date system. It then reads
 * the optional shared strings and styles, and last the worksheet, whose cells refer to both by
 * index. Every part passes through Archive::read, which bounds its unpacked size. On failure
 * readXlsx leaves an empty Sheet and puts a message in error.
 */
#include "SheetFile.h"

#include <ChargeAmount.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>
#include <unzip.h>

namespace SheetFile {

namespace {

// What a spreadsheet holds at most, by its own format.
constexpr int kMaxRows = 1048576;
// Column letters XFD give exactly this count, the last column columnOf lets through.
constexpr int kMaxColumns = 16384;

// Namespace of the r:id attribute by which a <sheet> in workbook.xml names its entry in
// workbook.xml.rels.
const QString kRelationships
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// The part, cell or row that failed takes the place of %1 in the message.
QString damaged(const QString& what)
{
    return QStringLiteral("这个 .xlsx 文件已经损坏或不是表格文件(%1)").arg(what);
}

// The workbook's zip archive, read entry by entry through minizip.
class Archive
{
public:
    // unzOpen64 gives null when the path cannot be opened as a zip, so callers test isOpen before
    // calling read.
    explicit Archive(const QString& path)
        : m_zip(unzOpen64(QFile::encodeName(path).constData()))
    {
    }
    ~Archive()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // Copying is deleted so that two destructors never close the same handle.
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool isOpen() const { return m_zip != nullptr; }

    // Missing is kept apart from Failed so that a caller can treat an absent optional part as
    // normal, while Failed has already set error.
    enum class Entry { Read, Missing, Failed };
    // The entry's bytes, never more than the largest file taken.
    Entry read(const QString& name, QByteArray* out, QString* error)
    {
        // Cleared first, so a Missing or Failed entry leaves out empty; readWorkbook relies on an
        // empty buffer to tell that the relationships part is absent.
        out->clear();
        // Names are compared without regard to letter case: some programs write them differently.
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
            return Entry::Missing;
        unz_file_info64 info {};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            *error = damaged(name);
            return Entry::Failed;
        }
        // Bit 0 of the zip general-purpose flag marks an encrypted entry.
        if (info.flag & 1) {
            *error = QStringLiteral("这个 .xlsx 文件有密码保护,请先在表格程序中取消密码");
            return Entry::Failed;
        }
        // The declared size is checked before the reserve below, so a huge claimed size cannot
        // make that reserve large.
        if (info.uncompressed_size > quint64(kMaxFileBytes)) {
            *error = QStringLiteral("表格太大(%1 解压后超过 256 MB)").arg(name);
            return Entry::Failed;
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
            *error = damaged(name);
            return Entry::Failed;
        }
        out->reserve(qsizetype(info.uncompressed_size));
        // n keeps the last read result after the loop: 0 at the end of the entry, negative on a
        // read error.
        char buffer[65536];
        int n = 0;
        // The size recorded in the archive may lie: the bytes read are counted, too.
        while ((n = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0) {
            if (out->size() + n > kMaxFileBytes) {
                unzCloseCurrentFile(m_zip);
                *error = QStringLiteral("表格太大(%1 解压后超过 256 MB)").arg(name);
                return Entry::Failed;
            }
            out->append(buffer, n);
        }
        // The close is checked as well as n, because minizip reports a checksum mismatch on an
        // entry read to its end through this call.
        const int closed = unzCloseCurrentFile(m_zip);
        if (n < 0 || closed != UNZ_OK) {
            *error = damaged(name);
            return Entry::Failed;
        }
        return Entry::Read;
    }

    // A part the workbook cannot be without: its absence is said as given.
    bool readRequired(const QString& name, QByteArray* out, QString* error, const QString& whenMissing)
    {
        // A Failed read keeps the message read set; only Missing is replaced by the caller's text.
        switch (read(name, out, error)) {
        case Entry::Read:
            return true;
        case Entry::Missing:
            *error = whenMissing;
            break;
        case Entry::Failed:
            break;
        }
        return false;
    }

private:
    unzFile m_zip;
};

// Texts may carry characters a file cannot hold as XML, written as _xHHHH_.
QString unescaped(const QString& text)
{
    // Without "_x" no escape can match, so the text is returned unchanged and the regular
    // expression is not run.
    if (!text.contains(QLatin1String("_x")))
        return text;
    // Each match becomes the UTF-16 code unit its four hex digits name, and the text between
    // matches is copied as is: "a_x000D_b" becomes a, carriage return, b.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = escape.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Turns a parse error in the named part into the damaged-file message and returns true when the
// caller must stop.
bool xmlFailed(const QXmlStreamReader& xml, const QString& part, QString* error)
{
    if (!xml.hasError())
        return false;
    *error = damaged(part);
    return true;
}

// The text of a string item (<si> or <is>): its own <t>, or the <t> of each run, without the
// phonetic guide (<rPh>) some East Asian files add.
QString stringItem(QXmlStreamReader& xml)
{
    QString text;
    // Depth of <rPh> elements entered; a <t> inside any of them is skipped, nested guides
    // included.
    int phonetic = 0;
    // The element stringItem is called on (si or is), so the loop stops at its own end tag; the
    // reader must stand on that start tag.
    const QString endName = xml.name().toString();
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // readElementText consumes a <t> through its end tag, so the EndElement branch never sees
        // </t>.
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == endName)
                break;
        }
    }
    // Escapes are undone once, after all runs are joined.
    return unescaped(text);
}

bool readSharedStrings(const QByteArray& bytes, QStringList* strings, QString* error)
{
    // The position of each <si> in strings is the index a cell of type s gives in makeCell.
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            *strings << stringItem(xml);
            // Bounded by kMaxCells like the worksheet; going past it stops the read with the
            // too-large message.
            if (strings->size() > kMaxCells) {
                *error = QStringLiteral("表格太大(超过 %1 个单元格)").arg(kMaxCells);
                return false;
            }
        }
    }
    return !xmlFailed(xml, QStringLiteral("sharedStrings.xml"), error);
}

// Built-in number formats that show a date or a time, the East Asian ones included.
bool isBuiltInDate(int id)
{
    // Any id outside these ranges counts as not a date.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
        || (id >= 50 && id <= 58);
}

// A format code shows a date or time when, outside quoted text, escaped characters and bracketed
// colours or locales, it has a day, month, year, hour or second.
bool isDateCode(const QString& code)
{
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            quoted = true;
            break;
        case u'\\':
        case u'_':
        case u'*':
            ++i;
            break;
        case u'[': {
            const qsizetype close = code.indexOf(u']', i);
            if (close < 0)
                return false;
            // [h], [mm], [ss]: elapsed time.
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's')
                && inner.count(inner[0]) == inner.size())
                return true;
            // Any other bracket, such as [Red] or [$-409], is jumped over to its ]; an unclosed [
            // ends the scan as not a date.
            i = close;
            break;
        }
        // The first date letter found decides: "yyyy-mm-dd" returns at y, while "0.00" or "#,##0"
        // reach the end and give false.
        case u'd':
        case u'D':
        case u'm':
        case u'M':
        case u'y':
        case u'Y':
        case u'h':
        case u'H':
        case u's':
        case u'S':
            return true;
        default:
            break;
        }
    }
    return false;
}

// Which cell formats (by index) show their number as a date.
bool readStyles(const QByteArray& bytes, QVector<bool>* dateStyles, QString* error)
{
    // numFmtId to custom format code; an id defined here overrides the built-in meaning of the
    // same id.
    QHash<int, QString> codes;
    QXmlStreamReader xml(bytes);
    // Only <xf> inside <cellXfs> are taken, not those in <cellStyleXfs>, so entry n of dateStyles
    // is the style a cell names with s="n".
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("numFmt")) {
                // Codes are recorded as they are read, so an <xf> whose <numFmt> comes later in
                // the part falls back to isBuiltInDate.
                codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                    xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
                // A missing numFmtId reads as 0, which isBuiltInDate rejects.
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                dateStyles->append(codes.contains(id) ? isDateCode(codes.value(id)) : isBuiltInDate(id));
                if (dateStyles->size() > kMaxCells) {
                    *error = damaged(QStringLiteral("styles.xml"));
                    return false;
                }
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = false;
        }
    }
    return !xmlFailed(xml, QStringLiteral("styles.xml"), error);
}

struct Workbook
{
    // Kept when workbook.xml.rels is absent or has no Relationship with the wanted id.
    QString sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    // False selects the 1900 date system in fromSerial.
    bool date1904 = false;
};

// Only the exact texts "1" and "true" count; an absent attribute is false.
bool truthy(QStringView value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

// The first worksheet that is not hidden, and the workbook's date system.
bool readWorkbook(Archive& zip, Workbook* book, QString* error)
{
    QByteArray bytes;
    if (!zip.readRequired(QStringLiteral("xl/workbook.xml"), &bytes, error,
            QStringLiteral("这个文件不是 .xlsx 表格(压缩包中没有工作簿)")))
        return false;
    // firstId is the fallback when every sheet is hidden or veryHidden; visibleId is the first
    // sheet with any other state.
    QString firstId;
    QString visibleId;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            book->date1904 = truthy(a.value(QLatin1String("date1904")));
        } else if (xml.name() == QLatin1String("sheet")) {
            // The namespaced id is tried first; failing that, the last attribute whose local name
            // is id is taken.
            QString id = a.value(kRelationships, QLatin1String("id")).toString();
            if (id.isEmpty()) {
                for (const QXmlStreamAttribute& attribute : a) {
                    if (attribute.name() == QLatin1String("id"))
                        id = attribute.value().toString();
                }
            }
            if (firstId.isEmpty())
                firstId = id;
            const QStringView state = a.value(QLatin1String("state"));
            if (visibleId.isEmpty() && state != QLatin1String("hidden")
                && state != QLatin1String("veryHidden"))
                visibleId = id;
        }
    }
    if (xmlFailed(xml, QStringLiteral("workbook.xml"), error))
        return false;
    const QString wanted = visibleId.isEmpty() ? firstId : visibleId;
    if (wanted.isEmpty()) {
        *error = QStringLiteral("这个表格文件中没有工作表");
        return false;
    }
    QByteArray rels;
    // A missing rels part is not an error: sheetPath then keeps its default.
    if (zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), &rels, error) == Archive::Entry::Failed)
        return false;
    QXmlStreamReader relations(rels);
    while (!relations.atEnd()) {
        // When several Relationships share the id, the last one's Target wins.
        if (relations.readNext() == QXmlStreamReader::StartElement
            && relations.name() == QLatin1String("Relationship")
            && relations.attributes().value(QLatin1String("Id")) == wanted) {
            const QString target = relations.attributes().value(QLatin1String("Target")).toString();
            // A Target starting with / counts from the archive root ("/xl/worksheets/sheet2.xml"
            // gives "xl/worksheets/sheet2.xml"); any other is relative to xl/ and cleaned
            // ("worksheets/../worksheets/s.xml" gives "xl/worksheets/s.xml").
            book->sheetPath
                = target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(QStringLiteral("xl/") + target);
        }
    }
    // An empty rels buffer means the part was missing, and a reader given no input reports an
    // error, so it is consulted only when bytes were read.
    return rels.isEmpty() || !xmlFailed(relations, QStringLiteral("workbook.xml.rels"), error);
}

// "B12" → column 1; -1 when it is no cell reference.
int columnOf(QStringView reference)
{
    // Base 26 with A as 1: "AA3" gives 1·26+1 = 27, returned as 26, and "XFD" gives 16384,
    // returned as 16383. "XFE" reaches 16385 and fails early. Only capitals count, so "b2" gives
    // -1.
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i] >= u'A' && reference[i] <= u'Z'; ++i) {
        column = column * 26 + (reference[i].unicode() - u'A' + 1);
        if (column > kMaxColumns)
            return -1;
    }
    return i == 0 ? -1 : column - 1;
}

// A serial day number in the workbook's date system. The 1900 system counts the 29th of February
// 1900, a day that never was, as Lotus 1-2-3 did.
QDateTime fromSerial(double serial, bool date1904)
{
    // Negative, infinite or NaN serials, and serials from 2958466 up, give an invalid QDateTime,
    // which makeCell keeps as a plain number.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    qint64 days = qint64(std::floor(serial));
    // A fraction that rounds to a whole day carries into the next day, so 44999.999999999 becomes
    // midnight starting day 45000.
    qint64 seconds = qRound64((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // In the 1900 system serial 60 has no real date and is refused. Below it, days count from
    // 1899-12-31 (1 gives 1900-01-01, 59 gives 1900-02-28); from 61 on they count from 1899-12-30
    // (61 gives 1900-03-01). In the 1904 system, 0 is 1904-01-01.
    QDate day;
    if (date1904)
        day = QDate(1904, 1, 1).addDays(days);
    else if (days == 60)
        return {};
    else
        day = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    // 45000.5 gives day 45000 and 43200 seconds, so the time is 12:00:00.
    return QDateTime(day, QTime(0, 0).addSecs(int(seconds)));
}

SheetCell makeCell(QStringView type, const QString& value, const QString& inlineText, int style,
    const QStringList& strings, const QVector<bool>& dateStyles, bool date1904, bool* ok)
{
    // ok false marks a value unreadable for its type; an absent value gives a default cell with ok
    // still true.
    SheetCell cell;
    *ok = true;
    // Inline strings carry their text in <is>, not <v>, so they are handled before the empty-value
    // check.
    if (type == QLatin1String("inlineStr")) {
        cell.type = SheetCell::Type::Text;
        cell.text = inlineText;
        return cell;
    }
    if (value.isEmpty())
        return cell;
    if (type == QLatin1String("s")) {
        bool number = false;
        // The index must parse and lie inside the shared strings: index 5 with three strings sets
        // ok false.
        const int index = value.trimmed().toInt(&number);
        if (!number || index < 0 || index >= strings.size()) {
            *ok = false;
            return cell;
        }
        cell.type = SheetCell::Type::Text;
        cell.text = strings[index];
    } else if (type == QLatin1String("str")) {
        cell.type = SheetCell::Type::Text;
        cell.text = unescaped(value);
    } else if (type == QLatin1String("b")) {
        cell.type = SheetCell::Type::Boolean;
        // Any value other than "1", "0" included, reads as FALSE.
        cell.text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == QLatin1String("e")) {
        cell.type = SheetCell::Type::Error;
        cell.text = value;
    } else if (type == QLatin1String("d")) {
        cell.date = QDateTime::fromString(value.trimmed(), Qt::ISODate);
        if (!cell.date.isValid()) {
            *ok = false;
            return cell;
        }
        cell.type = SheetCell::Type::Date;
        cell.text = cell.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else {
        // Type n, an absent type and any unknown type are parsed as decimals; text that is no
        // number sets ok false.
        const std::optional<ChargeAmount::Decimal> number = ChargeAmount::parseDecimal(value);
        if (!number) {
            *ok = false;
            return cell;
        }
        // Only a style index inside dateStyles that is marked as a date turns the number into a
        // date. A serial fromSerial refuses, such as 60 in the 1900 system, falls through to a
        // number.
        if (style >= 0 && style < dateStyles.size() && dateStyles[style]) {
            cell.date = fromSerial(value.toDouble(), date1904);
            if (cell.date.isValid()) {
                cell.type = SheetCell::Type::Date;
                cell.text = cell.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                return cell;
            }
        }
        // The number as the file holds it, written plainly: 1.2E-3 is 0.0012.
        cell.type = SheetCell::Type::Number;
        cell.text = number->text();
    }
    return cell;
}

bool readWorksheet(const QByteArray& bytes, const QString& part, const QStringList& strings,
    const QVector<bool>& dateStyles, bool date1904, Sheet* sheet, QString* error)
{
    // Keyed by row number, so rows come out in ascending order however the file orders them, and a
    // repeated row number adds to the same row.
    QMap<int, SheetRow> rows;
    // Cells summed over all rows and bounded by kMaxCells.
    qint64 cells = 0;
    int nextRow = 1;
    QXmlStreamReader xml(bytes);
    SheetRow* row = nullptr;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool numbered = false;
            const int line = xml.attributes().value(QLatin1String("r")).toInt(&numbered);
            // A row without r follows the previous one: after row 7, an unnumbered row is 8.
            const int r = numbered ? line : nextRow;
            if (r < 1 || r > kMaxRows) {
                *error = damaged(QStringLiteral("行号 %1").arg(r));
                return false;
            }
            nextRow = r + 1;
            // rows[r] creates the row when it is new; row keeps pointing at it for the cells that
            // follow, until the next <row>.
            row = &rows[r];
            row->line = r;
            nextColumn = 0;
        } else if (xml.name() == QLatin1String("c")) {
            // A <c> before any <row> counts as damage.
            if (!row) {
                *error = damaged(part);
                return false;
            }
            const QXmlStreamAttributes a = xml.attributes();
            const QString reference = a.value(QLatin1String("r")).toString();
            // Without r, a cell takes the column after the previous cell of its row, starting at 0
            // (A) for each row.
            const int column = reference.isEmpty() ? nextColumn : columnOf(reference);
            if (column < 0 || column >= kMaxColumns) {
                *error = damaged(QStringLiteral("单元格 %1").arg(reference));
                return false;
            }
            nextColumn = column + 1;
            const QString type = a.value(QLatin1String("t")).toString();
            bool styled = false;
            // An absent or unreadable s means style 0.
            int style = a.value(QLatin1String("s")).toInt(&styled);
            if (!styled)
                style = 0;
            QString value;
            QString inlineText;
            // Reads the cell's children up to </c>: <v> gives the value, <is> the inline text, and
            // anything else, such as a formula, is skipped whole.
            while (!xml.atEnd()) {
                const auto inner = xml.readNext();
                if (inner == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                    break;
                if (inner != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1String("v"))
                    value = xml.readElementText();
                else if (xml.name() == QLatin1String("is"))
                    inlineText = stringItem(xml);
                else
                    xml.skipCurrentElement();
            }
            bool ok = true;
            const SheetCell cell
                = makeCell(type, value, inlineText, style, strings, dateStyles, date1904, &ok);
            if (!ok) {
                *error = damaged(QStringLiteral("单元格 %1 的值").arg(reference));
                return false;
            }
            // Empty cells are neither stored nor counted, so they do not widen a row.
            if (cell.isEmpty())
                continue;
            if (row->cells.size() <= column) {
                // Counted as the rows span them, the empty cells between included.
                cells += column + 1 - row->cells.size();
                if (cells > kMaxCells) {
                    *error = QStringLiteral("表格太大(超过 %1 个单元格)").arg(kMaxCells);
                    return false;
                }
                // resize fills the gap with default cells: "D5" alone gives a row of four cells,
                // the first three empty.
                row->cells.resize(column + 1);
            }
            row->cells[column] = cell;
        }
    }
    if (xmlFailed(xml, part, error))
        return false;
    // Rows whose cells were all empty are dropped; the rest keep their file row number in line.
    for (const SheetRow& r : std::as_const(rows)) {
        if (!r.cells.isEmpty())
            sheet->rows << r;
    }
    return true;
}

} // namespace

bool readXlsx(const QString& path, Sheet* sheet, QString* error)
{
    *sheet = Sheet();
    // The Archive closes the zip when readXlsx returns, on any path.
    Archive zip(path);
    if (!zip.isOpen()) {
        *error = QStringLiteral("这个文件不是有效的 .xlsx 表格(无法作为压缩包打开,可能已经损坏)");
        return false;
    }
    Workbook book;
    // workbook.xml comes first because it gives the sheet path and the date system that the
    // worksheet needs.
    if (!readWorkbook(zip, &book, error))
        return false;

    // A workbook of numbers alone has no shared strings, one written plainly no styles.
    const auto optionalPart = [&](const QString& name, const std::function<bool(const QByteArray&)>& parse) {
        QByteArray part;
        switch (zip.read(name, &part, error)) {
        case Archive::Entry::Read:
            return parse(part);
        case Archive::Entry::Missing:
            return true;
        case Archive::Entry::Failed:
            break;
        }
        return false;
    };
    QStringList strings;
    QVector<bool> dateStyles;
    // Both are read before the worksheet because cells refer to shared strings and to dateStyles
    // by index.
    if (!optionalPart(QStringLiteral("xl/sharedStrings.xml"),
            [&](const QByteArray& part) { return readSharedStrings(part, &strings, error); })
        || !optionalPart(QStringLiteral("xl/styles.xml"),
            [&](const QByteArray& part) { return readStyles(part, &dateStyles, error); }))
        return false;
    QByteArray bytes;
    if (!zip.readRequired(
            book.sheetPath, &bytes, error, damaged(QStringLiteral("找不到工作表 %1").arg(book.sheetPath))))
        return false;
    if (!readWorksheet(bytes, book.sheetPath, strings, dateStyles, book.date1904, sheet, error)) {
        *sheet = Sheet();
        return false;
    }
    return true;
}

} // namespace SheetFile
