/*
 * Imports an old installation's database into a new database file. run checks both paths and opens
 * the Jet file. It requires each schema table as a local table with its pages present and lists in
 * the report what else the file holds. runFromTables starts from tables handed in. Both lead to
 * importTables, which matches new columns to old ones by name regardless of case. Importer then
 * fills the new file in one transaction: rows table by table, added columns, ID counters,
 * duplicate names, COMMIT, then guards. A failure or cancel rolls back.
 */
#include "LegacyImport.h"

#include "JetFile.h"
#include "LegacyValue.h"
#include <NewDatabaseFile.h>

#include <DatabaseLocation.h>
#include <DuplicateNames.h>
#include <PasswordHash.h>
#include <Schema.h>
#include <SchemaColumns.h>

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariantList>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

namespace LegacyImport {

namespace {

// How often, in rows, the caller hears of the progress.
constexpr int kProgressEvery = 200;

// One column of a new table to fill: its conversion target, whether it is the key, and which old
// column feeds it.
struct Column
{
    QString name;
    LegacyValue::Target target = LegacyValue::Target::Text;
    bool key = false;
    int source = -1; // its place among the old table's columns
};

// One new table: its columns in insert order, which the bind positions follow, and the old table
// supplying its rows.
struct TablePlan
{
    QString name; // as the new database names it
    QList<Column> columns;
    std::unique_ptr<LegacyTable> source;
    bool hasKey() const
    {
        for (const Column& c : columns) {
            if (c.key)
                return true;
        }
        return false;
    }
};

// Other tables may still point at a row that was deleted in the old program (it never deletes
// the rows that refer to one): a new row must not take over such an ID, so each counter starts
// above every ID that is used or referred to.
struct Reference
{
    const char* table;
    const char* column;
    const char* target;
};

// Each entry names a referring table, its column, and the table whose IDs that column holds.
const Reference kReferences[] = {
    {"tblSubCategory", "CategoryID", "tblCategory"},
    {"tblMember", "SubCategoryID", "tblSubCategory"},
    {"tblSubject", "ClassID", "tblClass"},
    {"tblAccount", "MemberID", "tblMember"},
    {"tblAccount", "SubjectID", "tblSubject"},
};

// Double quotes inside a name are doubled, so a"b becomes "a""b" and SQLite reads it as one
// identifier.
QString quotedName(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The columns of the new database's tables, read from the schema itself, so that the import
// follows the schema when it changes.
bool newColumns(std::vector<TablePlan>* plans, QString* error)
{
    QList<SchemaColumns::Table> tables;
    if (!SchemaColumns::read(&tables, error))
        return false;
    for (const SchemaColumns::Table& table : tables) {
        TablePlan plan;
        plan.name = table.name;
        for (const SchemaColumns::Column& column : table.columns) {
            // The program's own keys have no old counterpart; the new database gives them. The
            // columns it added are filled once the rows are in.
            if (Schema::isInternalColumn(table.name, column.name)
                || Schema::isAddedColumn(table.name, column.name))
                continue;
            Column c;
            c.name = column.name;
            c.target = LegacyValue::targetFor(column.declaredType);
            c.key = column.key;
            plan.columns << c;
        }
        plans->push_back(std::move(plan));
    }
    return true;
}

// An empty string means the path is an old Jet file; every other kind gets its own reason, and
// Other falls through to the not-an-old-database message.
QString checkOldFile(const QString& path)
{
    switch (DatabaseLocation::ofFile(path).kind()) {
    case DatabaseLocation::Kind::OldJetFile:
        return {};
    case DatabaseLocation::Kind::Missing:
        return QStringLiteral("找不到旧数据库文件: ") + path;
    case DatabaseLocation::Kind::Folder:
        return QStringLiteral("旧数据库的路径是一个文件夹: ") + path;
    case DatabaseLocation::Kind::NoPermission:
        return QStringLiteral("没有读取旧数据库文件的权限: ") + path;
    case DatabaseLocation::Kind::File:
    case DatabaseLocation::Kind::Server:
        return QStringLiteral("文件已经是本系统的新格式数据库,不需要导入: ") + path;
    case DatabaseLocation::Kind::Other:
        break;
    }
    return QStringLiteral("文件不是旧版程序的数据库(Access 2000 格式): ") + path;
}

class Importer
{
public:
    // The total is the sum of the row counts the old tables' definitions claim, so progress has a
    // total before any row is read.
    Importer(const Options& options, std::vector<TablePlan>& plans, Result& result)
        : m_options(options)
        , m_plans(plans)
        , m_result(result)
    {
        for (const TablePlan& plan : plans)
            m_total += plan.source->rowCount();
    }

    bool fill(QSqlDatabase& db, QString* error)
    {
        // The old installation's rows are the record as it stands: the rules come after them.
        if (!Schema::create(db, error, Schema::Guards::Later))
            return false;
        // A single immediate transaction holds every copied row, so a failure anywhere leaves none
        // of the old rows in the new file.
        if (!exec(db, QStringLiteral("BEGIN IMMEDIATE"), error))
            return false;
        bool ok = true;
        // Any std::exception thrown while copying is reported as running out of memory for
        // password hashing.
        try {
            for (TablePlan& plan : m_plans) {
                ok = copyTable(db, plan, error);
                if (!ok)
                    break;
            }
        } catch (const std::exception&) {
            *error = QStringLiteral("内存不足,无法把密码转换为散列形式");
            ok = false;
        }
        // The steps after the copy run in this order and stop at the first failure. Added columns
        // are filled from the rows, the counters are set, and duplicate room and owner names go
        // into the report. The transaction then commits, and only after that are the guards made.
        ok = ok && Schema::fillAddedColumns(db, error) && setCounters(db, error)
            && DuplicateNames::rooms(db, &m_result.report.duplicateRooms, error)
            && DuplicateNames::owners(db, &m_result.report.duplicateOwners, error)
            && exec(db, QStringLiteral("COMMIT"), error) && Schema::makeGuards(db, error);
        // The rollback's own error is dropped, so *error keeps the first cause.
        if (!ok) {
            QString ignored;
            exec(db, QStringLiteral("ROLLBACK"), &ignored);
        }
        return ok;
    }

    qint64 total() const { return m_total; }
    bool cancelled() const { return m_cancelled; }
    bool stoppedAtBadRow() const { return m_stoppedAtBadRow; }

private:
    // Prepares and runs one statement with positional values, prefixing any driver error with the
    // write-failed message.
    static bool exec(QSqlDatabase& db, const QString& sql, QString* error, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        if (!q.prepare(sql)) {
            *error = QStringLiteral("写入新数据库失败: ") + q.lastError().text();
            return false;
        }
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            *error = QStringLiteral("写入新数据库失败: ") + q.lastError().text();
            return false;
        }
        return true;
    }

    // A progress callback that returns false means cancel. done is capped at total because a table
    // can yield more rows than its definition counts.
    bool tellProgress()
    {
        if (m_options.progress && !m_options.progress(qMin(m_done, m_total), m_total)) {
            m_cancelled = true;
            return false;
        }
        return true;
    }

    bool copyTable(QSqlDatabase& db, TablePlan& plan, QString* error)
    {
        TableCount count;
        count.table = plan.name;
        QStringList names;
        QStringList marks;
        for (const Column& c : plan.columns) {
            names << quotedName(c.name);
            marks << QStringLiteral("?");
        }
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quotedName(plan.name), names.join(QStringLiteral(", ")),
                                    marks.join(QStringLiteral(", "))))) {
            *error = QStringLiteral("写入新数据库失败: ") + insert.lastError().text();
            return false;
        }
        const bool users = plan.name == QLatin1String("tblUser");
        QVector<JetValue> row;
        // Each row read counts towards progress whether it is written or skipped. rowName starts
        // as the row's position (第 5 行) and becomes ID n once the key converts.
        while (plan.source->next(&row)) {
            ++count.read;
            ++m_done;
            QString rowName = QStringLiteral("第 %1 行").arg(count.read);
            std::optional<BadRow> bad;
            // The key first, so that every other refusal names the row by its ID.
            for (int i = 0; i < plan.columns.size(); ++i) {
                const Column& c = plan.columns[i];
                if (!c.key)
                    continue;
                const LegacyValue::Converted id = LegacyValue::convert(row.value(c.source), c.target);
                // A key that fails conversion or is null marks the row bad. A good key is recorded
                // in m_highestRead before the other columns are checked.
                if (!id.ok || id.value.isNull())
                    bad = BadRow {plan.name, rowName, c.name, id.ok ? QStringLiteral("没有 ID") : id.reason};
                else {
                    const qint64 n = id.value.toLongLong();
                    rowName = QStringLiteral("ID %1").arg(n);
                    std::optional<qint64>& highest = m_highestRead[plan.name];
                    highest = std::max(highest.value_or(n), n);
                }
            }
            bool hashed = false;
            // The loop stops at the first column that fails, so each bad row reports one cause;
            // after a bad key it does not run at all.
            for (int i = 0; i < plan.columns.size() && !bad; ++i) {
                const Column& c = plan.columns[i];
                LegacyValue::Converted v = LegacyValue::convert(row.value(c.source), c.target);
                if (!v.ok) {
                    bad = BadRow {plan.name, rowName, c.name, v.reason};
                    break;
                }
                // A password already in hash form is kept as it is, so a file that already holds
                // hashes is not hashed twice.
                if (users && c.name == QLatin1String("PassWord") && !v.value.isNull()
                    && !PasswordHash::isHashForm(v.value.toString())) {
                    // The old program kept passwords in the clear; the new file never holds one.
                    v.value = PasswordHash::hash(v.value.toString());
                    hashed = true;
                }
                insert.bindValue(i, v.value);
            }
            if (!bad && !insert.exec()) {
                const QString why = insert.lastError().text();
                // A UNIQUE refusal is reported against the ID column as a duplicate ID; any other
                // refusal carries the driver's own text.
                bad = why.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive)
                    ? BadRow {plan.name, rowName, QStringLiteral("ID"), QStringLiteral("ID 与另一行重复")}
                    : BadRow {plan.name, rowName, QString(), QStringLiteral("新数据库拒绝了这一行: ") + why};
            }
            if (bad) {
                // Without skipBadRows, the first bad row ends the import, and the table's counts
                // so far still go into the report. With it, the row is listed and the next one is
                // read.
                if (!m_options.skipBadRows) {
                    m_stoppedAtBadRow = true;
                    *error = QStringLiteral("无法导入%1。没有写入任何数据。").arg(bad->text());
                    m_result.report.tables << count;
                    return false;
                }
                ++count.skipped;
                m_result.report.skipped << *bad;
            } else {
                ++count.written;
                if (hashed)
                    ++m_result.report.passwordsConverted;
            }
            // A password hash takes a good part of a second: the caller hears after each one.
            if ((m_done % kProgressEvery == 0 || hashed) && !tellProgress()) {
                *error = QStringLiteral("导入已取消,没有写入任何数据。");
                return false;
            }
        }
        m_result.report.tables << count;
        // The old file counts its rows in each table's definition: fewer found means lost pages.
        if (count.read != plan.source->rowCount()) {
            *error = QStringLiteral(
                "旧数据库文件不完整或已损坏: 表 %1 应有 %2 行,只读出 %3 行。没有写入任何数据。")
                         .arg(plan.name)
                         .arg(plan.source->rowCount())
                         .arg(count.read);
            return false;
        }
        // One more report at each table's end, so the caller hears that the table is finished even
        // between the 200-row marks.
        if (!tellProgress()) {
            *error = QStringLiteral("导入已取消,没有写入任何数据。");
            return false;
        }
        return true;
    }

    // For each table with a key, the counter is the highest of: its largest stored ID, the largest
    // value in any column that refers to it, and the largest ID read. Example: IDs 1 to 40 stored,
    // a tblAccount row naming member 57 and a skipped member 60 give tblMember's counter 60, so
    // the next new member gets 61.
    bool setCounters(QSqlDatabase& db, QString* error)
    {
        for (const TablePlan& plan : m_plans) {
            if (!plan.hasKey())
                continue;
            QStringList highest {QStringLiteral("SELECT max(ID) FROM %1").arg(quotedName(plan.name))};
            for (const Reference& r : kReferences) {
                if (plan.name == QLatin1String(r.target))
                    highest << QStringLiteral("SELECT max(%1) FROM %2")
                                   .arg(quotedName(QLatin1String(r.column)),
                                       quotedName(QLatin1String(r.table)));
            }
            QSqlQuery q(db);
            if (!q.exec(highest.join(QStringLiteral(" UNION ALL ")))) {
                *error = QStringLiteral("写入新数据库失败: ") + q.lastError().text();
                return false;
            }
            // A skipped row's ID is not given to a new row either.
            std::optional<qint64> top = m_highestRead.value(plan.name);
            while (q.next()) {
                // max() over an empty table is NULL and is passed over. If every part is NULL and
                // no ID was read, the table gets no counter entry.
                if (!q.value(0).isNull())
                    top = std::max(top.value_or(q.value(0).toLongLong()), q.value(0).toLongLong());
            }
            if (!top)
                continue;
            // The update only raises an existing counter, never lowers it; the insert adds the
            // entry when the table has none yet.
            if (!exec(db, QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ? AND seq < ?"),
                    error, {*top, plan.name, *top})
                || !exec(db,
                    QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? "
                                   "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?)"),
                    error, {plan.name, *top, plan.name}))
                return false;
        }
        return true;
    }

    const Options& m_options;
    std::vector<TablePlan>& m_plans;
    Result& m_result;
    qint64 m_total = 0;
    qint64 m_done = 0;
    bool m_cancelled = false;
    bool m_stoppedAtBadRow = false;
    QHash<QString, std::optional<qint64>> m_highestRead;
};

} // namespace

// Reads like 表 tblMember ID 12 列 编号: reason; the column part is left out when no column is named.
QString BadRow::text() const
{
    QString out = QStringLiteral("表 %1 %2").arg(table, row);
    if (!column.isEmpty())
        out += QStringLiteral(" 列 %1").arg(column);
    return out + QStringLiteral(": ") + reason;
}

// One line per table with its counts, then the number of converted passwords. Sections follow for
// skipped rows, duplicate rooms, duplicate owner numbers and what was not carried, each only when
// it is not empty.
QString Report::text() const
{
    QStringList lines;
    for (const TableCount& t : tables) {
        lines << QStringLiteral("%1: 读取 %2 行,写入 %3 行,跳过 %4 行")
                     .arg(t.table)
                     .arg(t.read)
                     .arg(t.written)
                     .arg(t.skipped);
    }
    lines << QStringLiteral("转换为散列形式的明文密码: %1 个").arg(passwordsConverted);
    if (!skipped.isEmpty()) {
        lines << QStringLiteral("跳过的行(共 %1 行):").arg(skipped.size());
        for (const BadRow& b : skipped)
            lines << QStringLiteral("  ") + b.text();
    }
    if (!duplicateRooms.isEmpty()) {
        lines << QStringLiteral("同一栋楼里重复的房间号(抄表和收费时无法确定是哪一间,请在房屋信息中改名):");
        for (const QString& d : duplicateRooms)
            lines << QStringLiteral("  ") + d;
    }
    if (!duplicateOwners.isEmpty()) {
        lines << QStringLiteral("重复的业主编号(按编号抄表时无法确定是哪一位,请在住户信息中改正):");
        for (const QString& d : duplicateOwners)
            lines << QStringLiteral("  ") + d;
    }
    if (!notCarried.isEmpty()) {
        lines << QStringLiteral("没有导入:");
        for (const QString& n : notCarried)
            lines << QStringLiteral("  ") + n;
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Matches the old tables' columns to the new database's and writes the new file.
Result importTables(const Options& options, Tables tables, Result result)
{
    std::vector<TablePlan> plans;
    if (!newColumns(&plans, &result.error))
        return result;
    // Each old table can feed at most one plan, since a moved table is null and no longer matches.
    for (TablePlan& plan : plans) {
        for (auto& [name, table] : tables) {
            if (table && name.compare(plan.name, Qt::CaseInsensitive) == 0)
                plan.source = std::move(table);
        }
        if (!plan.source) {
            result.error = QStringLiteral("旧数据库文件中没有表 %1,它不是本系统的旧数据库: %2")
                               .arg(plan.name, options.oldPath);
            return result;
        }
        const QStringList sourceColumns = plan.source->columnNames();
        for (Column& c : plan.columns) {
            for (int i = 0; i < sourceColumns.size(); ++i) {
                // Every new column needs an old one of the same name apart from case; a single
                // missing column stops the import before any file is made.
                if (sourceColumns[i].compare(c.name, Qt::CaseInsensitive) == 0)
                    c.source = i;
            }
            if (c.source < 0) {
                result.error = QStringLiteral("旧数据库文件的表 %1 中没有列 %2,无法导入: %3")
                                   .arg(plan.name, c.name, options.oldPath);
                return result;
            }
        }
        for (const QString& s : sourceColumns) {
            bool known = false;
            for (const Column& c : plan.columns)
                known = known || s.compare(c.name, Qt::CaseInsensitive) == 0;
            if (!known)
                result.report.notCarried
                    << QStringLiteral("表 %1 的列 %2(新数据库没有这一列)").arg(plan.name, s);
        }
    }

    Importer importer(options, plans, result);
    if (options.progress && !options.progress(0, importer.total())) {
        result.outcome = Outcome::Cancelled;
        result.error = QStringLiteral("导入已取消,没有写入任何数据。");
        return result;
    }
    QString error;
    const bool ok = NewDatabaseFile::build(
        options.newPath, [&importer](QSqlDatabase& db, QString* why) { return importer.fill(db, why); },
        &error);
    if (ok) {
        result.outcome = Outcome::Imported;
        return result;
    }
    // Cancellation is told apart from failure by the importer's own flag, since both come back as
    // a false build.
    result.outcome = importer.cancelled() ? Outcome::Cancelled : Outcome::Failed;
    result.error = error;
    result.stoppedAtBadRow = importer.stoppedAtBadRow();
    return result;
}

} // namespace

// Checks run cheapest first: the old path's kind, the new target, then opening the old file. Each
// failure returns the result with only its error set.
Result run(const Options& options)
{
    Result result;
    const QString oldProblem = checkOldFile(options.oldPath);
    if (!oldProblem.isEmpty()) {
        result.error = oldProblem;
        return result;
    }
    const QString targetProblem = NewDatabaseFile::checkTarget(options.newPath);
    if (!targetProblem.isEmpty()) {
        result.error = targetProblem;
        return result;
    }

    JetFile old;
    if (!old.open(options.oldPath, &result.error))
        return result;

    // Every table of the new database must be there, with its rows in the file; what else the
    // old file holds is named in the report.
    const QStringList linked = old.linkedTableNames();
    const QStringList present = old.tableNames();
    Tables tables;
    // Each schema table must be present and stored locally. A linked table, a missing one, or one
    // whose pages run past the file's end stops the import.
    for (const QString& name : Schema::tableNames()) {
        if (linked.contains(name, Qt::CaseInsensitive)) {
            result.error
                = QStringLiteral("旧数据库文件中的表 %1 链接到另一个文件,请导入存放数据的那个文件: %2")
                      .arg(name, options.oldPath);
            return result;
        }
        if (!present.contains(name, Qt::CaseInsensitive)) {
            result.error = QStringLiteral("旧数据库文件中没有表 %1,它不是本系统的旧数据库: %2")
                               .arg(name, options.oldPath);
            return result;
        }
        std::unique_ptr<JetFile::Table> table = old.table(name, &result.error);
        if (!table)
            return result;
        if (!table->pagesPresent()) {
            result.error = QStringLiteral("旧数据库文件不完整或已损坏: 表 %1 的数据缺失: %2")
                               .arg(name, options.oldPath);
            return result;
        }
        tables[name] = std::move(table);
    }
    // Tables outside the schema are listed with their row counts, 0 when they cannot be opened,
    // but are not imported.
    for (const QString& t : present) {
        if (!Schema::tableNames().contains(t, Qt::CaseInsensitive)) {
            QString ignored;
            const std::unique_ptr<JetFile::Table> other = old.table(t, &ignored);
            result.report.notCarried
                << QStringLiteral("表 %1(%2 行,不是本系统的表)").arg(t).arg(other ? other->rowCount() : 0);
        }
    }
    for (const QString& l : linked)
        result.report.notCarried << QStringLiteral("链接表 %1(数据在另一个文件中)").arg(l);
    const QStringList queries = old.queryNames();
    if (!queries.isEmpty())
        result.report.notCarried << QStringLiteral("查询 %1(新数据库带有本程序自己的查询 qry 和 viewqry)")
                                        .arg(queries.join(QStringLiteral("、")));
    return importTables(options, std::move(tables), std::move(result));
}

// Starts from tables the caller has already opened, skipping every old-file check; only the target
// path is checked.
Result runFromTables(const Options& options, Tables tables)
{
    Result result;
    const QString targetProblem = NewDatabaseFile::checkTarget(options.newPath);
    if (!targetProblem.isEmpty()) {
        result.error = targetProblem;
        return result;
    }
    return importTables(options, std::move(tables), std::move(result));
}

} // namespace LegacyImport
