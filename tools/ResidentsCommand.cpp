/*
 * Imports residents from a spreadsheet into the database as one all-or-nothing batch. The sheet is
 * read and its columns matched before the database is opened, so a bad file never touches the
 * database. ResidentImport::check then judges every row. Nothing is written if any row is refused,
 * and a dry run prints the same report and exit status without writing. A write that imports
 * nothing is treated as a failure.
 */
#include "ResidentsCommand.h"

#include "ToolDatabase.h"
#include "ToolOutput.h"

#include <DbError.h>
#include <ResidentImport.h>
#include <SheetFile.h>
#include <clsCurrentDb.h>

#include <cstdio>

namespace ResidentsCommand {

namespace {

int import(const QString& database, const QString& file, bool dryRun)
{
    Sheet sheet;
    QString error;
    if (!SheetFile::read(file, &sheet, &error))
        return ToolOutput::error(error);
    // The ambiguous headings are added to the message only when a required column is also missing.
    // For example, two columns that both look like 名字 are named so the user can keep just one.
    QStringList ambiguous;
    const QStringList headings = ColumnMatch::headings(sheet);
    const QVector<int> columns = ResidentImport::match(headings, &ambiguous);
    const QString missing = ResidentImport::missing(columns);
    if (!missing.isEmpty()) {
        QString message = missing;
        if (!ambiguous.isEmpty())
            message
                += QStringLiteral("(有几列都像“%1”,请只留一列)").arg(ambiguous.join(QStringLiteral("”“")));
        return ToolOutput::error(
            message + QStringLiteral("。表的标题是: ") + headings.join(QStringLiteral(", ")));
    }

    // A dry run opens the database for reading only: it cannot write, whatever happens.
    if (!ToolDatabase::open(database, dryRun))
        return Tool::Failed;
    const ToolDatabase::Release release;
    try {
        clsCurrentDb& db = clsCurrentDb::shared();
        QList<ResidentImport::Resident> residents = ResidentImport::check(db, sheet, columns);
        // An empty result means no importable rows at all. The report text is used as the error
        // message itself.
        if (residents.isEmpty())
            return ToolOutput::error(ResidentImport::report(residents));
        const bool refused = ResidentImport::refusedCount(residents) > 0;
        // Refusal is checked before the dry-run flag, so a dry run with a refused row also exits
        // Failed, just as a real run would.
        if (refused || dryRun) {
            ToolOutput::lines(ResidentImport::report(residents).split(u'\n'));
            if (dryRun)
                ToolOutput::line(QStringLiteral("试运行,没有写入任何数据。"));
            std::fflush(stdout);
            return refused ? Tool::Failed : Tool::Done;
        }
        // A count of zero here means the write found an owner number taken after the check. The
        // report is printed again so the affected lines show.
        const int written = ResidentImport::write(db, residents);
        if (written == 0) {
            // Another workstation took a number since the check: the lines say which.
            ToolOutput::lines(ResidentImport::report(residents).split(u'\n'));
            ToolOutput::line(QStringLiteral("其他工作站刚刚录入了表中的业主编号,没有导入任何住户。"));
            std::fflush(stdout);
            return Tool::Failed;
        }
        ToolOutput::line(QStringLiteral("已导入 %1 位住户。").arg(written));
        std::fflush(stdout);
        return Tool::Done;
    } catch (const DbError& e) {
        // Standard output is flushed first so any report lines already printed come before the
        // error message.
        std::fflush(stdout);
        return ToolOutput::error(e.userMessage(QStringLiteral("导入住户")));
    }
}

} // namespace

Tool::Command command()
{
    Tool::Command c;
    c.name = QStringLiteral("residents");
    c.help = QStringLiteral(
        "  把住户表格(.xlsx 或 .csv)中的住户导入住户信息,检查与\"导入住户\"相同。\n"
        "  表格按列标题找列: 编号 和 名字 必须有,性别、年龄、联系电话、民族、备注、入住日期、迁出日期、\n"
        "  楼号、房间号 可有可无。每行被拒绝的住户输出一行原因,最后一行是汇总。\n"
        "  有任何一行被拒绝就什么都不导入;全部可以导入时在一次事务中全部写入。\n"
        "  --dry-run 只检查,不写入,给出与正式运行相同的结果和退出状态。\n");
    c.arguments = {{QStringLiteral("文件"), true}, {QStringLiteral("表格"), false}};
    c.options = {{QStringLiteral("--dry-run"), Tool::Option::Kind::Flag, {}, false}};
    c.run = [](const Tool::Given& given) {
        return import(given.argument(0), given.argument(1), given.has(QStringLiteral("--dry-run")));
    };
    return c;
}

} // namespace ResidentsCommand
