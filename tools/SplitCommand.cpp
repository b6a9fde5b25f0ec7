/*
 * Previews a shared meter's split for one month and, unless it is a dry run, records it, then
 * prints one line per household and a summary line. command() turns the parsed command line into
 * Options for split(). split() opens the database, finds the meter, builds the preview, and
 * refuses when the month is already split or the preview names a problem. The recording step
 * reports its own outcome, which can again be "already split", because another workstation may
 * have split the month between preview and record.
 */
#include "SplitCommand.h"

#include "ToolDatabase.h"
#include "ToolOutput.h"

#include <DbError.h>
#include <Numbers.h>
#include <SharedMeters.h>
#include <clsCurrentDb.h>

#include <cstdio>

namespace SplitCommand {

namespace {

struct Options
{
    QString database;
    QString meter;
    QDate date;
    QString collector;
    bool dryRun = false;
};

int split(const Options& o)
{
    // A dry run opens the database for reading only: it cannot write, whatever happens.
    if (!ToolDatabase::open(o.database, o.dryRun))
        return Tool::Failed;
    // Its destructor releases the shared connection on every return below, including the error
    // returns.
    const ToolDatabase::Release release;
    try {
        clsCurrentDb& db = clsCurrentDb::shared();
        const std::optional<SharedMeters::Meter> meter = SharedMeters::find(db, o.meter);
        if (!meter)
            return ToolOutput::error(QStringLiteral("找不到公摊表“%1”").arg(o.meter));
        SharedMeters::Preview p = SharedMeters::preview(db, *meter, o.date);
        if (p.split)
            return ToolOutput::error(QStringLiteral("%1已经分摊过,没有再次分摊").arg(p.title()));
        if (!p.ok())
            return ToolOutput::error(p.problem);
        if (!o.dryRun) {
            const SharedMeters::Recorded r = SharedMeters::record(db, *meter, o.date, o.collector);
            if (r.outcome == SharedMeters::Outcome::AlreadySplit)
                return ToolOutput::error(QStringLiteral("%1刚被其他工作站分摊,没有再次分摊").arg(p.title()));
            if (r.outcome != SharedMeters::Outcome::Recorded)
                return ToolOutput::error(r.preview.problem);
            // After a real run, the printed lines and totals come from what record returned, not
            // from the earlier preview.
            p = r.preview;
        }
        // When the household lines cannot all be written, lines() has already reported it, and the
        // run ends with status 1 without the summary.
        if (!ToolOutput::lines(p.lines()))
            return Tool::Failed;
        ToolOutput::line(
            (o.dryRun ? QStringLiteral("试运行,没有写入任何数据。正式运行将记入 %1 户,合计 %2 元。")
                      : QStringLiteral("已在一次事务中记入 %1 户,合计 %2 元。"))
                .arg(p.shares.size())
                .arg(Numbers::money(p.total)));
        std::fflush(stdout);
        return Tool::Done;
    } catch (const DbError& e) {
        std::fflush(stdout);
        return ToolOutput::error(e.userMessage(QStringLiteral("分摊公摊费用")));
    }
}

} // namespace

Tool::Command command()
{
    Tool::Command c;
    c.name = QStringLiteral("split");
    c.help = QStringLiteral(
        "  把公摊表一个月的用量 × 单价分摊给抄表日期住在那里的住户(已迁出的不算),每户精确到分,\n"
        "  尾差按余数从大到小补给各户,各户合计正好等于总额;每户记一笔公摊表所记的收费项目。\n"
        "  第一行是公摊表、月份、用量、单价、合计和分摊方式,其后每户一行: 楼号、房间号、编号、\n"
        "  姓名、分摊基数、金额,都以制表符分隔。--date 是那个月中的任何一天。\n"
        "  同一公摊表同一个月只能分摊一次;没有读数、分户表用量超过总表等情况不分摊。\n"
        "  --dry-run 只给出分摊结果,不写入。\n");
    // The database file is the one required argument; --meter and --date must be given, while
    // --collector and --dry-run are optional.
    c.arguments = {{QStringLiteral("文件"), true}};
    c.options = {{QStringLiteral("--meter"), Tool::Option::Kind::Text, QStringLiteral("公摊表名称"), true},
        {QStringLiteral("--date"), Tool::Option::Kind::Date, QStringLiteral("年-月-日"), true},
        {QStringLiteral("--collector"), Tool::Option::Kind::Text, QStringLiteral("收费人员"), false},
        {QStringLiteral("--dry-run"), Tool::Option::Kind::Flag, {}, false}};
    c.run = [](const Tool::Given& given) {
        Options o;
        o.database = given.argument(0);
        o.meter = given.text(QStringLiteral("--meter"));
        o.date = given.date(QStringLiteral("--date"));
        o.collector = given.text(QStringLiteral("--collector"));
        o.dryRun = given.has(QStringLiteral("--dry-run"));
        return split(o);
    };
    return c;
}

} // namespace SplitCommand
