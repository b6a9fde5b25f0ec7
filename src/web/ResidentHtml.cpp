/*
 * Writes the residents' pages as UTF-8 HTML. Each public function builds its page's content and
 * passes it to page(), which wraps it in the shared header, tab bar and office footer. Every text
 * taken from the records goes through escaped() before it reaches the markup. Money, dates and
 * fixed-point figures are formatted by Numbers, PrintedDate and ChargeAmount. Styling comes only
 * from the separate style sheet that styleSheet() returns and page() links to as style.css.
 */
#include "ResidentHtml.h"

#include <ChargeAmount.h>
#include <Numbers.h>
#include <ReceiptDocument.h>

#include <functional>

namespace ResidentHtml {

namespace {

QString yuan(qint64 cents)
{
    // Sums in the lists carry the yuan sign. The owed table's cells use Numbers::money alone,
    // because its heading already says 元.
    return QStringLiteral("¥") + Numbers::money(cents);
}

QString fixedText(qint64 tenThousandths)
{
    // The value counts ten-thousandths and is written by ChargeAmount's fixed-point writer; it is
    // used for meter readings, usage and area.
    QString out;
    ChargeAmount::appendFixed(out, ChargeAmount::Fixed(tenThousandths));
    return out;
}

QString householdLine(const HouseholdNames::Names& h)
{
    QString line;
    // Building and room are printed only when at least one of them is set. Building "3", room
    // "201" and name N give "3 201 室 N"; with neither set, only the name is printed.
    if (!h.building.isEmpty() || !h.room.isEmpty())
        line = h.building + QLatin1Char(' ') + h.room + QStringLiteral(" 室 ");
    return line + h.name;
}

// Marks which tab is current. None leaves out the whole tab bar, as on the sign-in and message
// pages.
enum class Tab { Owed, Charges, Payments, None };

// The page around the content: the estate and the household above, the three pages to choose
// from and signing out, the office's name and telephone below.
QByteArray page(const QString& title, const AccessCode::Office* office,
    const HouseholdNames::Names* household, Tab tab, const QString& content)
{
    // With no office, or an office without an estate name, the header and title fall back to the
    // generic 住户查询.
    const QString estate = office && !office->estate.isEmpty() ? office->estate : QStringLiteral("住户查询");
    // %2 appears twice, so the estate goes into both the window title and the header line. Title
    // and estate are escaped here. The content is inserted as it is, because each caller escapes
    // its own parts.
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"referrer\" content=\"no-referrer\">\n"
        "<title>%1 - %2</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n<header>\n"
        "<p class=\"estate\">%2 住户查询</p>\n")
                       .arg(escaped(title), escaped(estate));
    // The household line appears only on the pages of a signed-in household.
    if (household)
        html += QStringLiteral("<p class=\"who\">%1</p>\n").arg(escaped(householdLine(*household)));
    html += QStringLiteral("</header>\n");
    if (tab != Tab::None) {
        // The link of the current tab gets aria-current="page", which the style sheet uses to fill
        // that button in.
        const auto link = [tab](Tab which, const char* href, const char* text) {
            return QStringLiteral("<a href=\"%1\"%2>%3</a>")
                .arg(QLatin1String(href), which == tab ? QStringLiteral(" aria-current=\"page\"") : QString(),
                    QString::fromUtf8(text));
        };
        // Signing out is a form that posts to logout, not a plain link. It sits last in the bar,
        // and the style sheet pushes it to the right.
        html += QStringLiteral("<nav>") + link(Tab::Owed, "./", "应缴费用")
            + link(Tab::Charges, "charges", "收费明细") + link(Tab::Payments, "payments", "缴费记录")
            + QStringLiteral(
                "<form method=\"post\" action=\"logout\"><button type=\"submit\">退出</button></form>"
                "</nav>\n");
    }
    // The content is inserted between main tags without escaping, under an h1 made from the
    // escaped title.
    html += QStringLiteral("<main>\n<h1>%1</h1>\n").arg(escaped(title)) + content
        + QStringLiteral("</main>\n");
    // The footer appears only when an office is given. Sign-in without an estate name and the
    // message pages pass none.
    if (office) {
        html += QStringLiteral("<footer>\n<p>%1物业管理处</p>\n").arg(escaped(office->estate));
        if (!office->telephone.isEmpty()) {
            QString dial;
            // The tel: link keeps only digits and '+', while the visible text stays as typed:
            // "(010) 1234-5678" dials 01012345678.
            for (const QChar c : office->telephone) {
                if (c.isDigit() || c == QLatin1Char('+'))
                    dial += c;
            }
            html += QStringLiteral("<p>电话:<a href=\"tel:%1\">%2</a></p>\n")
                        .arg(escaped(dial), escaped(office->telephone));
        }
        html += QStringLiteral("</footer>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

// The columns of the owed table, each with its heading and what a line shows in it. A late fee per
// charge is one more column here, over one more figure of OwedLine.
struct Column
{
    // The column's header text, escaped when written.
    QString heading;
    // Produces the cell text for one line. It is escaped by the caller, so a cell function returns
    // plain text.
    std::function<QString(const ResidentAccount::OwedLine&)> cell;
    // True for a money column: its heading and cells get class num, which right-aligns them in
    // tabular figures.
    bool figure;
};

const QVector<Column>& owedColumns()
{
    // Built once on first use; the order of the entries is the order of the columns. The sums
    // below span every column but the last, so the money column must stay last.
    static const QVector<Column> columns {
        {QStringLiteral("收费项目"), [](const ResidentAccount::OwedLine& l) { return l.item; }, false},
        {QStringLiteral("所属月份"),
            [](const ResidentAccount::OwedLine& l) { return PrintedDate::month(l.month); }, false},
        {QStringLiteral("应缴(元)"),
            [](const ResidentAccount::OwedLine& l) { return Numbers::money(l.owed); }, true},
    };
    return columns;
}

} // namespace

// The ampersand is replaced like the other four, so any text that already looks like an entity is
// shown literally. Every other character, non-ASCII included, is copied as it is: "a<b" becomes
// "a&lt;b".
QString escaped(const QString& text)
{
    QString out;
    // The output is at least as long as the input, since no character is ever dropped.
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray signIn(const SignInForm& form)
{
    QString content;
    // The refusal reason is announced through role alert and sits above the form.
    if (!form.message.isEmpty())
        content += QStringLiteral("<p class=\"message\" role=\"alert\">%1</p>\n").arg(escaped(form.message));
    // Building and room are refilled from the last attempt but the code field never is, so a
    // refused code has to be typed again. maxlength and required act only in the browser.
    content += QStringLiteral(
        "<form class=\"signin\" method=\"post\" action=\"login\">\n"
        "<label for=\"building\">楼号</label>\n"
        "<input id=\"building\" name=\"building\" value=\"%1\" maxlength=\"40\" autocomplete=\"off\" "
        "required>\n"
        "<label for=\"room\">房间号</label>\n"
        "<input id=\"room\" name=\"room\" value=\"%2\" maxlength=\"40\" autocomplete=\"off\" required>\n"
        "<label for=\"code\">查询码</label>\n"
        "<input id=\"code\" name=\"code\" maxlength=\"40\" autocomplete=\"off\" "
        "autocapitalize=\"characters\" "
        "spellcheck=\"false\" required>\n"
        "<button type=\"submit\">登录</button>\n</form>\n"
        "<p class=\"hint\">查询码印在缴费通知单上。没有或遗失查询码,请到物业管理处领取;领取新的查询码后,"
        "原来的查询码随即失效。</p>\n")
                   .arg(escaped(form.building), escaped(form.room));
    // An office without an estate name is passed as none: the page gets the generic title and no
    // footer.
    return page(QStringLiteral("住户登录"), form.office.estate.isEmpty() ? nullptr : &form.office, nullptr,
        Tab::None, content);
}

QByteArray owed(const ResidentAccount::Owed& p)
{
    QString content;
    // With nothing owed, a single sentence replaces the whole table, sums included.
    if (p.lines.isEmpty()) {
        content += QStringLiteral("<p class=\"settled\">目前没有应缴费用。</p>\n");
    } else {
        content += QStringLiteral("<table class=\"owed\">\n<thead><tr>");
        // The same column list drives both the headings and each row, so the cells always line up
        // under their headings.
        for (const Column& c : owedColumns())
            content += QStringLiteral("<th%1>%2</th>")
                           .arg(c.figure ? QStringLiteral(" class=\"num\"") : QString(), escaped(c.heading));
        content += QStringLiteral("</tr></thead>\n<tbody>\n");
        for (const ResidentAccount::OwedLine& line : p.lines) {
            content += QStringLiteral("<tr class=\"line\">");
            for (const Column& c : owedColumns())
                content += QStringLiteral("<td%1>%2</td>")
                               .arg(c.figure ? QStringLiteral(" class=\"num\"") : QString(),
                                   escaped(c.cell(line)));
            content += QStringLiteral("</tr>\n");
        }
        content += QStringLiteral("</tbody>\n<tfoot>\n");
        for (const ResidentAccount::Sum& sum : p.sums) {
            // The label spans every column but the last, so each figure lines up under 应缴(元). With
            // the three columns defined here, colspan is 2. The first arg fills %1, and the next
            // arg fills %2 and %3.
            content += QStringLiteral(
                "<tr class=\"sum\"><th colspan=\"%1\">%2</th><td class=\"num\">%3</td></tr>\n")
                           .arg(owedColumns().size() - 1)
                           .arg(escaped(sum.label), Numbers::money(sum.cents));
        }
        content += QStringLiteral("</tfoot>\n</table>\n");
    }
    // This hint follows both the table and the empty-case sentence.
    content += QStringLiteral("<p class=\"hint\">以上为截至今天尚未缴纳的费用。缴费请到物业管理处;"
                              "已缴费用见“缴费记录”。</p>\n");
    return page(QStringLiteral("应缴费用"), &p.office, &p.household, Tab::Owed, content);
}

QByteArray charges(const ResidentAccount::Charges& p)
{
    // The first line names the oldest month shown, which comes from ResidentAccount::charges.
    QString content = QStringLiteral("<p class=\"hint\">%1起的收费,最近的在前。</p>\n")
                          .arg(escaped(PrintedDate::month(p.from)));
    // The list is opened only when there are charges, and it is closed below under the same test.
    if (p.charges.isEmpty())
        content += QStringLiteral("<p class=\"settled\">这段时间没有收费。</p>\n");
    else
        content += QStringLiteral("<ul class=\"items\">\n");
    for (const ChargeDue& c : p.charges) {
        // A charge whose amount could not be worked out shows 无法计费 in place of a sum. Its details
        // and owed state are still written.
        const QString amount = c.amount ? yuan(*c.amount) : QStringLiteral("无法计费");
        content += QStringLiteral("<li class=\"charge\">\n<p class=\"line\"><span>%1 %2</span>"
                                  "<span class=\"num\">%3</span></p>\n")
                       .arg(escaped(PrintedDate::month(c.day)), escaped(c.item), escaped(amount));
        QStringList detail;
        // A reading line appears only for a metered charge with a current reading. A missing
        // previous reading shows as a dash, for example "读数 — → 12.5".
        if (c.charge.kind == ChargeAmount::Kind::Metered && c.reading) {
            detail << QStringLiteral("读数 %1 → %2")
                          .arg(c.previousReading ? fixedText(*c.previousReading) : QStringLiteral("—"),
                              fixedText(*c.reading));
        }
        // Usage and area appear only when the quantity is Ok. The measure is passed to fixedText
        // as ten-thousandths.
        if (c.charge.kind == ChargeAmount::Kind::Metered && c.charge.quantity == ChargeAmount::Quantity::Ok)
            detail << QStringLiteral("用量 %1").arg(fixedText(qint64(c.charge.measure)));
        if (c.charge.kind == ChargeAmount::Kind::Area && c.charge.quantity == ChargeAmount::Quantity::Ok)
            detail << QStringLiteral("面积 %1").arg(fixedText(qint64(c.charge.measure)));
        if (c.charge.price)
            detail << QStringLiteral("单价 %1").arg(c.charge.price->text());
        // The details are joined with a full-width comma into one escaped line, or left out when
        // there are none.
        if (!detail.isEmpty())
            content += QStringLiteral("<p class=\"detail\">%1</p>\n")
                           .arg(escaped(detail.join(QStringLiteral(","))));
        // Paid or unpaid state is shown only for charges that came to more than zero. An unpaid
        // one carries class owing, which the style sheet colours red.
        if (c.due() > 0) {
            content += c.owed() > 0
                ? QStringLiteral("<p class=\"detail owing\">未缴 %1</p>\n").arg(yuan(c.owed()))
                : QStringLiteral("<p class=\"detail\">已缴清</p>\n");
        }
        content += QStringLiteral("</li>\n");
    }
    if (!p.charges.isEmpty())
        content += QStringLiteral("</ul>\n");
    return page(QStringLiteral("收费明细"), &p.office, &p.household, Tab::Charges, content);
}

QByteArray payments(const ResidentAccount::PaymentList& p)
{
    QString content;
    if (p.receipts.isEmpty())
        content += QStringLiteral("<p class=\"settled\">还没有缴费记录。</p>\n");
    else
        content += QStringLiteral("<ul class=\"items\">\n");
    for (const Payments::Receipt& r : p.receipts) {
        content
            += QStringLiteral("<li class=\"payment%1\">\n<p class=\"line\"><span>收据号 %2</span>"
                              "<span class=\"num\">%3</span></p>\n")
                   .arg(r.voided ? QStringLiteral(" voided") : QString(), escaped(r.number), yuan(r.amount));
        content += QStringLiteral("<p class=\"detail\">%1 %2%3</p>\n")
                       .arg(escaped(PrintedDate::day(r.paidOn)), escaped(r.method),
                           r.voided ? QStringLiteral(" <strong>已作废</strong>") : QString());
        // Each receipt links by its number to a PDF under receipts/, relative to the current page.
        content += QStringLiteral(
            "<p class=\"detail\"><a href=\"receipts/%1.pdf\">电子回单(PDF)</a></p>\n</li>\n")
                       .arg(escaped(r.number));
    }
    if (!p.receipts.isEmpty())
        content += QStringLiteral("</ul>\n");
    return page(QStringLiteral("缴费记录"), &p.office, &p.household, Tab::Payments, content);
}

QByteArray message(const QString& title, const QString& text)
{
    // A bare page with no office, household or tabs. The text is escaped, and the link leads back
    // to the owed page at "./".
    return page(title, nullptr, nullptr, Tab::None,
        QStringLiteral("<p class=\"message\">%1</p>\n<p><a href=\"./\">返回首页</a></p>\n")
            .arg(escaped(text)));
}

QByteArray styleSheet()
{
    // A fixed text served on its own as style.css. Its num, owing, voided, message, settled,
    // signin and aria-current rules match the classes and attributes the functions above write.
    return QByteArrayLiteral(
        "*{box-sizing:border-box}\n"
        "html{-webkit-text-size-adjust:100%;text-size-adjust:100%}\n"
        "body{margin:0;font-family:system-ui,\"PingFang SC\",\"Noto Sans CJK SC\",\"WenQuanYi Micro Hei\","
        "\"Microsoft YaHei\",sans-serif;font-size:17px;line-height:1.5;color:#1c1c1c;background:#f4f6f4}\n"
        "header,nav,main,footer{max-width:40rem;margin:0 auto;padding:0 1rem}\n"
        "header{padding-top:.8rem}\n"
        ".estate{margin:0;font-weight:bold;color:#2d6a4f}\n"
        ".who{margin:.2rem 0 0;font-size:1.05rem}\n"
        "nav{display:flex;flex-wrap:wrap;gap:.4rem;margin-top:.6rem;align-items:center}\n"
        "nav a,nav button{display:inline-block;padding:.45rem .7rem;border:1px solid "
        "#2d6a4f;border-radius:.4rem;"
        "color:#2d6a4f;background:#fff;text-decoration:none;font:inherit}\n"
        "nav a[aria-current=page]{background:#2d6a4f;color:#fff}\n"
        "nav form{margin:0 0 0 auto}\n"
        "nav button{cursor:pointer;border-color:#888;color:#444}\n"
        "h1{font-size:1.35rem;margin:1rem 0 .6rem}\n"
        "table{width:100%;border-collapse:collapse;background:#fff}\n"
        "th,td{padding:.5rem .4rem;border-bottom:1px solid #dde2dd;text-align:left;vertical-align:top}\n"
        ".num{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}\n"
        "tfoot th,tfoot td{font-weight:bold;border-bottom:none;border-top:2px solid #2d6a4f}\n"
        ".items{list-style:none;margin:0;padding:0}\n"
        ".items li{background:#fff;border-radius:.4rem;padding:.6rem .8rem;margin-bottom:.5rem}\n"
        ".items .line{display:flex;justify-content:space-between;gap:1rem;margin:0;font-weight:bold}\n"
        ".detail{margin:.2rem 0 0;color:#444;font-size:.95rem}\n"
        ".owing{color:#a33}\n"
        ".items .voided .line{text-decoration:line-through;color:#777}\n"
        ".message{background:#fff3cd;border:1px solid #e0c36a;border-radius:.4rem;padding:.6rem .8rem}\n"
        ".settled{background:#fff;border-radius:.4rem;padding:.8rem}\n"
        ".hint{color:#555;font-size:.9rem}\n"
        ".signin label{display:block;margin-top:.8rem;font-weight:bold}\n"
        ".signin input{display:block;width:100%;padding:.6rem;font:inherit;border:1px solid #999;"
        "border-radius:.4rem;background:#fff}\n"
        ".signin button{margin-top:1.2rem;width:100%;padding:.7rem;font:inherit;font-weight:bold;color:#fff;"
        "background:#2d6a4f;border:none;border-radius:.4rem;cursor:pointer}\n"
        "footer{margin-top:1.5rem;padding-bottom:1.5rem;color:#555;font-size:.9rem}\n"
        "footer p{margin:.1rem 0}\n"
        "a{color:#1d5a8f}\n");
}

} // namespace ResidentHtml
