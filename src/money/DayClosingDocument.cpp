/*
 * Turns a day's summary into printed A4 pages. The constructor lays the whole summary out once
 * into lines (section titles, table headings, rows, totals, text and the signature block) and
 * splits them into pages by each line's fixed height in millimetres, so pageCount() is known
 * before any painting. paintPage then draws the title block on the first page or a short
 * continuation heading on later ones, walks that page's lines moving down by each line's height,
 * and ends with the page number. Table 0 is the receipts, with five columns, and table 1 is a list
 * of sums, with two. Layout and painting stay in step only because both use Line::height() and the
 * same kDayTitle and kDayContinued offsets.
 */
#include "DayClosingDocument.h"

#include "ReceiptDocument.h"

#include <Numbers.h>

#include <QPainter>

namespace {

using DayLine = DayClosingDocument::Line;
using DayKind = DayClosingDocument::Line::Kind;

// Millimetres: the title block of the first page, the heading of the pages after it, the page
// number at the foot.
constexpr double kDayTitle = 27;
constexpr double kDayContinued = 10;
constexpr double kDayFoot = 8;

// A4 portrait with 15 mm margins on every side; layout() returns it, and layOut takes the usable
// page height from it: 297 − 30 = 267 mm, less the 8 mm foot, leaves 259 mm.
QPageLayout dayA4()
{
    return QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

// Building, room, owner number and owner name, each trimmed, with blank ones left out so no double
// spaces appear: building "3", an empty room, number "A01" and a name give "3 A01" followed by the
// name.
QString dayHousehold(const Payments::Receipt& r)
{
    QStringList parts;
    for (const QString& p : {r.building, r.room, r.ownerNo, r.ownerName}) {
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    }
    return parts.join(QLatin1Char(' '));
}

// Column widths as shares of the printable width. Table 0's shares add up to exactly 1.00, while
// table 1's add up to 0.60, so a list of sums covers only the left part of the page.
QVector<double> dayWidths(int table, double w)
{
    if (table == 0)
        return {w * 0.17, w * 0.30, w * 0.12, w * 0.14, w * 0.27};
    return {w * 0.40, w * 0.20};
}

// One alignment per column, in the same count and order as dayWidths; amounts are right-aligned
// and the receipts' payment method is centred.
QVector<int> dayAligns(int table)
{
    if (table == 0)
        return {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignCenter, Qt::AlignRight, Qt::AlignLeft};
    return {Qt::AlignLeft, Qt::AlignRight};
}

// The closing time is shown to the minute, next to who closed the day.
QString dayState(const DayClosing::Summary& s)
{
    if (!s.closed)
        return QStringLiteral("未日结");
    return QStringLiteral("已日结(%1, %2)")
        .arg(s.closedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), s.closedBy);
}

} // namespace

// Heights in millimetres, shared by pagination and painting. The return after the switch only
// covers a value outside the enum.
double DayClosingDocument::Line::height() const
{
    switch (kind) {
    case DayKind::Section:
        return 10;
    case DayKind::Head:
        return 7;
    case DayKind::Row:
        return 6.5;
    case DayKind::Total:
        return 7;
    case DayKind::Text:
        return 6.5;
    case DayKind::Signatures:
        return 22;
    }
    return 6.5;
}

DayClosingDocument::DayClosingDocument(DayClosing::Summary summary, QString estate, QDate printedOn)
    : m_summary(std::move(summary))
    , m_estate(std::move(estate))
    , m_printedOn(printedOn)
{
    layOut();
}

QString DayClosingDocument::title() const
{
    return QStringLiteral("日结单_%1_%2").arg(m_summary.collector, m_summary.day.toString(QStringLiteral("yyyy-MM-dd")));
}

QPageLayout DayClosingDocument::layout() const
{
    return dayA4();
}

// The total row of each list of sums shows the summary's total of standing receipts rather than
// adding up the map's values. QMap iterates in key order, so methods and items print sorted by
// name.
void DayClosingDocument::layOut()
{
    const DayClosing::Summary& s = m_summary;
    QVector<DayLine> lines;
    const auto section = [&lines](const QString& text) { lines << DayLine {DayKind::Section, 0, {text}, false}; };
    const auto text = [&lines](const QString& t, bool red = false) { lines << DayLine {DayKind::Text, 0, {t}, red}; };
    const auto sums = [&](const QString& heading, const QString& kind, const QMap<QString, qint64>& amounts) {
        section(heading);
        lines << DayLine {DayKind::Head, 1, {kind, QStringLiteral("金额(元)")}, false};
        for (auto it = amounts.cbegin(); it != amounts.cend(); ++it)
            lines << DayLine {DayKind::Row, 1, {it.key(), Numbers::money(it.value())}, false};
        lines << DayLine {DayKind::Total, 1, {QStringLiteral("合计"), Numbers::money(s.total)}, false};
    };

    section(QStringLiteral("收据"));
    lines << DayLine {DayKind::Head, 0,
        {QStringLiteral("收据号"), QStringLiteral("住户"), QStringLiteral("付款方式"), QStringLiteral("金额(元)"),
            QStringLiteral("备注")},
        false};
    // A voided receipt shows its amount in parentheses and its void reason, and it never gets the
    // prepaid note. A receipt that stands notes its prepaid part only when that part is positive.
    for (const Payments::Receipt& r : s.receipts) {
        QString note;
        if (r.voided)
            note = QStringLiteral("已作废:") + r.voidReason;
        else if (r.prepaid > 0)
            note = QStringLiteral("其中预存 ") + Numbers::money(r.prepaid);
        lines << DayLine {DayKind::Row, 0,
            {r.number, dayHousehold(r), r.method, r.voided ? QStringLiteral("(%1)").arg(Numbers::money(r.amount))
                                                         : Numbers::money(r.amount),
                note},
            false};
    }
    // The count covers every receipt, voided ones included, and the voided count is given beside
    // it; the amount is only the total of those that stand.
    lines << DayLine {DayKind::Total, 0,
        {QStringLiteral("合计"), QStringLiteral("收据 %1 张,作废 %2 张").arg(s.receipts.size()).arg(s.voided),
            QString(), Numbers::money(s.total), QString()},
        false};
    text(QStringLiteral("实收合计(大写):人民币 ") + Numbers::capital(s.total));

    sums(QStringLiteral("按付款方式"), QStringLiteral("付款方式"), s.byMethod);
    sums(QStringLiteral("按收费项目"), QStringLiteral("收费项目"), s.byItem);
    text(QStringLiteral("其中转入预存款:¥") + Numbers::money(s.prepaid));

    section(QStringLiteral("当日其他款项"));
    // "无" keeps the section from being an empty heading on days with no other money.
    if (s.otherMoney.isEmpty())
        text(QStringLiteral("无"));
    for (const QString& other : s.otherMoney)
        text(other);

    section(QStringLiteral("收据号段"));
    // An empty first number means the collector wrote no receipts that day.
    if (s.firstNo.isEmpty())
        text(QStringLiteral("这一天没有收据。"));
    else
        text(QStringLiteral("%1 至 %2").arg(s.firstNo, s.lastNo));
    // Entries ending in "缺号" are numbers that no receipt has, and they print in red; numbers that
    // belong to other collectors print normally.
    for (const QString& other : s.others)
        text(QStringLiteral("号段内 ") + other, other.endsWith(QStringLiteral("缺号")));
    // The closing verdict: an unexplained gap in red, otherwise the all-accounted line, but only
    // when a range exists at all.
    if (s.unexplainedGap)
        text(QStringLiteral("号段内有无法说明的缺号,请查明。"), true);
    else if (!s.firstNo.isEmpty())
        text(QStringLiteral("号段内的号码都有下落。"));
    lines << DayLine {DayKind::Signatures, 0, {}, false};

    // Pages of the height the layout leaves; a section keeps at least two lines with it, a table's
    // heading one row, and a table going on to a new page gets its heading again.
    const double pageHeight = dayA4().paintRect(QPageLayout::Millimeter).height() - kDayFoot;
    // Pagination starts with one empty page, with y just below the first page's title block.
    m_pages = {{}};
    double y = kDayTitle;
    int table = -1; // the table the last line belongs to
    DayLine head;
    for (int i = 0; i < lines.size(); ++i) {
        const DayLine& line = lines[i];
        double needed = line.height();
        // A section title or table heading asks for room for itself and the next two lines as
        // well, so it never ends a page alone. For example, a section (10) plus a heading (7) plus
        // a row (6.5) needs 23.5 mm.
        if (line.kind == DayKind::Section || line.kind == DayKind::Head) {
            for (int k = i + 1; k < qMin(int(lines.size()), i + 3); ++k)
                needed += lines[k].height();
        }
        // A new page is started only if the current one already holds a line; otherwise a line
        // taller than the page would start empty page after empty page.
        if (y + needed > pageHeight && !m_pages.last().isEmpty()) {
            m_pages << QVector<DayLine>();
            y = kDayContinued;
            // A row or total that continues the table the previous line belonged to gets that
            // table's heading repeated at the top of the new page.
            if ((line.kind == DayKind::Row || line.kind == DayKind::Total) && table == line.table) {
                m_pages.last() << head;
                y += head.height();
            }
        }
        // The heading is remembered only after the break check, so a heading that itself moves to
        // a new page is not placed there twice. Any line that is not a table line ends the table.
        if (line.kind == DayKind::Head) {
            head = line;
            table = line.table;
        } else if (line.kind != DayKind::Row && line.kind != DayKind::Total) {
            table = -1;
        }
        m_pages.last() << line;
        y += line.height();
    }
}

void DayClosingDocument::paintPage(QPainter& painter, int page) const
{
    Sheet s(painter);
    const double w = s.width();
    const DayClosing::Summary& sum = m_summary;
    const QFont normal = Sheet::font(10);
    const QFont bold = Sheet::font(10, true);
    double y = 0;
    // The first page's title block ends at kDayTitle (27 mm): an 18 pt title 12 mm high, then at
    // 14 mm the date and collector on the left and the closing state right-aligned in the right
    // half.
    if (page == 0) {
        s.text(0, 0, w, 12, m_estate + QStringLiteral(" 收款日结单"), Qt::AlignCenter, Sheet::font(18, true));
        s.text(0, 14, w * 0.7, 8,
            QStringLiteral("日期:%1    收款人:%2").arg(PrintedDate::day(sum.day), sum.collector),
            Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(11));
        s.text(w * 0.5, 14, w * 0.5, 8, dayState(sum), Qt::AlignRight | Qt::AlignVCenter, Sheet::font(11, true));
        y = kDayTitle;
    } else {
        s.text(0, 0, w, 7,
            QStringLiteral("收款日结单(续)    日期:%1    收款人:%2").arg(PrintedDate::day(sum.day), sum.collector),
            Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(10));
        y = kDayContinued;
    }

    const QColor red(200, 30, 30);
    // QVector::value gives an empty list for a page number out of range, so such a page shows only
    // its heading and its foot.
    for (const DayLine& line : m_pages.value(page)) {
        const double h = line.height();
        switch (line.kind) {
        case DayKind::Section:
            // The section title starts 3 mm lower than the line, which leaves that space above it
            // as a gap from the previous block.
            s.text(0, y + 3, w, h - 3, line.cells.value(0), Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(11.5, true));
            break;
        case DayKind::Head:
            s.row(0, y, h, dayWidths(line.table, w), line.cells, QVector<int>(line.cells.size(), Qt::AlignCenter),
                bold, true);
            break;
        case DayKind::Row:
            s.row(0, y, h, dayWidths(line.table, w), line.cells, dayAligns(line.table), normal);
            break;
        case DayKind::Total:
            s.row(0, y, h, dayWidths(line.table, w), line.cells, dayAligns(line.table), bold);
            break;
        case DayKind::Text:
            // Red text is drawn with the painter directly, and its font and pen are saved and
            // restored so the lines after it keep their own.
            if (line.red) {
                painter.save();
                painter.setFont(Sheet::font(10, true));
                painter.setPen(red);
                painter.drawText(s.area(0, y, w, h), Qt::AlignLeft | Qt::AlignVCenter, line.cells.value(0));
                painter.restore();
            } else {
                s.text(0, y, w, h, line.cells.value(0), Qt::AlignLeft | Qt::AlignVCenter, normal);
            }
            break;
        // Inside the 22 mm block: the labels end at y + 14, the signature lines run at y + 14, and
        // the printing date sits below them at y + 16.
        case DayKind::Signatures: {
            const double base = y + 14;
            s.text(0, y + 8, w * 0.13, 6, QStringLiteral("收款人:"), Qt::AlignLeft | Qt::AlignBottom, normal);
            s.line(w * 0.13, base, w * 0.40, base, 0.25);
            s.text(w * 0.50, y + 8, w * 0.13, 6, QStringLiteral("复核人:"), Qt::AlignLeft | Qt::AlignBottom, normal);
            s.line(w * 0.63, base, w * 0.92, base, 0.25);
            s.text(0, base + 2, w, 6, QStringLiteral("打印日期:") + PrintedDate::day(m_printedOn),
                Qt::AlignRight | Qt::AlignVCenter, Sheet::font(9));
            break;
        }
        }
        y += h;
    }
    // The foot is drawn 6 mm above the bottom of the sheet on every page, and the page total comes
    // from the pages built by layOut.
    s.text(0, s.height() - 6, w, 6, QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pageCount()),
        Qt::AlignRight | Qt::AlignVCenter, Sheet::font(9));
}
