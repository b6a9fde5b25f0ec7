/*
 * Paints the printed notices as pages. BillDocument paints one page per household's bill notice,
 * AccessSlipDocument a single slip with a resident's query code, and ReminderDocument one page per
 * household in arrears. They share helpers for the household line, the office's signature, the
 * late-fee line and the block about the residents' web page, whose address and codes come from
 * WebAccess.
 */
#include "NoticeDocuments.h"

#include <Numbers.h>
#include "ReceiptDocument.h"

#include <QPainter>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A4 upright with 15 mm margins, for bills and reminders.
QPageLayout a4()
{
    return QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

// ChargeAmount::appendFixed writes onto a string, so this gives its text on its own.
QString fixedText(ChargeAmount::Fixed value)
{
    QString out;
    ChargeAmount::appendFixed(out, value);
    return out;
}

QString householdLine(
    const QString& building, const QString& room, const QString& number, const QString& name)
{
    QString line;
    // Building and room are shown when either is known; owner number and name are always shown.
    if (!building.isEmpty() || !room.isEmpty())
        line += QStringLiteral("楼号:%1    房间号:%2    ").arg(building, room);
    return line + QStringLiteral("业主编号:%1    业主:%2").arg(number, name);
}

// The late fee's day and rule in one line: "滞纳金计算至2026年4月20日:滞纳金每日万分之五,宽限5天".
QString lateFeeLine(const QDate& to, const QString& rule)
{
    return QStringLiteral("滞纳金计算至%1:%2").arg(PrintedDate::day(to), rule);
}

// The office's signature at the foot of a page.
void signature(Sheet& s, double y, const QString& estate, const QDate& day)
{
    const QFont normal = Sheet::font(11);
    s.text(
        0, y, s.width(), 7, estate + QStringLiteral("物业管理处"), Qt::AlignRight | Qt::AlignVCenter, normal);
    s.text(0, y + 7, s.width(), 7, PrintedDate::day(day), Qt::AlignRight | Qt::AlignVCenter, normal);
}

// The part of a page about the residents' web page, `height` millimetres from `y` down.
void webAccessBlock(
    Sheet& s, double y, const WebAccess& access, qint64 member, const QString& building, const QString& room)
{
    const AccessCode::Office& office = access.office;
    // Without a web address nothing is painted, not even the dashed rule.
    if (office.address.isEmpty())
        return;
    const QFont normal = Sheet::font(10);
    const double w = s.width();
    const QString phone
        = office.telephone.isEmpty() ? QString() : QStringLiteral("(电话 %1)").arg(office.telephone);
    // A member without a code gets the line on where to collect one instead of a QR code.
    const QString code = access.codes.value(member);
    s.line(0, y, w, y, 0.2, Qt::DashLine);
    if (code.isEmpty()) {
        s.text(0, y + 2, w, 12,
            QStringLiteral("在手机上查看账单和缴费记录:请到物业管理处%1领取住户查询码,然后打开 %2")
                .arg(phone, office.address),
            Qt::AlignLeft | Qt::TextWordWrap, normal);
        return;
    }
    // The QR code is 30 square at the right edge, and the text keeps 4 clear of it. The QR holds
    // the sign-in address with building and room filled in.
    const double qr = 30;
    s.qr(w - qr, y + 2, qr, WebAccess::signInAddress(office.address, building, room));
    s.text(0, y + 3, w - qr - 4, 7, QStringLiteral("住户查询码:") + code, Qt::AlignLeft | Qt::AlignVCenter,
        Sheet::font(13, true));
    s.text(0, y + 11, w - qr - 4, 20,
        QStringLiteral("用手机扫描右边的二维码,或在浏览器中打开 %1,输入楼号、房间号和上面的查询码,"
                       "即可查看本户的应缴费用、收费明细和缴费记录。查询码只打印这一次,请妥善保管;"
                       "如有遗失,请到物业管理处%2重新领取,原来的查询码随即失效。")
            .arg(office.address, phone),
        Qt::AlignLeft | Qt::TextWordWrap, normal);
}

} // namespace

QString WebAccess::signInAddress(const QString& address, const QString& building, const QString& room)
{
    // Puts exactly one slash before "login", whether or not the address ends in one. toEncoded
    // escapes building and room in the query.
    QUrl url(address.endsWith(QLatin1Char('/')) ? address + QStringLiteral("login")
                                                : address + QStringLiteral("/login"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("building"), building);
    query.addQueryItem(QStringLiteral("room"), room);
    url.setQuery(query);
    return QString::fromUtf8(url.toEncoded());
}

BillDocument::BillDocument(
    QVector<BillNotices::Notice> notices, QString estate, QDate printedOn, WebAccess access)
    : m_notices(std::move(notices))
    , m_estate(std::move(estate))
    , m_printedOn(printedOn)
    , m_access(std::move(access))
{
}

QString BillDocument::title() const
{
    // A building's notices are saved beside the other buildings' of the month: the name tells them
    // apart.
    const QDate month = m_notices.isEmpty() ? QDate() : m_notices.first().month;
    // With no notices the month is invalid and prints as empty, so the title is "缴费通知单_" alone.
    const QString building = m_notices.isEmpty() ? QString() : m_notices.first().building;
    return QStringLiteral("缴费通知单_") + (building.isEmpty() ? QString() : building + u'_')
        + month.toString(QStringLiteral("yyyy-MM"));
}

QPageLayout BillDocument::layout() const
{
    return a4();
}

void BillDocument::paintPage(QPainter& painter, int page) const
{
    Sheet s(painter);
    const double w = s.width();
    // Page n paints the nth notice; the page number is used as an index without a check.
    const BillNotices::Notice& n = m_notices[page];
    s.text(0, 0, w, 12, m_estate + QStringLiteral(" 缴费通知单"), Qt::AlignCenter, Sheet::font(18, true));
    s.text(0, 12, w, 8, PrintedDate::month(n.month), Qt::AlignCenter, Sheet::font(12));
    const QFont normal = Sheet::font(10.5);
    s.text(0, 24, w, 7, householdLine(n.building, n.room, n.number, n.name), Qt::AlignLeft | Qt::AlignVCenter,
        normal);

    // The six column shares add up to the full width: 0.22 + 0.15 + 0.15 + 0.16 + 0.14 + 0.18 = 1.
    const QVector<double> widths {w * 0.22, w * 0.15, w * 0.15, w * 0.16, w * 0.14, w * 0.18};
    const QVector<int> aligns {
        Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    double y = 34;
    s.row(0, y, 8, widths,
        {QStringLiteral("收费项目"), QStringLiteral("上次读数"), QStringLiteral("本次读数"),
            QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额(元)")},
        QVector<int>(6, Qt::AlignCenter), Sheet::font(10.5, true), true);
    y += 8;
    for (const BillNotices::Line& line : n.lines) {
        const bool metered = line.kind == ChargeAmount::Kind::Metered;
        QString previous;
        // Readings are shown only for a metered line that has a current reading; a missing
        // previous reading prints as a dash.
        if (metered && line.current)
            previous = line.previous ? fixedText(*line.previous) : QStringLiteral("—");
        const QString current = metered && line.current ? fixedText(*line.current) : QString();
        const QString quantity = line.quantity ? fixedText(*line.quantity) : QStringLiteral("—");
        const QString price = line.price ? line.price->text() : QString();
        // A line without an amount prints 无法计费 in place of a sum.
        const QString amount = line.amount ? Numbers::money(*line.amount) : QStringLiteral("无法计费");
        s.row(0, y, 7, widths, {line.item, previous, current, quantity, price, amount}, aligns, normal);
        y += 7;
        if (!line.shared.isEmpty()) {
            // A shared meter's share says under its line what it was split from and how.
            s.text(w * 0.02, y, w * 0.98, 6, line.shared, Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(9));
            y += 6;
        }
    }
    // A notice without lines still gets one centred row.
    if (n.lines.isEmpty()) {
        s.row(0, y, 7, {w}, {QStringLiteral("本月没有收费")}, {Qt::AlignCenter}, normal);
        y += 7;
    }

    y += 5;
    // Each sum line puts label and value right-aligned side by side and moves y down by 7.
    const auto sum = [&](const QString& label, const QString& value, bool bold) {
        s.text(w * 0.40, y, w * 0.35, 7, label, Qt::AlignRight | Qt::AlignVCenter, Sheet::font(10.5, bold));
        s.text(w * 0.75, y, w * 0.25, 7, value, Qt::AlignRight | Qt::AlignVCenter, Sheet::font(10.5, bold));
        y += 7;
    };
    const auto yuan = [](qint64 cents) { return QStringLiteral("¥") + Numbers::money(cents); };
    sum(QStringLiteral("本月费用合计:"), yuan(n.charged), false);
    // This month's payment appears only when above zero.
    if (n.paid > 0)
        sum(QStringLiteral("本月已缴:"), yuan(n.paid), false);
    sum(QStringLiteral("往期欠费:"), yuan(n.arrears), false);
    if (n.balance > 0) {
        // The household's balance meets what it owes: it is asked only for the rest.
        sum(QStringLiteral("预存余额:"), QStringLiteral("-") + yuan(n.balance), false);
    }
    if (n.lateFee > 0)
        sum(QStringLiteral("滞纳金:"), yuan(n.lateFee), false);
    sum(QStringLiteral("应缴合计:"), yuan(n.due()), true);
    s.text(0, y, w, 7, QStringLiteral("应缴合计(大写):人民币 ") + Numbers::capital(n.due()),
        Qt::AlignRight | Qt::AlignVCenter, Sheet::font(10.5));
    // When the balance exceeds the total due, the balance left after meeting it is printed. A
    // balance of 500.00 against 300.00 due leaves 200.00, and a total due below zero counts as 0.
    if (n.balance > n.totalDue()) {
        y += 7;
        s.text(0, y, w, 7,
            QStringLiteral("抵扣后预存余额:") + yuan(n.balance - qMax<qint64>(0, n.totalDue())),
            Qt::AlignRight | Qt::AlignVCenter, Sheet::font(10.5));
    }
    // The late fee gets a line naming the day it was reckoned to and its rule.
    if (n.lateFee > 0) {
        y += 7;
        s.text(0, y, w, 7, lateFeeLine(n.lateFeeTo, n.lateFeeRule), Qt::AlignRight | Qt::AlignVCenter,
            Sheet::font(9.5));
    }
    y += 14;
    s.text(0, y, w, 14,
        n.owesNothing()
            ? QStringLiteral("本月无应缴费用。如有疑问,请与物业管理处联系。")
            : QStringLiteral("请于收到本通知后及时到物业管理处缴纳上述费用。如有疑问,请与物业管理处联系。"),
        Qt::AlignLeft | Qt::TextWordWrap, normal);
    signature(s, y + 16, m_estate, m_printedOn);
    // The web block sits 36 above the page foot unless the text reaches lower; y + 34 keeps it
    // below the signature, which ends at y + 30.
    webAccessBlock(s, qMax(y + 34, s.height() - 36), m_access, n.member, n.building, n.room);
}

AccessSlipDocument::AccessSlipDocument(
    HouseholdNames::Names household, qint64 member, QString code, AccessCode::Office office, QDate printedOn)
    : m_household(std::move(household))
    , m_member(member)
    , m_code(std::move(code))
    , m_office(std::move(office))
    , m_printedOn(printedOn)
{
}

QString AccessSlipDocument::title() const
{
    return QStringLiteral("住户查询码_%1_%2").arg(m_household.building, m_household.room);
}

QPageLayout AccessSlipDocument::layout() const
{
    // A5 on its side with 12 mm margins left and right and 10 mm at the top and bottom.
    return QPageLayout(
        QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(12, 10, 12, 10), QPageLayout::Millimeter);
}

void AccessSlipDocument::paintPage(QPainter& painter, int) const
{
    Sheet s(painter);
    const double w = s.width();
    s.text(
        0, 0, w, 12, m_office.estate + QStringLiteral(" 住户查询码"), Qt::AlignCenter, Sheet::font(16, true));
    s.text(0, 16, w, 7,
        householdLine(m_household.building, m_household.room, m_household.number, m_household.name),
        Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(10.5));
    // A WebAccess holding just this member's code lets the slip reuse the bill's web block.
    WebAccess access {m_office, {{m_member, m_code}}};
    if (access.office.address.isEmpty()) {
        // No address set yet: the code alone, to be used once the office opens the page.
        s.text(0, 30, w, 8, QStringLiteral("住户查询码:") + m_code, Qt::AlignLeft | Qt::AlignVCenter,
            Sheet::font(13, true));
    } else {
        webAccessBlock(s, 28, access, m_member, m_household.building, m_household.room);
    }
    // The signature sits 16 above the foot of the slip.
    signature(s, s.height() - 16, m_office.estate, m_printedOn);
}

ReminderDocument::ReminderDocument(QVector<Arrears::Household> households, QString estate, QDate today)
    : m_households(std::move(households))
    , m_estate(std::move(estate))
    , m_today(today)
{
}

QString ReminderDocument::title() const
{
    // Reminders are named by the day they were printed.
    return QStringLiteral("催缴通知单_") + m_today.toString(QStringLiteral("yyyyMMdd"));
}

QPageLayout ReminderDocument::layout() const
{
    return a4();
}

void ReminderDocument::paintPage(QPainter& painter, int page) const
{
    Sheet s(painter);
    const double w = s.width();
    const Arrears::Household& h = m_households[page];
    s.text(0, 0, w, 12, m_estate + QStringLiteral(" 催缴通知单"), Qt::AlignCenter, Sheet::font(18, true));
    const QFont normal = Sheet::font(11);
    QString whom = QStringLiteral("尊敬的 %1 业主").arg(h.name);
    if (!h.building.isEmpty() || !h.room.isEmpty())
        whom += QStringLiteral("(%1 %2 室)").arg(h.building, h.room);
    s.text(0, 18, w, 8, whom + QStringLiteral(":"), Qt::AlignLeft | Qt::AlignVCenter, normal);
    s.text(0, 27, w, 14,
        QStringLiteral("    截至 %1,您尚有 %2 个月的费用未缴纳,最早一笔为 %3 的费用,明细如下。")
            .arg(PrintedDate::day(m_today))
            .arg(h.monthsOwed())
            .arg(PrintedDate::month(h.oldest())),
        Qt::AlignLeft | Qt::TextWordWrap, normal);

    // One line per charge owed; a household owing more than a page holds gets one line per item.
    struct Entry
    {
        QString item;
        QString months;
        qint64 cents;
    };
    QVector<Entry> entries;
    // Up to kLinesPerPage charges get one line each. Beyond that, each item from h.items() is
    // summed into one line with its first and last month and its count.
    if (h.charges.size() <= kLinesPerPage) {
        for (const Arrears::Owed& o : h.charges)
            entries << Entry {o.item, PrintedDate::month(o.day), o.cents};
    } else {
        for (const QString& item : h.items()) {
            Entry e {item, QString(), 0};
            QDate first;
            QDate last;
            int count = 0;
            for (const Arrears::Owed& o : h.charges) {
                if (o.item != item)
                    continue;
                // first comes from the first matching charge and last from the last one, so the
                // range follows the order of h.charges.
                first = first.isValid() ? first : o.day;
                last = o.day;
                e.cents += o.cents;
                ++count;
            }
            e.months = QStringLiteral("%1 至 %2,共 %3 笔")
                           .arg(PrintedDate::month(first), PrintedDate::month(last))
                           .arg(count);
            entries << e;
        }
    }
    const QVector<double> widths {w * 0.35, w * 0.4, w * 0.25};
    double y = 44;
    s.row(0, y, 8, widths,
        {QStringLiteral("收费项目"), QStringLiteral("所属月份"), QStringLiteral("欠费金额(元)")},
        QVector<int>(3, Qt::AlignCenter), Sheet::font(11, true), true);
    y += 8;
    const QVector<int> aligns {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignRight};
    // Lines beyond kLinesPerPage are not painted; the total row below still shows everything owed.
    for (int i = 0; i < qMin(int(entries.size()), kLinesPerPage); ++i) {
        s.row(0, y, 6.5, widths, {entries[i].item, entries[i].months, Numbers::money(entries[i].cents)},
            aligns, normal);
        y += 6.5;
    }
    s.row(0, y, 7, widths, {QStringLiteral("欠费合计"), QString(), Numbers::money(h.owed)}, aligns,
        Sheet::font(11, true));
    if (h.balance > 0) {
        // The balance settles what is owed when charges are next recorded; the household pays the rest.
        y += 7;
        s.row(0, y, 7, widths, {QStringLiteral("预存余额"), QString(), QStringLiteral("-") + Numbers::money(h.balance)},
            aligns, normal);
    }
    if (h.lateFee > 0) {
        // The late fee to the day of the reminder, which the balance does not settle.
        y += 7;
        s.row(0, y, 7, widths, {QStringLiteral("滞纳金"), PrintedDate::day(m_today), Numbers::money(h.lateFee)},
            aligns, normal);
    }
    // The due-in-total row appears only when a balance or a late fee changes what is asked:
    // h.due() plus the late fee. The capital line below picks its label the same way.
    if (h.balance > 0 || h.lateFee > 0) {
        y += 7;
        s.row(0, y, 7, widths, {QStringLiteral("应缴合计"), QString(), Numbers::money(h.due() + h.lateFee)}, aligns,
            Sheet::font(11, true));
    }
    y += 10;
    s.text(0, y, w, 7,
        (h.balance > 0 || h.lateFee > 0 ? QStringLiteral("应缴合计(大写):人民币 ")
                                        : QStringLiteral("欠费合计(大写):人民币 "))
            + Numbers::capital(h.due() + h.lateFee),
        Qt::AlignLeft | Qt::AlignVCenter, normal);
    if (h.lateFee > 0) {
        y += 8;
        s.text(0, y, w, 7, lateFeeLine(m_today, h.rule), Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(10));
    }
    y += 12;
    s.text(0, y, w, 16,
        QStringLiteral("    请您于收到本通知后七日内到物业管理处缴清上述费用。如您已经缴纳,请忽略本通知。"
                       "谢谢您的支持与配合!"),
        Qt::AlignLeft | Qt::TextWordWrap, normal);
    // The signature comes 20 below the closing paragraph's top, clear of its 16 height.
    signature(s, y + 20, m_estate, m_today);
}
