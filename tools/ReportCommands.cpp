/*
 * Runs the read-only report commands of the tool: bill statements, arrears, receipts of a period,
 * balances with deposits, the change trail and the money check. Each command opens the database
 * read-only, keeps a ToolDatabase::Release for the rest of its run, and queries inside a try block
 * that turns a DbError into a message. Most commands collect tab-separated rows and print them
 * only after the query succeeds. When nothing matches, a note explains why. The exported functions
 * build the Tool::Command entries that bind each name, help text, argument and option list to its
 * run function.
 */
#include "ReportCommands.h"

#include "ToolDatabase.h"
#include "ToolOutput.h"

#include <Arrears.h>
#include <Balances.h>
#include <BillStatements.h>
#include <DbError.h>
#include <Deposits.h>
#include <FeeEntry.h>
#include <FeeFilter.h>
#include <HouseholdNames.h>
#include <MoneyCheck.h>
#include <Numbers.h>
#include <Payments.h>
#include <Trail.h>
#include <clsCurrentDb.h>

#include <QSet>
#include <cstdio>

namespace ReportCommands {

namespace {

using Tool::Option;

// Opens the database for reading only, as the report commands do; false after saying why.
bool openForReport(const QString& path)
{
    // The second argument asks for a read-only open. Every command here passes true, so none of
    // them can change the file.
    return ToolDatabase::open(path, true);
}

using Release = ToolDatabase::Release;

// True when the query finds a row for the single bound value. It only asks whether a row exists,
// not what the row holds.
bool exists(const QString& sql, const QString& value)
{
    return clsCurrentDb::shared().firstValue(sql, {value}).isValid();
}

// Why no statement was written, as far as the filter tells: a name nobody has is a likelier slip
// than a resident without charges.
QString noStatements(const FilterCondition& filter)
{
    // The item is checked before the name. If both are given and neither exists, only the missing
    // item is reported, and fixing it may uncover the missing name on the next run.
    const QString none = QStringLiteral("没有符合条件的账单");
    if (filter.hasItem()
        && !exists(QStringLiteral("SELECT 1 FROM tblSubject WHERE \"科目\" = ?"), filter.item()))
        return none + QStringLiteral(":没有名为“%1”的收费项目").arg(filter.item());
    if (filter.hasName()
        && !exists(QStringLiteral("SELECT 1 FROM tblMember WHERE \"名字\" = ?"), filter.name()))
        return none + QStringLiteral(":没有名字为“%1”的住户").arg(filter.name());
    return none + u'。';
}

// The two optional filters map onto four FilterCondition constructors. For example, --item alone
// gives byItem, both give byItemAndName, and neither gives none.
int statements(const Tool::Given& given)
{
    const QString item = QStringLiteral("--item");
    const QString name = QStringLiteral("--name");
    const FilterCondition filter = given.has(item)
        ? (given.has(name) ? FilterCondition::byItemAndName(given.text(item), given.text(name))
                           : FilterCondition::byItem(given.text(item)))
        : (given.has(name) ? FilterCondition::byName(given.text(name)) : FilterCondition::none());

    if (!openForReport(given.argument(0)))
        return Tool::Failed;
    // Declared only after a successful open, so the failure path above never holds one. It lives
    // until the function returns, past the catch block.
    const Release release;
    bool written = true;
    qint64 bytesWritten = 0;
    try {
        // Pieces go straight to stdout as UTF-8 instead of being collected, because statements can
        // be long. After the first short fwrite, later pieces are skipped but still counted, and
        // the second callback returns false from then on. A count of zero therefore means no text
        // was generated at all, not that writing stopped.
        WriteBillStatements(
            clsCurrentDb::shared(), filter,
            [&](const QString& piece) {
                const QByteArray bytes = piece.toUtf8();
                bytesWritten += bytes.size();
                if (written
                    && std::fwrite(bytes.constData(), 1, bytes.size(), stdout) != std::size_t(bytes.size()))
                    written = false;
            },
            [&written](qint64, qint64) { return written; });
        // A write can look complete but still fail when the buffer is flushed. Checking fflush as
        // well as the written flag keeps a truncated statement from being reported as done.
        if (std::fflush(stdout) != 0 || !written)
            return ToolOutput::error(QStringLiteral("账单没有完整写出(输出无法写入)"));
        // The counter holds bytes, not characters: one piece "张" adds 3. Only a total of zero
        // triggers the note explaining why nothing matched.
        if (bytesWritten == 0)
            ToolOutput::note(noStatements(filter));
    } catch (const DbError& e) {
        return ToolOutput::error(e.userMessage(QStringLiteral("生成账单")));
    }
    return Tool::Done;
}

// A building name is trimmed, and an empty one lists every building. The month limit is set only
// when --months is given, so the filter keeps its own default otherwise.
int arrears(const Tool::Given& given)
{
    Arrears::Filter filter;
    filter.building = given.text(QStringLiteral("--building")).trimmed();
    if (given.has(QStringLiteral("--months")))
        filter.olderThanMonths = given.count(QStringLiteral("--months"));
    if (!openForReport(given.argument(0)))
        return Tool::Failed;
    const Release release;
    QStringList lines;
    try {
        // A building that is not there is a slip of the hand, not a building that owes nothing.
        if (!filter.building.isEmpty() && FeeEntry::buildingId(filter.building).isEmpty()) {
            ToolOutput::error(QStringLiteral("没有楼号为“%1”的楼").arg(filter.building));
            // A mistyped building is reported as wrong use rather than a failure, before any
            // arrears are computed.
            return Tool::WrongUse;
        }
        // Without --on, late fees are computed up to the day the command runs. The same database
        // can therefore give different late fees on different days.
        const QDate on = given.has(QStringLiteral("--on")) ? given.date(QStringLiteral("--on")) : QDate::currentDate();
        const std::optional<Arrears::List> list = Arrears::compute(clsCurrentDb::shared(), filter, on);
        // The late fee stands after the six columns readers have always had.
        for (const Arrears::Household& h : list->households) {
            lines << QStringList {h.building, h.room, h.number, h.name, Numbers::money(h.due()),
                ChargeLedger::monthKey(h.oldest()), Numbers::money(h.lateFee)}
                         .join(QLatin1Char('\t'));
        }
        // The total row is written even when no household owes, so scripts always find a closing
        // 合计 line. It holds the amount due and the late fees in two columns.
        lines << QStringLiteral("合计\t") + Numbers::money(list->total) + QLatin1Char('\t')
                + Numbers::money(list->lateFees);
        if (list->households.isEmpty())
            ToolOutput::note(QStringLiteral("没有符合条件的欠费住户。"));
    } catch (const DbError& e) {
        return ToolOutput::error(e.userMessage(QStringLiteral("欠费查询")));
    }
    // Rows are printed only after every query has succeeded. A DbError partway through therefore
    // prints no rows at all.
    return ToolOutput::lines(lines) ? Tool::Done : Tool::Failed;
}

// Both dates are required options. Their order is checked here, before the database is opened, so
// a reversed range is reported as wrong use without touching the file.
int receipts(const Tool::Given& given)
{
    const QDate from = given.date(QStringLiteral("--from"));
    const QDate to = given.date(QStringLiteral("--to"));
    if (from > to) {
        ToolOutput::error(QStringLiteral("--from 的日期 %1 在 --to 的日期 %2 之后")
                              .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
        return Tool::WrongUse;
    }
    if (!openForReport(given.argument(0)))
        return Tool::Failed;
    const Release release;
    QStringList lines;
    try {
        qint64 total = 0;
        const auto list = Payments::between(clsCurrentDb::shared(), from, to);
        for (const Payments::Receipt& r : list) {
            lines << QStringList {r.number, r.paidOn.toString(QStringLiteral("yyyy-MM-dd")), r.building,
                r.room, r.ownerNo, r.ownerName, Numbers::money(r.amount), r.method, r.collector,
                r.voided ? QStringLiteral("已作废") : QString()}
                         .join(QLatin1Char('\t'));
            // Voided receipts are still listed, marked 已作废, but they do not count toward the
            // total. Receipts of 100 (voided) and 250 give a total of 250.
            if (!r.voided)
                total += r.amount;
        }
        lines << QStringLiteral("合计\t") + Numbers::money(total);
        if (list.isEmpty())
            ToolOutput::note(QStringLiteral("没有符合条件的收据。"));
    } catch (const DbError& e) {
        return ToolOutput::error(e.userMessage(QStringLiteral("收据查询")));
    }
    return ToolOutput::lines(lines) ? Tool::Done : Tool::Failed;
}

int balances(const Tool::Given& given)
{
    if (!openForReport(given.argument(0)))
        return Tool::Failed;
    const Release release;
    QStringList lines;
    try {
        clsCurrentDb& db = clsCurrentDb::shared();
        const QHash<qint64, qint64> balance = Balances::all(db.connection());
        QHash<qint64, qint64> deposits;
        // Several deposits held by one member are added together, so each household gets a single
        // deposit column.
        for (const Deposits::Deposit& d : Deposits::held(db))
            deposits[d.member] += d.amount;
        // The households listed are the union of those with a balance entry and those holding a
        // deposit. One with only a deposit appears with its balance shown through value(), which
        // gives 0.
        QSet<qint64> members;
        for (auto it = balance.cbegin(); it != balance.cend(); ++it)
            members.insert(it.key());
        for (auto it = deposits.cbegin(); it != deposits.cend(); ++it)
            members.insert(it.key());
        const QHash<qint64, HouseholdNames::Names> names = HouseholdNames::read(db);
        QVector<Arrears::Household> listed;
        for (qint64 m : members) {
            Arrears::Household h;
            h.member = m;
            // A member missing from the names hash gets default Names, so its row prints with
            // empty building, room, number and name.
            const HouseholdNames::Names n = names.value(m);
            h.building = n.building;
            h.room = n.room;
            h.number = n.number;
            h.name = n.name;
            listed << h;
        }
        // Sorting fixes the row order. Iterating the QSet alone would give an order that can
        // change from run to run.
        HouseholdNames::sort(listed);
        qint64 totalBalance = 0;
        qint64 totalDeposits = 0;
        for (const Arrears::Household& h : listed) {
            lines << QStringList {h.building, h.room, h.number, h.name, Numbers::money(balance.value(h.member)),
                Numbers::money(deposits.value(h.member))}
                         .join(QLatin1Char('\t'));
            // The totals use the same value() lookups as the printed cells, so the 合计 row always
            // equals the sum of the rows above it.
            totalBalance += balance.value(h.member);
            totalDeposits += deposits.value(h.member);
        }
        lines << QStringLiteral("合计\t%1\t%2").arg(Numbers::money(totalBalance), Numbers::money(totalDeposits));
        if (listed.isEmpty())
            ToolOutput::note(QStringLiteral("没有住户有预存款或押金。"));
    } catch (const DbError& e) {
        return ToolOutput::error(e.userMessage(QStringLiteral("预存款查询")));
    }
    return ToolOutput::lines(lines) ? Tool::Done : Tool::Failed;
}

// Filters left empty or unset by the options are passed to Trail::find as they are. The
// --from/--to order was already checked by the command's check function before this runs.
int history(const Tool::Given& given)
{
    Trail::Filter filter;
    filter.receipt = given.text(QStringLiteral("--receipt"));
    filter.ownerNumber = given.text(QStringLiteral("--household"));
    filter.from = given.date(QStringLiteral("--from"));
    filter.to = given.date(QStringLiteral("--to"));
    if (!openForReport(given.argument(0)))
        return Tool::Failed;
    const Release release;
    QStringList lines;
    try {
        clsCurrentDb& db = clsCurrentDb::shared();
        // An unknown owner number is refused as wrong use. Otherwise it would yield an empty trail
        // that looks like a household with no changes.
        if (!filter.ownerNumber.isEmpty()
            && !db.firstValue(QStringLiteral("SELECT 1 FROM tblMember WHERE 编号 = ?"), {filter.ownerNumber}).isValid()) {
            ToolOutput::error(QStringLiteral("没有业主编号为“%1”的住户").arg(filter.ownerNumber));
            return Tool::WrongUse;
        }
        const QVector<Trail::Entry> entries = Trail::find(db, filter);
        for (const Trail::Entry& e : entries) {
            // Statements made outside the program are marked by prefixing 程序外 to the database
            // user.
            lines << QStringList {e.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                e.outside ? QStringLiteral("程序外 ") + e.user : e.user, e.workstation, e.tableText(), e.actionText(),
                QString::number(e.row), e.receipt, e.changes()}
                         .join(QLatin1Char('\t'));
        }
        if (entries.isEmpty())
            ToolOutput::note(QStringLiteral("没有符合条件的操作记录。"));
    } catch (const DbError& e) {
        return ToolOutput::error(e.userMessage(QStringLiteral("操作记录查询")));
    }
    return ToolOutput::lines(lines) ? Tool::Done : Tool::Failed;
}

// The exit status follows the check result as well as the output: failures found give Failed even
// when every line was written. The notes never affect the result.
int check(const Tool::Given& given)
{
    if (!openForReport(given.argument(0)))
        return Tool::Failed;
    const Release release;
    QStringList lines;
    bool passed = false;
    try {
        const MoneyCheck::Report report = MoneyCheck::run(clsCurrentDb::shared());
        passed = report.passed();
        for (const QString& f : report.failures)
            lines << QStringLiteral("不符: ") + f;
        for (const QString& n : report.notes)
            lines << QStringLiteral("备注: ") + n;
        lines << (passed ? QStringLiteral("账目核对无误。")
                         : QStringLiteral("账目核对发现 %1 处不符。").arg(report.failures.size()));
    } catch (const DbError& e) {
        return ToolOutput::error(e.userMessage(QStringLiteral("账目核对")));
    }
    if (!ToolOutput::lines(lines))
        return Tool::Failed;
    return passed ? Tool::Done : Tool::Failed;
}

} // namespace

// Each factory only fills in a Tool::Command. Nothing is opened or checked until the run function
// is called with the parsed options.
Tool::Command statementsCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("statements");
    c.help = QStringLiteral("  把账单(与\"费用数据查询\"中\"生成账单\"相同)输出到标准输出;\n"
                            "  --item 只列该收费项目,--name 只列该业主。数据库文件只读打开,不作任何修改。\n"
                            "  输出为 UTF-8 文本,行尾为 CR LF;没有符合条件的账单时在标准错误上说明。\n");
    c.arguments = {{QStringLiteral("文件"), true}};
    c.options = {{QStringLiteral("--item"), Option::Kind::Text, QStringLiteral("收费项目"), false},
        {QStringLiteral("--name"), Option::Kind::Text, QStringLiteral("业主名字"), false}};
    c.run = statements;
    return c;
}

Tool::Command arrearsCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("arrears");
    c.help = QStringLiteral(
        "  列出欠费的住户,每户一行:楼号、房间号、编号、名字、欠费金额、最早欠费月份(yyyy-MM)、滞纳金,\n"
        "  以制表符分隔,最后一行为合计(欠费与滞纳金);--building 只列该楼,--months 只列欠费月数(有欠费的月份数)超过 N 个月的住户;\n"
        "  --on 计算滞纳金到该日期(yyyy-MM-dd,默认今天)。\n"
        "  数据库文件只读打开,输出为 UTF-8 文本,行尾为 CR LF。\n");
    c.arguments = {{QStringLiteral("文件"), true}};
    c.options = {{QStringLiteral("--building"), Option::Kind::Text, QStringLiteral("楼号"), false},
        {QStringLiteral("--months"), Option::Kind::Count, QStringLiteral("N"), false},
        {QStringLiteral("--on"), Option::Kind::Date, QStringLiteral("日期"), false}};
    c.run = arrears;
    return c;
}

Tool::Command receiptsCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("receipts");
    c.help = QStringLiteral(
        "  列出收款日期在两个日期之间(含)的收据,日期写作 yyyy-MM-dd,每张一行:收据号、收款日期、\n"
        "  楼号、房间号、编号、名字、金额、付款方式、收款人、状态,最后一行为合计(不含作废的收据)。\n"
        "  数据库文件只读打开,输出为 UTF-8 文本,行尾为 CR LF。\n");
    c.arguments = {{QStringLiteral("文件"), true}};
    c.options = {{QStringLiteral("--from"), Option::Kind::Date, QStringLiteral("开始日期"), true},
        {QStringLiteral("--to"), Option::Kind::Date, QStringLiteral("结束日期"), true}};
    c.run = receipts;
    return c;
}

Tool::Command balancesCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("balances");
    c.help = QStringLiteral(
        "  列出有预存款或押金的住户,每户一行:楼号、房间号、编号、名字、预存余额、未退押金,\n"
        "  以制表符分隔,最后一行为合计。数据库文件只读打开,输出为 UTF-8 文本,行尾为 CR LF。\n");
    c.arguments = {{QStringLiteral("文件"), true}};
    c.run = balances;
    return c;
}

Tool::Command historyCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("history");
    c.help = QStringLiteral(
        "  列出操作记录,每条一行:时间、用户(程序外的语句标为\"程序外\"和数据库用户)、工作站、\n"
        "  记录类别、操作、记录号、收据号、改动的内容,以制表符分隔;--receipt 只列该收据(或退款、押金)\n"
        "  号的记录,--household 只列该业主编号住户的记录,--from/--to 只列这段日期(含)的记录。\n");
    c.arguments = {{QStringLiteral("文件"), true}};
    c.options = {{QStringLiteral("--receipt"), Option::Kind::Text, QStringLiteral("收据号"), false},
        {QStringLiteral("--household"), Option::Kind::Text, QStringLiteral("业主编号"), false},
        {QStringLiteral("--from"), Option::Kind::Date, QStringLiteral("开始日期"), false},
        {QStringLiteral("--to"), Option::Kind::Date, QStringLiteral("结束日期"), false}};
    // Unlike receipts, history checks date order here, because either date may be absent. An empty
    // string lets the command run, and any other text is the refusal message.
    c.check = [](const Tool::Given& given) {
        if (given.has(QStringLiteral("--from")) && given.has(QStringLiteral("--to"))
            && given.date(QStringLiteral("--from")) > given.date(QStringLiteral("--to")))
            return QStringLiteral("--from 的日期在 --to 的日期之后");
        return QString();
    };
    c.run = history;
    return c;
}

Tool::Command checkCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("check");
    c.help = QStringLiteral(
        "  核对账目:每户的收费、实收、欠费与预存余额相符,收据号每年连续(列出作废的收据),每张收据的\n"
        "  明细与金额相符,没有超过应收的收款,已月结的月份没有改动;另列出低于上次的读数供核对。\n"
        "  有不符时退出状态为 1,并逐条说明。数据库文件只读打开。\n");
    c.arguments = {{QStringLiteral("文件"), true}};
    c.run = check;
    return c;
}

} // namespace ReportCommands
