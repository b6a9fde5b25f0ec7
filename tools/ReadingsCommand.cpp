/*
 * Enters a meter reader's sheet (.xlsx or .csv) as one month's charges for a reading item. record
 * checks the database path, reads the sheet and matches its columns, opens the database (read-only
 * for --dry-run), and builds a ReadingSheet. plan then gives each line a Verdict before anything
 * is written. When writing is allowed, the save's own per-line results replace the planned
 * verdicts. Then every line, a count line and a closing sentence are printed, and the exit status
 * is Failed when refusals block the run or another workstation was first.
 */
#include "ReadingsCommand.h"

#include "ToolDatabase.h"
#include "ToolOutput.h"

#include <DatabaseLocation.h>
#include <DbError.h>
#include <DeleteRules.h>
#include <PaidCharges.h>
#include <ReadingImport.h>
#include <ReadingSheet.h>
#include <SheetFile.h>
#include <clsCurrentDb.h>

#include <QDate>
#include <cstdio>

namespace ReadingsCommand {

namespace {

using Tool::Option;

// Filled from the command line by the run lambda at the end of the file. date is the month the
// charges belong to, and collector is recorded as the person who entered them.
struct Options
{
    QString database;
    QString sheet;
    QString item;
    QDate date;
    QString collector;
    bool dryRun = false;
    bool overwrite = false;
    bool acceptWarnings = false;
    bool skipRefused = false;
};

// What became of a line, or will in a dry run.
enum class Verdict { Recorded, Overwritten, Skipped, Refused, Warning };

// E.g. building "3", room "201", member "张三" gives "3 201 张三". A line without building or room
// falls back to "编号 A12" from the owner number.
QString where(const ReadingRow& row)
{
    QStringList parts;
    if (!row.building.isEmpty() || !row.room.isEmpty())
        parts << row.building << row.room;
    else if (!row.ownerNumber.isEmpty())
        parts << QStringLiteral("编号 ") + row.ownerNumber;
    if (!row.memberName.isEmpty())
        parts << row.memberName;
    return parts.join(u' ');
}

// One output line per sheet line. dryRun chooses the "will" wording and is passed true for any run
// that wrote nothing. For a recorded meter line, the details read like "(上次 1480,用量 40,金额 …)".
QString line(const ReadingSheet& sheet, int i, Verdict verdict, const QString& reason, bool dryRun)
{
    const ReadingRow& row = sheet.row(i);
    const bool metered = sheet.item().kind == ReadingItem::Kind::Metered;
    QString text = QStringLiteral("第 %1 行 %2").arg(row.line).arg(where(row));
    if (!row.entry.isEmpty())
        text += (metered ? QStringLiteral(" 读数 ") : QStringLiteral(" 面积 ")) + row.entry;
    text += QStringLiteral(": ");
    switch (verdict) {
    case Verdict::Recorded:
    case Verdict::Overwritten: {
        text += verdict == Verdict::Overwritten
            ? (dryRun ? QStringLiteral("将覆盖本月已有的收费") : QStringLiteral("已覆盖本月已有的收费"))
            : (dryRun ? QStringLiteral("可以录入") : QStringLiteral("已录入"));
        const ReadingCheck c = sheet.check(i);
        QStringList details;
        const QString previous = sheet.previousReading(i);
        if (!previous.isEmpty() && metered)
            details << QStringLiteral("上次 ") + previous;
        // Usage and amount are shown only when the check produced a charge with an amount; the
        // usage is written only for metered items.
        if (c.charge && c.charge->amount) {
            QString used;
            ChargeAmount::appendFixed(used, c.charge->measure);
            if (metered)
                details << QStringLiteral("用量 ") + used;
            details << QStringLiteral("金额 ") + c.charge->amount->text();
        }
        if (c.newMeter)
            details << QStringLiteral("按换新表录入");
        if (c.outlier)
            details << QStringLiteral("用量异常,已接受");
        if (c.areaDiffers)
            details << QStringLiteral("与使用面积 %1 不同,已接受").arg(row.area);
        if (!details.isEmpty())
            text += QStringLiteral("(") + details.join(QStringLiteral(",")) + QStringLiteral(")");
        break;
    }
    case Verdict::Skipped:
        text += QStringLiteral("跳过 — ") + ToolOutput::wording(reason);
        break;
    case Verdict::Refused:
        text += QStringLiteral("拒绝 — ") + ToolOutput::wording(reason);
        break;
    case Verdict::Warning:
        text += QStringLiteral("警告 — ") + ToolOutput::wording(reason)
            + QStringLiteral("(没有录入;加 --accept-warnings 才录入)");
        break;
    }
    return text;
}

// Also used when the save itself keeps an already charged month.
const QString kCharged = QStringLiteral("本月已收费(加 --overwrite 覆盖)");

// What becomes of each line, decided before anything is written, so that a dry run says what the
// run will do: the checks of the readings window, then what the save would refuse on its own
// account (a month charged already that is not to be overwritten, a charge that money was taken
// for, fee entry's checks). A refusal goes before a warning: accepting the warning would not
// bring the line in.
struct Plan
{
    QVector<Verdict> verdicts;
    QStringList reasons;
};

// Only Ready and Unconfirmed lines go through fee entry's checks. Their refusals are tried in a
// fixed order: a fee entry problem, a charge that money was taken for would move, the month
// already charged without --overwrite, existing charges that cannot be deleted. Only a line
// passing all of them can become a Warning or be recorded.
Plan plan(const ReadingSheet& sheet, const Options& o)
{
    Plan p;
    Connection& connection = clsCurrentDb::shared().connection();
    FeeEntry::Checker checker;
    for (int i = 0; i < sheet.size(); ++i) {
        const ReadingRow& row = sheet.row(i);
        const ReadingCheck c = sheet.check(i);
        Verdict verdict = Verdict::Recorded;
        QString reason = c.reason;
        switch (c.state) {
        case ReadingCheck::State::Refused:
            verdict = Verdict::Refused;
            break;
        case ReadingCheck::State::Skipped:
            verdict = Verdict::Skipped;
            break;
        case ReadingCheck::State::Ready:
        case ReadingCheck::State::Unconfirmed: {
            const bool warned = c.state == ReadingCheck::State::Unconfirmed;
            FeeEntry::Form form;
            form.building = row.building;
            form.room = row.room;
            form.member = row.memberName;
            form.item = sheet.item().name;
            form.byCount = true;
            form.countText = row.entry.trimmed();
            form.date = sheet.date();
            form.collector = o.collector;
            form.roomId = row.roomId;
            form.memberId = row.memberId;
            const FeeEntry::Checked checked = checker.check(form);
            const FeeEntry::Problem problem = checked.problem;
            QVariantList monthCharges;
            for (qlonglong id : row.monthCharges)
                monthCharges << id;
            // Asked only when an already charged month is to be overwritten: whether this month's
            // tblAccount rows may be deleted.
            const QString paid = c.charged && o.overwrite
                ? DeleteRules::refusal(connection, QStringLiteral("tblAccount"), monthCharges)
                : QString();
            // A month before one that money was taken for would move that charge's amount.
            using What = PaidCharges::Change::What;
            // Computed only when the line could otherwise be written. The kind of change is
            // NewMeter before Overwrite before Insert, so a new meter on a charged month is judged
            // as a new meter.
            const std::optional<PaidCharges::Moved> moved = problem != FeeEntry::Problem::None
                    || (c.charged && !o.overwrite)
                ? std::nullopt
                : PaidCharges::wouldMove(connection,
                    {row.memberId, sheet.item().id, sheet.date(),
                        c.newMeter ? What::NewMeter : c.charged ? What::Overwrite : What::Insert},
                    checked.charge.count);
            if (problem != FeeEntry::Problem::None) {
                verdict = Verdict::Refused;
                reason = FeeEntry::message(checked);
            } else if (moved) {
                verdict = Verdict::Refused;
                reason = PaidCharges::refusal(*moved);
            } else if (c.charged && !o.overwrite) {
                verdict = Verdict::Refused;
                // A warned line keeps its warning reason after the charged-month reason, so one
                // run shows both.
                reason = warned ? kCharged + QStringLiteral(";另外") + c.reason : kCharged;
            } else if (!paid.isEmpty()) {
                verdict = Verdict::Refused;
                // Only the refusal's first line is kept, to keep the output at one line per sheet
                // line.
                reason = paid.split(u'\n').first();
            } else if (warned) {
                verdict = Verdict::Warning;
            } else {
                verdict = c.charged ? Verdict::Overwritten : Verdict::Recorded;
            }
            break;
        }
        }
        p.verdicts << verdict;
        p.reasons << reason;
    }
    return p;
}

// "跳过 1 行,拒绝 2 行" of the lines not written; empty when every line is.
QString leftOut(const int counts[5])
{
    QStringList parts;
    const struct
    {
        Verdict verdict;
        const char* word;
    } kinds[] = {{Verdict::Skipped, "跳过"}, {Verdict::Refused, "拒绝"}, {Verdict::Warning, "警告"}};
    for (const auto& kind : kinds) {
        if (counts[int(kind.verdict)] > 0)
            parts << QStringLiteral("%1 %2 行")
                         .arg(QString::fromUtf8(kind.word))
                         .arg(counts[int(kind.verdict)]);
    }
    return parts.join(QStringLiteral(","));
}

// The last line: what was written and what was left out, or for a dry run what the run would do.
// raced: the run meant to write, and the save found that another workstation had been first.
QString lastLine(const Options& o, const int counts[5], bool raced)
{
    const int refused = counts[int(Verdict::Refused)];
    const int done = counts[int(Verdict::Recorded)] + counts[int(Verdict::Overwritten)];
    const QString left = leftOut(counts);
    const int leftCount
        = counts[int(Verdict::Skipped)] + counts[int(Verdict::Refused)] + counts[int(Verdict::Warning)];
    if (refused > 0 && !o.skipRefused) {
        return (o.dryRun ? QStringLiteral("试运行,没有写入任何数据。有 %1 行被拒绝,正式运行不会录入任何数据")
                         : QStringLiteral("有 %1 行被拒绝,没有录入任何数据"))
                   .arg(refused)
            + QStringLiteral("(加 --skip-refused 可以跳过被拒绝的行)。");
    }
    if (raced)
        return QStringLiteral("检查之后其他工作站录入了其中的收费,没有录入任何数据,请重新运行。");
    const QString prefix = o.dryRun ? QStringLiteral("试运行,没有写入任何数据。正式运行") : QString();
    if (done == 0)
        return prefix + QStringLiteral("没有需要录入的读数")
            + (left.isEmpty() ? QString() : QStringLiteral("(%1)").arg(left)) + QStringLiteral("。");
    if (leftCount == 0)
        return prefix
            + (o.dryRun ? QStringLiteral("将在一次事务中全部写入(%1 行)。")
                        : QStringLiteral("已在一次事务中全部写入(%1 行)。"))
                  .arg(done);
    return prefix
        + (o.dryRun ? QStringLiteral("将在一次事务中写入 %1 行;%2 行不写入(%3)。")
                    : QStringLiteral("已在一次事务中写入 %1 行;%2 行没有写入(%3)。"))
              .arg(done)
              .arg(leftCount)
              .arg(left);
}

// Returns Done or Failed. A dry run computes the same verdicts and status as a real run, without
// writing.
int record(const Options& o)
{
    // Told apart before the engine sees the file: opening a missing file would create it.
    const DatabaseLocation at = DatabaseLocation::of(o.database);
    if (!at.opens())
        return ToolOutput::error(at.problem().userMessage());
    Sheet table;
    QString error;
    if (!SheetFile::read(o.sheet, &table, &error))
        return ToolOutput::error(error);
    QStringList ambiguous;
    const QStringList headings = ColumnMatch::headings(table);
    // ambiguous collects headings that several columns resemble; it is shown only when a needed
    // column is missing.
    const ReadingImport::Columns columns = ReadingImport::match(headings, &ambiguous);
    const QString missing = ReadingImport::missing(columns);
    if (!missing.isEmpty()) {
        QString message = missing;
        if (!ambiguous.isEmpty())
            message
                += QStringLiteral("(有几列都像“%1”,请只留一列)").arg(ambiguous.join(QStringLiteral("”“")));
        return ToolOutput::error(
            message + QStringLiteral("。表的标题是: ") + headings.join(QStringLiteral(", ")));
    }

    // A dry run opens the file for reading only: it cannot write, whatever happens.
    at.openShared(o.dryRun);
    // Held until record returns, on every return path inside the try.
    const ToolDatabase::Release release;
    try {
        const std::optional<ReadingItem> item = ReadingItem::find(o.item);
        if (!item)
            return ToolOutput::error(QStringLiteral("找不到收费项目“%1”").arg(o.item));
        if (item->kind == ReadingItem::Kind::Fixed)
            return ToolOutput::error(QStringLiteral("“%1”是固定收费的项目,不需要读数").arg(o.item));
        ReadingSheet sheet = ReadingSheet::forPlaces(*item, o.date, ReadingImport::rows(table, columns));
        // Confirming every line before planning turns Unconfirmed checks into Ready, so warnings
        // become recordable lines instead of Warning verdicts.
        if (o.acceptWarnings) {
            for (int i = 0; i < sheet.size(); ++i)
                sheet.setConfirmed(i, true);
        }

        Plan p = plan(sheet, o);
        QVector<Verdict>& verdicts = p.verdicts;
        QStringList& reasons = p.reasons;
        const bool anyRefused = verdicts.contains(Verdict::Refused);
        bool written = false;
        bool raced = false;
        // Writing happens only outside a dry run, and only when nothing is refused or
        // --skip-refused lets the remaining lines go in.
        if (!o.dryRun && (!anyRefused || o.skipRefused)) {
            // A line refused here, which the readings window would take, stays out of the save.
            ReadingSheet toSave = sheet;
            for (int i = 0; i < sheet.size(); ++i) {
                if (verdicts[i] == Verdict::Refused)
                    toSave.setEntry(i, QString());
            }
            ReadingSheet::SaveOptions save;
            save.collector = o.collector;
            // Without --skip-refused, one failing line during the save cancels the whole save.
            save.allOrNothing = !o.skipRefused;
            // When the save finds a month already charged: --overwrite replaces it, --skip-refused
            // keeps the old charge and goes on, and otherwise the save is cancelled.
            save.question = [&](int) {
                return o.overwrite  ? FeeEntry::Answer::Replace
                    : o.skipRefused ? FeeEntry::Answer::Keep
                                    : FeeEntry::Answer::Cancel;
            };
            const ReadingSheet::Saved saved = toSave.save(save);
            // A resident or item removed meanwhile ends the command with that message, before any
            // per-line output.
            if (saved.outcome == FeeEntry::Outcome::ResidentGone
                || saved.outcome == FeeEntry::Outcome::ItemGone)
                return ToolOutput::error(FeeEntry::message(saved.outcome));
            // The save checked every line again; what it found is what happened.
            for (int i = 0; i < sheet.size(); ++i) {
                switch (saved.rows[i]) {
                case ReadingSheet::RowResult::Recorded:
                    verdicts[i] = Verdict::Recorded;
                    break;
                case ReadingSheet::RowResult::Overwritten:
                    verdicts[i] = Verdict::Overwritten;
                    break;
                case ReadingSheet::RowResult::Refused:
                    verdicts[i] = Verdict::Refused;
                    reasons[i] = saved.reasons[i];
                    break;
                case ReadingSheet::RowResult::KeptCharged:
                    verdicts[i] = Verdict::Refused;
                    reasons[i] = kCharged;
                    break;
                case ReadingSheet::RowResult::Skipped:
                case ReadingSheet::RowResult::Unconfirmed:
                    // Lines the save skipped count as skipped only if the plan meant to write
                    // them; lines planned as refused or warned keep their verdict and reason.
                    if (verdicts[i] == Verdict::Recorded || verdicts[i] == Verdict::Overwritten) {
                        verdicts[i] = Verdict::Skipped;
                        reasons[i] = QStringLiteral("没有录入");
                    }
                    break;
                }
            }
            written = saved.written();
            // Nothing written and no refusal reported by the save means the data changed after the
            // checks, i.e. another workstation saved first.
            raced = !written && !saved.refused;
        }

        // Lines not written are told as what they would be.
        const bool tentative = !written;
        int counts[5] = {0, 0, 0, 0, 0};
        for (int i = 0; i < sheet.size(); ++i) {
            ToolOutput::line(line(sheet, i, verdicts[i], reasons[i], tentative));
            ++counts[int(verdicts[i])];
        }
        ToolOutput::line(QStringLiteral("共 %1 行: %2 %3 行,覆盖 %4 行,跳过 %5 行,拒绝 %6 行,警告 %7 行")
                             .arg(sheet.size())
                             .arg(tentative ? QStringLiteral("可以录入") : QStringLiteral("录入"))
                             .arg(counts[int(Verdict::Recorded)])
                             .arg(counts[int(Verdict::Overwritten)])
                             .arg(counts[int(Verdict::Skipped)])
                             .arg(counts[int(Verdict::Refused)])
                             .arg(counts[int(Verdict::Warning)]));
        ToolOutput::line(lastLine(o, counts, raced));
        std::fflush(stdout);
        // Refusals fail the command unless --skip-refused is given, the same in a dry run and a
        // real run, so the exit status predicts the real run.
        const bool refused = counts[int(Verdict::Refused)] > 0 && !o.skipRefused;
        return refused || raced ? Tool::Failed : Tool::Done;
    } catch (const DbError& e) {
        std::fflush(stdout);
        return ToolOutput::error(e.userMessage(QStringLiteral("录入读数")));
    }
}

} // namespace

Tool::Command command()
{
    Tool::Command c;
    c.name = QStringLiteral("readings");
    c.help = QStringLiteral(
        "  把抄表员的表格(.xlsx 或 .csv)中的读数录入为该月的收费,检查与\"抄表录入\"相同。\n"
        "  表格按列标题找列: 楼号 和 房间号(或 编号,即业主编号)以及 读数(按面积收费的项目也可以是 面积)。\n"
        "  每行输出录入、跳过或拒绝及原因,最后是汇总和写入了什么、没有写入什么。读数低于上次、用量异常、\n"
        "  面积与房间的使用面积不同的行只作警告,加 --accept-warnings 才录入(低于上次的读数按换新表录入)。\n"
        "  找不到房间、读数不是数字、本月已收费(没有 --overwrite 时)、已有收款的收费要被覆盖的行被拒绝;\n"
        "  有任何一行被拒绝就什么都不录入,除非加 --skip-refused。\n"
        "  --dry-run 只检查,不写入,给出与正式运行相同的结果和退出状态。\n");
    c.arguments = {{QStringLiteral("文件"), true}, {QStringLiteral("表格"), false}};
    // --item and --date are required. The four flags map one to one onto the Options booleans in
    // the lambda below.
    c.options = {{QStringLiteral("--item"), Option::Kind::Text, QStringLiteral("收费项目"), true},
        {QStringLiteral("--date"), Option::Kind::Date, QStringLiteral("年-月-日"), true},
        {QStringLiteral("--collector"), Option::Kind::Text, QStringLiteral("收费人员"), false},
        {QStringLiteral("--dry-run"), Option::Kind::Flag, {}, false},
        {QStringLiteral("--overwrite"), Option::Kind::Flag, {}, false},
        {QStringLiteral("--accept-warnings"), Option::Kind::Flag, {}, false},
        {QStringLiteral("--skip-refused"), Option::Kind::Flag, {}, false}};
    c.run = [](const Tool::Given& given) {
        Options o;
        o.database = given.argument(0);
        o.sheet = given.argument(1);
        o.item = given.text(QStringLiteral("--item"));
        o.date = given.date(QStringLiteral("--date"));
        o.collector = given.text(QStringLiteral("--collector"));
        o.dryRun = given.has(QStringLiteral("--dry-run"));
        o.overwrite = given.has(QStringLiteral("--overwrite"));
        o.acceptWarnings = given.has(QStringLiteral("--accept-warnings"));
        o.skipRefused = given.has(QStringLiteral("--skip-refused"));
        return record(o);
    };
    return c;
}

} // namespace ReadingsCommand
