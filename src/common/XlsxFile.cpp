#include "SheetFile.h"

#include <Numbers.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <unzip.h>

namespace SheetFile {

namespace {

// What a spreadsheet holds at most, by its own format.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

const QString kRelationships
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

QString damaged(const QString& what)
{
    return QStringLiteral("这个 .xlsx 文件已经损坏或不是表格文件(%1)").arg(what);
}

// The bytes of the archive's open part as they inflate, for the XML reader to take a piece at a
// time: a part is never held whole, and its reading stops at the bound it was given, whatever the
// archive says of its size.
class PartDevice : public QIODevice
{
public:
    PartDevice(unzFile zip, qint64 limit)
        : m_zip(zip)
        , m_limit(limit)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 inflated() const { return m_inflated; }
    bool beyondLimit() const { return m_beyondLimit; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_beyondLimit || m_failed)
            return -1;
        const int n = unzReadCurrentFile(m_zip, data, unsigned(qMin<qint64>(maxSize, 1 << 20)));
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        m_inflated += n;
        if (m_inflated > m_limit) {
            m_beyondLimit = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile m_zip;
    qint64 m_limit;
    qint64 m_inflated = 0;
    bool m_beyondLimit = false;
    bool m_failed = false;
};

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes >> 20);
}

QString partTooLarge(const QString& name)
{
    return tooLarge(QStringLiteral("%1 解压后超过 %2").arg(name, megabytes(kMaxPartBytes)));
}

QString workbookTooLarge()
{
    return tooLarge(QStringLiteral("各部分解压后合计超过 %1").arg(megabytes(kMaxWorkbookBytes)));
}

// The workbook's zip archive, its parts read through minizip as they inflate, each within what a
// part may hold and all of them within what the workbook may.
class Archive
{
public:
    explicit Archive(const QString& path)
        : m_zip(unzOpen64(QFile::encodeName(path).constData()))
    {
    }
    ~Archive()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool isOpen() const { return m_zip != nullptr; }

    // The parts the archive lists: a workbook has a few dozen; looking a part up goes through them.
    bool listsFewParts() const
    {
        unz_global_info64 info {};
        return unzGetGlobalInfo64(m_zip, &info) == UNZ_OK && info.number_entry <= kMaxEntries;
    }

    // The inflated size the archive records for a part; -1 when there is no such part.
    qint64 recordedSize(const QString& name)
    {
        unz_file_info64 info {};
        if (!locate(name)
            || unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return -1;
        return info.uncompressed_size > quint64(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max()
            : qint64(info.uncompressed_size);
    }

    // Bytes inflated so far.
    qint64 inflated() const { return m_inflated; }

    enum class Entry { Read, Missing, Failed };
    using Parse = std::function<bool(QIODevice*)>;
    // The part given to `parse` as it inflates. A part whose recorded size is beyond its bound is
    // refused before a byte of it is inflated; one that inflates beyond it, as it does.
    Entry read(const QString& name, const Parse& parse, QString* error)
    {
        if (!locate(name))
            return Entry::Missing;
        unz_file_info64 info {};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            *error = damaged(name);
            return Entry::Failed;
        }
        if (info.flag & 1) {
            *error = QStringLiteral("这个 .xlsx 文件有密码保护,请先在表格程序中取消密码");
            return Entry::Failed;
        }
        const qint64 room = kMaxWorkbookBytes - m_inflated;
        if (info.uncompressed_size > quint64(kMaxPartBytes)) {
            *error = partTooLarge(name);
            return Entry::Failed;
        }
        if (info.uncompressed_size > quint64(room)) {
            *error = workbookTooLarge();
            return Entry::Failed;
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
            *error = damaged(name);
            return Entry::Failed;
        }
        PartDevice part(m_zip, qMin(kMaxPartBytes, room));
        const bool parsed = parse(&part);
        m_inflated += part.inflated();
        const int closed = unzCloseCurrentFile(m_zip);
        if (part.beyondLimit()) {
            *error = kMaxPartBytes <= room ? partTooLarge(name) : workbookTooLarge();
            return Entry::Failed;
        }
        if (part.failed() || (parsed && closed != UNZ_OK)) {
            *error = damaged(name);
            return Entry::Failed;
        }
        return parsed ? Entry::Read : Entry::Failed;
    }

    // A part the workbook cannot be without: its absence is said as given.
    bool readRequired(const QString& name, const Parse& parse, QString* error, const QString& whenMissing)
    {
        switch (read(name, parse, error)) {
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
    // Names are compared without regard to letter case: some programs write them differently.
    bool locate(const QString& name) { return unzLocateFile(m_zip, name.toUtf8().constData(), 2) == UNZ_OK; }

    static constexpr quint64 kMaxEntries = 10000;

    unzFile m_zip;
    qint64 m_inflated = 0;
};

// Texts may carry characters a file cannot hold as XML, written as _xHHHH_; an underscore that
// would begin such a run is itself written _x005F_. Each <t> is read on its own, as spreadsheet
// programs read it.
QString unescaped(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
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

bool xmlFailed(const QXmlStreamReader& xml, const QString& part, QString* error)
{
    if (!xml.hasError())
        return false;
    *error = damaged(part);
    return true;
}

// Nothing but blanks: such a cell counts as empty. Looked at without copying the text.
bool isBlank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// The text of a string item (<si> or <is>): its own <t>, or the <t> of each run, without the
// phonetic guide (<rPh>) some East Asian files add. Nothing when it holds more than a cell can:
// the rest of the item is then not read.
std::optional<QString> stringItem(QXmlStreamReader& xml)
{
    QString text;
    int phonetic = 0;
    const QString endName = xml.name().toString();
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                text += unescaped(xml.readElementText(QXmlStreamReader::IncludeChildElements));
                if (text.size() > kMaxCellChars)
                    return std::nullopt;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == endName)
                break;
        }
    }
    return text;
}

// A blank text is kept as no text at all: a cell showing it is empty, however many cells do.
bool readSharedStrings(QIODevice* part, QStringList* strings, QString* error)
{
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            std::optional<QString> text = stringItem(xml);
            if (!text) {
                *error = cellTooLong(QStringLiteral("有一格"));
                return false;
            }
            *strings << (isBlank(*text) ? QString() : *std::move(text));
            if (strings->size() > kMaxCells) {
                *error = tooLarge(QStringLiteral("超过 %1 个单元格").arg(kMaxCells));
                return false;
            }
        }
    }
    return !xmlFailed(xml, QStringLiteral("sharedStrings.xml"), error);
}

// Built-in number formats that show a date or a time, the East Asian ones included.
bool isBuiltInDate(int id)
{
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
            i = close;
            break;
        }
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
bool readStyles(QIODevice* part, QVector<bool>* dateStyles, QString* error)
{
    QHash<int, QString> codes;
    QXmlStreamReader xml(part);
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("numFmt")) {
                codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                    xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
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
    QString sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    bool date1904 = false;
};

bool truthy(QStringView value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

// The first worksheet that is not hidden, and the workbook's date system.
bool readWorkbook(Archive& zip, Workbook* book, QString* error)
{
    QString firstId;
    QString visibleId;
    const auto sheets = [&](QIODevice* part) {
        QXmlStreamReader xml(part);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                book->date1904 = truthy(a.value(QLatin1String("date1904")));
            } else if (xml.name() == QLatin1String("sheet")) {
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
        return !xmlFailed(xml, QStringLiteral("workbook.xml"), error);
    };
    if (!zip.readRequired(QStringLiteral("xl/workbook.xml"), sheets, error,
            QStringLiteral("这个文件不是 .xlsx 表格(压缩包中没有工作簿)")))
        return false;
    const QString wanted = visibleId.isEmpty() ? firstId : visibleId;
    if (wanted.isEmpty()) {
        *error = QStringLiteral("这个表格文件中没有工作表");
        return false;
    }
    // Without the workbook's relations the sheet is where spreadsheet programs put the first one.
    const auto relations = [&](QIODevice* part) {
        QXmlStreamReader xml(part);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement
                && xml.name() == QLatin1String("Relationship")
                && xml.attributes().value(QLatin1String("Id")) == wanted) {
                const QString target = xml.attributes().value(QLatin1String("Target")).toString();
                book->sheetPath = target.startsWith(u'/') ? target.mid(1)
                                                          : QDir::cleanPath(QStringLiteral("xl/") + target);
            }
        }
        return !xmlFailed(xml, QStringLiteral("workbook.xml.rels"), error);
    };
    return zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), relations, error) != Archive::Entry::Failed;
}

// "B12" → column 1; -1 when it is no cell reference.
int columnOf(QStringView reference)
{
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
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qRound64((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    QDate day;
    if (date1904)
        day = QDate(1904, 1, 1).addDays(days);
    else if (days == 60)
        return {};
    else
        day = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    return QDateTime(day, QTime(0, 0).addSecs(int(seconds)));
}

// What a cell's type attribute says it holds.
enum class Kind { Number, Shared, Inline, Formula, Boolean, Error, Date };

Kind kindOf(QStringView type)
{
    if (type == QLatin1String("s"))
        return Kind::Shared;
    if (type == QLatin1String("inlineStr"))
        return Kind::Inline;
    if (type == QLatin1String("str"))
        return Kind::Formula;
    if (type == QLatin1String("b"))
        return Kind::Boolean;
    if (type == QLatin1String("e"))
        return Kind::Error;
    if (type == QLatin1String("d"))
        return Kind::Date;
    return Kind::Number;
}

// A number already written as the sheet shows numbers (an optional minus, digits without a
// leading zero, a point and digits without a trailing zero), short enough to be within range:
// most cells of a sheet, kept as they stand.
bool isPlainNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 20)
        return false;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = text[0] == u'-' ? 1 : 0;
    const qsizetype start = i;
    bool nonZero = false;
    for (; i < text.size() && digit(text[i]); ++i)
        nonZero = nonZero || text[i] != u'0';
    const qsizetype whole = i - start;
    if (whole == 0 || (whole > 1 && text[start] == u'0'))
        return false;
    if (i < text.size()) {
        if (text[i] != u'.' || i + 1 == text.size() || text.back() == u'0')
            return false;
        for (++i; i < text.size(); ++i) {
            if (!digit(text[i]))
                return false;
            nonZero = nonZero || text[i] != u'0';
        }
    }
    return nonZero || start == 0;
}

SheetCell makeCell(Kind kind, const QString& value, const QString& inlineText, int style,
    const QStringList& strings, const QVector<bool>& dateStyles, bool date1904, bool* ok)
{
    SheetCell cell;
    *ok = true;
    if (kind == Kind::Inline) {
        cell.type = SheetCell::Type::Text;
        cell.text = inlineText;
        return cell;
    }
    if (value.isEmpty())
        return cell;
    switch (kind) {
    case Kind::Shared: {
        bool number = false;
        const int index = value.trimmed().toInt(&number);
        if (!number || index < 0 || index >= strings.size()) {
            *ok = false;
            return cell;
        }
        cell.type = SheetCell::Type::Text;
        cell.text = strings[index];
        break;
    }
    case Kind::Formula:
        cell.type = SheetCell::Type::Text;
        cell.text = unescaped(value);
        break;
    case Kind::Boolean:
        cell.type = SheetCell::Type::Boolean;
        cell.text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    case Kind::Error:
        cell.type = SheetCell::Type::Error;
        cell.text = value;
        break;
    case Kind::Date:
        cell.date = QDateTime::fromString(value.trimmed(), Qt::ISODate);
        if (!cell.date.isValid()) {
            *ok = false;
            return cell;
        }
        cell.type = SheetCell::Type::Date;
        cell.text = cell.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case Kind::Inline:
    case Kind::Number: {
        const bool dateStyle = style >= 0 && style < dateStyles.size() && dateStyles[style];
        if (!dateStyle && isPlainNumber(value)) {
            cell.type = SheetCell::Type::Number;
            cell.text = value;
            break;
        }
        const std::optional<Numbers::Decimal> number = Numbers::storedText(value);
        if (!number) {
            *ok = false;
            return cell;
        }
        if (dateStyle) {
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
        break;
    }
    }
    return cell;
}

bool readWorksheet(QIODevice* part, const QString& partName, const QStringList& strings,
    const QVector<bool>& dateStyles, bool date1904, Sheet* sheet, QString* error)
{
    QMap<int, SheetRow> rows;
    qint64 cells = 0;
    qint64 characters = 0;
    int nextRow = 1;
    QXmlStreamReader xml(part);
    SheetRow* row = nullptr;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool numbered = false;
            const int line = xml.attributes().value(QLatin1String("r")).toInt(&numbered);
            const int r = numbered ? line : nextRow;
            if (r < 1 || r > kMaxRows) {
                *error = damaged(QStringLiteral("行号 %1").arg(r));
                return false;
            }
            nextRow = r + 1;
            row = &rows[r];
            row->line = r;
            nextColumn = 0;
        } else if (xml.name() == QLatin1String("c")) {
            if (!row) {
                *error = damaged(partName);
                return false;
            }
            // The attributes are read before the reader moves on, so that it need not keep a copy.
            int column = nextColumn;
            Kind kind = Kind::Number;
            int style = 0;
            {
                const QXmlStreamAttributes a = xml.attributes();
                const QStringView reference = a.value(QLatin1String("r"));
                if (!reference.isEmpty())
                    column = columnOf(reference);
                if (column < 0 || column >= kMaxColumns) {
                    *error = damaged(QStringLiteral("单元格 %1").arg(reference));
                    return false;
                }
                kind = kindOf(a.value(QLatin1String("t")));
                bool styled = false;
                style = a.value(QLatin1String("s")).toInt(&styled);
                if (!styled)
                    style = 0;
            }
            nextColumn = column + 1;
            const auto cellName = [&] { return columnName(column) + QString::number(row->line); };
            const auto tooLong = [&] {
                *error = cellTooLong(QStringLiteral("单元格 %1 ").arg(cellName()));
                return false;
            };
            QString value;
            QString inlineText;
            while (!xml.atEnd()) {
                const auto inner = xml.readNext();
                if (inner == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                    break;
                if (inner != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText();
                    if (value.size() > kMaxCellChars)
                        return tooLong();
                } else if (xml.name() == QLatin1String("is")) {
                    std::optional<QString> text = stringItem(xml);
                    if (!text)
                        return tooLong();
                    inlineText = *std::move(text);
                } else {
                    xml.skipCurrentElement();
                }
            }
            bool ok = true;
            const SheetCell cell
                = makeCell(kind, value, inlineText, style, strings, dateStyles, date1904, &ok);
            if (!ok) {
                *error = damaged(QStringLiteral("单元格 %1 的值").arg(cellName()));
                return false;
            }
            if (cell.type == SheetCell::Type::Empty
                || (cell.type == SheetCell::Type::Text && isBlank(cell.text)))
                continue;
            if (cell.text.size() > kMaxCellChars)
                return tooLong();
            // A text that many cells show is held once, but what comes after reading goes through
            // it at each of them.
            characters += cell.text.size();
            if (characters > kMaxSheetChars) {
                *error = textTooLarge();
                return false;
            }
            if (row->cells.size() <= column) {
                // Counted as the rows span them, the empty cells between included.
                cells += column + 1 - row->cells.size();
                if (cells > kMaxCells) {
                    *error = tooLarge(QStringLiteral("超过 %1 个单元格").arg(kMaxCells));
                    return false;
                }
                row->cells.resize(column + 1);
            }
            row->cells[column] = cell;
        }
    }
    if (xmlFailed(xml, partName, error))
        return false;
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
    Archive zip(path);
    if (!zip.isOpen()) {
        *error = QStringLiteral("这个文件不是有效的 .xlsx 表格(无法作为压缩包打开,可能已经损坏)");
        return false;
    }
    if (!zip.listsFewParts()) {
        *error = damaged(QStringLiteral("压缩包中的部分太多"));
        return false;
    }
    Workbook book;
    if (!readWorkbook(zip, &book, error))
        return false;

    // What the rest will cost, as the archive records it, before any of it is inflated.
    const QString stringsPart = QStringLiteral("xl/sharedStrings.xml");
    const QString stylesPart = QStringLiteral("xl/styles.xml");
    qint64 recorded = zip.inflated();
    for (const QString& name : {stringsPart, stylesPart, book.sheetPath}) {
        const qint64 size = zip.recordedSize(name);
        if (size > kMaxPartBytes) {
            *error = partTooLarge(name);
            return false;
        }
        recorded += qMax<qint64>(size, 0);
    }
    if (recorded > kMaxWorkbookBytes) {
        *error = workbookTooLarge();
        return false;
    }

    // A workbook of numbers alone has no shared strings, one written plainly no styles.
    const auto optionalPart = [&](const QString& name, const Archive::Parse& parse) {
        return zip.read(name, parse, error) != Archive::Entry::Failed;
    };
    QStringList strings;
    QVector<bool> dateStyles;
    if (!optionalPart(stringsPart, [&](QIODevice* part) { return readSharedStrings(part, &strings, error); })
        || !optionalPart(stylesPart, [&](QIODevice* part) { return readStyles(part, &dateStyles, error); }))
        return false;
    const bool read = zip.readRequired(
        book.sheetPath,
        [&](QIODevice* part) {
            return readWorksheet(part, book.sheetPath, strings, dateStyles, book.date1904, sheet, error);
        },
        error, damaged(QStringLiteral("找不到工作表 %1").arg(book.sheetPath)));
    if (!read)
        *sheet = Sheet();
    return read;
}

} // namespace SheetFile
