#include "ReadingsCommand.h"

#include <DbError.h>
#include <DbFile.h>
#include <ReadingImport.h>
#include <ReadingSheet.h>
#include <SheetFile.h>
#include <clsCurrentDb.h>

#include <QDate>
#include <cstdio>
#include <optional>

namespace ReadingsCommand {

namespace {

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

// UTF-8 with CR LF, as the tool writes every text.
void out(const QString& line)
{
    const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int fail(const QString& message)
{
    std::fprintf(stderr, "错误: %s\n", message.toUtf8().constData());
    return 1;
}

int wrongUse()
{
    std::fputs(usage(), stderr);
    return 2;
}

std::optional<Options> parse(QStringList args)
{
    Options o;
    QStringList files;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        const auto value = [&](QString* target) {
            if (args.isEmpty() || !target->isEmpty())
                return false;
            *target = args.takeFirst();
            return !target->isEmpty();
        };
        if (a == QLatin1String("--item")) {
            if (!value(&o.item))
                return std::nullopt;
        } else if (a == QLatin1String("--collector")) {
            if (!value(&o.collector))
                return std::nullopt;
        } else if (a == QLatin1String("--date")) {
            QString text;
            if (!value(&text) || o.date.isValid())
                return std::nullopt;
            o.date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (!o.date.isValid())
                return std::nullopt;
        } else if (a == QLatin1String("--dry-run")) {
            o.dryRun = true;
        } else if (a == QLatin1String("--overwrite")) {
            o.overwrite = true;
        } else if (a == QLatin1String("--accept-warnings")) {
            o.acceptWarnings = true;
        } else if (a == QLatin1String("--skip-refused")) {
            o.skipRefused = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return std::nullopt;
        } else {
            files << a;
        }
    }
    if (files.size() != 2 || o.item.isEmpty() || !o.date.isValid())
        return std::nullopt;
    o.database = files[0];
    o.sheet = files[1];
    return o;
}

// What became of a line, or will in a dry run.
enum class Verdict { Recorded, Overwritten, Skipped, Refused, Warning };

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

QString line(const ReadingSheet& sheet, int i, Verdict verdict, const QString& reason, bool dryRun)
{
    const ReadingRow& row = sheet.row(i);
    QString text = QStringLiteral("第 %1 行 %2").arg(row.line).arg(where(row));
    if (!row.entry.isEmpty())
        text += QStringLiteral(" 读数 ") + row.entry;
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
        if (!previous.isEmpty() && sheet.item().kind == ReadingItem::Kind::Metered)
            details << QStringLiteral("上次 ") + previous;
        if (c.charge && c.charge->amount) {
            QString used;
            ChargeAmount::appendFixed(used, c.charge->measure);
            if (sheet.item().kind == ReadingItem::Kind::Metered)
                details << QStringLiteral("用量 ") + used;
            details << QStringLiteral("金额 ") + c.charge->amount->text();
        }
        if (c.newMeter)
            details << QStringLiteral("按换新表录入");
        if (c.outlier)
            details << QStringLiteral("用量异常,已接受");
        if (!details.isEmpty())
            text += QStringLiteral("(") + details.join(QStringLiteral(",")) + QStringLiteral(")");
        break;
    }
    case Verdict::Skipped:
        text += QStringLiteral("跳过 — ") + reason;
        break;
    case Verdict::Refused:
        text += QStringLiteral("拒绝 — ") + reason;
        break;
    case Verdict::Warning:
        text += QStringLiteral("警告 — ") + reason + QStringLiteral("(没有录入;加 --accept-warnings 才录入)");
        break;
    }
    return text;
}

const QString kCharged = QStringLiteral("本月已收费(加 --overwrite 覆盖)");

} // namespace

const char* usage()
{
    return "用法: estate-office-db readings 文件 表格 --item 收费项目 --date 年-月-日 [--collector "
           "收费人员]\n"
           "         [--dry-run] [--overwrite] [--accept-warnings] [--skip-refused]\n"
           "  把抄表员的表格(.xlsx 或 .csv)中的读数录入为该月的收费,检查与\"抄表录入\"相同。\n"
           "  表格按列标题找列: 楼号 和 房间号(或 编号,即业主编号)以及 读数。\n"
           "  每行输出录入、跳过或拒绝及原因,最后是汇总。读数低于上次或用量异常的行只作警告,\n"
           "  加 --accept-warnings 才录入(低于上次的读数按换新表录入)。找不到房间、读数不是数字、\n"
           "  本月已收费(没有 --overwrite 时)的行被拒绝;有任何一行被拒绝就什么都不录入,\n"
           "  除非加 --skip-refused。--dry-run 只检查,不写入。\n";
}

int run(QStringList args)
{
    const std::optional<Options> parsed = parse(args);
    if (!parsed)
        return wrongUse();
    const Options& o = *parsed;

    // Told apart before the engine sees the file: opening a missing file would create it.
    const DbFile::Kind kind
        = clsCurrentDb::isServerAddress(o.database) ? DbFile::Kind::SQLite : DbFile::probe(o.database);
    if (kind != DbFile::Kind::SQLite)
        return fail(DbFile::problem(kind, o.database).userMessage());
    Sheet table;
    QString error;
    if (!SheetFile::read(o.sheet, &table, &error))
        return fail(error);
    QStringList ambiguous;
    const QStringList headings = ColumnMatch::headings(table);
    const ReadingImport::Columns columns = ReadingImport::match(headings, &ambiguous);
    const QString missing = ReadingImport::missing(columns);
    if (!missing.isEmpty()) {
        QString message = missing;
        if (!ambiguous.isEmpty())
            message
                += QStringLiteral("(有几列都像“%1”,请只留一列)").arg(ambiguous.join(QStringLiteral("”“")));
        return fail(message + QStringLiteral("。表的标题是: ") + headings.join(QStringLiteral(", ")));
    }

    // A dry run opens the file for reading only: it cannot write, whatever happens.
    clsCurrentDb::setReadOnly(o.dryRun);
    const QString path = o.database;
    clsCurrentDb::setLocator([path] { return path; });
    struct Release
    {
        ~Release() { clsCurrentDb::releaseShared(); }
    } release;
    try {
        const std::optional<ReadingItem> item = ReadingItem::find(o.item);
        if (!item)
            return fail(QStringLiteral("找不到收费项目“%1”").arg(o.item));
        if (item->kind == ReadingItem::Kind::Fixed)
            return fail(QStringLiteral("“%1”是固定收费的项目,不需要读数").arg(o.item));
        ReadingSheet sheet = ReadingSheet::forPlaces(*item, o.date, ReadingImport::rows(table, columns));
        if (o.acceptWarnings) {
            for (int i = 0; i < sheet.size(); ++i)
                sheet.setConfirmed(i, true);
        }

        // What each line's checks say; a month charged already is a refusal unless overwriting.
        QVector<Verdict> verdicts(sheet.size(), Verdict::Recorded);
        QStringList reasons;
        for (int i = 0; i < sheet.size(); ++i) {
            const ReadingCheck c = sheet.check(i);
            reasons << c.reason;
            switch (c.state) {
            case ReadingCheck::State::Ready:
                if (c.charged && !o.overwrite) {
                    verdicts[i] = Verdict::Refused;
                    reasons[i] = kCharged;
                } else {
                    verdicts[i] = c.charged ? Verdict::Overwritten : Verdict::Recorded;
                }
                break;
            case ReadingCheck::State::Skipped:
                verdicts[i] = Verdict::Skipped;
                break;
            case ReadingCheck::State::Refused:
                verdicts[i] = Verdict::Refused;
                break;
            case ReadingCheck::State::Unconfirmed:
                verdicts[i] = Verdict::Warning;
                break;
            }
        }
        const bool anyRefused = verdicts.contains(Verdict::Refused);
        bool written = false;
        if (!o.dryRun && (!anyRefused || o.skipRefused)) {
            ReadingSheet::SaveOptions save;
            save.collector = o.collector;
            save.allOrNothing = !o.skipRefused;
            save.question = [&](int) {
                return o.overwrite  ? FeeEntry::Answer::Replace
                    : o.skipRefused ? FeeEntry::Answer::Keep
                                    : FeeEntry::Answer::Cancel;
            };
            const ReadingSheet::Saved saved = sheet.save(save);
            if (saved.outcome == FeeEntry::Outcome::ResidentGone
                || saved.outcome == FeeEntry::Outcome::ItemGone)
                return fail(FeeEntry::message(saved.outcome));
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
                    if (verdicts[i] == Verdict::Recorded || verdicts[i] == Verdict::Overwritten) {
                        verdicts[i] = Verdict::Skipped;
                        reasons[i] = QStringLiteral("没有录入");
                    }
                    break;
                }
            }
            written = saved.written();
        }

        // Lines not written are told as what they would be; the last line says why nothing was.
        const bool tentative = !written;
        int counts[5] = {0, 0, 0, 0, 0};
        for (int i = 0; i < sheet.size(); ++i) {
            out(line(sheet, i, verdicts[i], reasons[i], tentative));
            ++counts[int(verdicts[i])];
        }
        const int refused = counts[int(Verdict::Refused)];
        out(QStringLiteral("共 %1 行: %2 %3 行,覆盖 %4 行,跳过 %5 行,拒绝 %6 行,警告 %7 行")
                .arg(sheet.size())
                .arg(tentative ? QStringLiteral("可以录入") : QStringLiteral("录入"))
                .arg(counts[int(Verdict::Recorded)])
                .arg(counts[int(Verdict::Overwritten)])
                .arg(counts[int(Verdict::Skipped)])
                .arg(refused)
                .arg(counts[int(Verdict::Warning)]));
        int status = 0;
        if (o.dryRun) {
            out(QStringLiteral("试运行,没有写入任何数据。"));
            status = refused > 0 && !o.skipRefused ? 1 : 0;
        } else if (refused > 0 && !o.skipRefused) {
            out(QStringLiteral("有 %1 行被拒绝,没有录入任何数据(加 --skip-refused 可以跳过被拒绝的行)。")
                    .arg(refused));
            status = 1;
        } else if (!written) {
            out(QStringLiteral("检查之后其他工作站录入了其中的收费,没有录入任何数据,请重新运行。"));
            status = 1;
        } else {
            const int done = counts[int(Verdict::Recorded)] + counts[int(Verdict::Overwritten)];
            out(done > 0 ? QStringLiteral("已在一次事务中全部写入。")
                         : QStringLiteral("没有需要录入的读数。"));
        }
        std::fflush(stdout);
        return status;
    } catch (const DbError& e) {
        std::fflush(stdout);
        return fail(e.userMessage(QStringLiteral("录入读数")));
    }
}

} // namespace ReadingsCommand
