/*
 * Imports residents from a sheet in one all-or-nothing pass. match maps headings to the Field
 * order, and missing says whether the owner number and name columns were found. check turns each
 * data line into a Resident and records every problem the register would refuse. write inserts
 * nothing unless every line passed, and checks owner numbers again inside its transaction before
 * inserting. report lists the refused lines and ends with a count line, so the caller can show it
 * after check or after a write that returned 0.
 */
#include "ResidentImport.h"

#include <DateText.h>
#include <Numbers.h>
#include <ResidentPlace.h>
#include <ResidentRules.h>
#include <clsCurrentDb.h>

#include <QHash>
#include <QRegularExpression>
#include <limits>

namespace ResidentImport {

namespace {

// The text of the matched cell, as ColumnMatch reads it.
QString text(const SheetRow& row, int column)
{
    return ColumnMatch::cellText(row.cell(column));
}

// A date as the cell holds it: a date cell, or a text such as 2020-05-01, 2020/5/1 or 2020年5月1日,
// with a time of day or without. Nothing for anything else.
std::optional<QDateTime> dateOf(const SheetCell& cell)
{
    // A date cell is used as it is. A cell that is neither a date nor text is never a date.
    if (cell.type == SheetCell::Type::Date)
        return cell.date;
    if (cell.type != SheetCell::Type::Text)
        return std::nullopt;
    // Year of four digits, then month and day of one or two digits, separated by -, / or . or by 年
    // and 月, an optional 日, then an optional time h:mm or h:mm:ss. For example, "2020年5月1日 8:30"
    // gives 2020-05-01 08:30:00.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/"
                       ".月]\\s*(\\d{1,2})\\s*日?(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = form.match(ColumnMatch::cellText(cell));
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time = m.captured(4).isEmpty() ? QTime(0, 0)
                                               : QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                                   m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    // Well-formed text for an impossible date or time, such as 2020-02-30 or 25:00, is refused
    // too.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time);
}

} // namespace

QList<ColumnField> fields()
{
    // Builds one ColumnField from its stored name and the headings accepted for it.
    const auto f = [](const char* name, std::initializer_list<const char*> headings) {
        ColumnField field;
        field.name = QString::fromUtf8(name);
        for (const char* h : headings)
            field.headings << QString::fromUtf8(h);
        return field;
    };
    // The list follows the Field enum order, because match's result is indexed by Field.
    // Reordering one without the other would put cells into the wrong members.
    return {
        f("编号", {"编号", "业主编号"}),
        f("名字", {"名字", "姓名", "业主姓名", "住户姓名"}),
        f("性别", {"性别"}),
        f("年龄", {"年龄"}),
        f("联系电话", {"联系电话", "电话", "手机", "电话号码"}),
        f("民族", {"民族"}),
        f("备注", {"备注"}),
        f("入住日期", {"入住日期", "入住时间"}),
        f("迁出日期", {"迁出日期", "迁出时间"}),
        f("楼号", {"楼号", "所在楼号", "楼房编号"}),
        f("房间号", {"房间号", "房间编号", "房屋编号", "房号"}),
    };
}

QVector<int> match(const QStringList& headings, QStringList* ambiguous)
{
    return ColumnMatch::match(headings, fields(), ambiguous);
}

QString missing(const QVector<int>& columns)
{
    QStringList lacking;
    // Only these two columns are required. When both are missing, their names are joined with 和
    // into one message.
    if (columns[Number] < 0)
        lacking << QStringLiteral("“编号”");
    if (columns[Name] < 0)
        lacking << QStringLiteral("“名字”");
    if (lacking.isEmpty())
        return {};
    return QStringLiteral("表中找不到%1列").arg(lacking.join(QStringLiteral("和")));
}

QList<Resident> check(clsCurrentDb& db, const Sheet& sheet, const QVector<int>& columns)
{
    QList<Resident> residents;
    QHash<QString, int> lineOfNumber;
    // Row 0 is the headings row, so data starts at row 1. r.line keeps the sheet's own line number
    // for messages.
    for (qsizetype i = 1; i < sheet.rows.size(); ++i) {
        const SheetRow& row = sheet.rows[i];
        Resident r;
        r.line = row.line;
        r.number = text(row, columns[Number]);
        r.name = text(row, columns[Name]);
        r.sex = text(row, columns[Sex]);
        r.phone = text(row, columns[Phone]);
        r.nation = text(row, columns[Nation]);
        r.note = text(row, columns[Note]);
        r.building = text(row, columns[Building]);
        r.room = text(row, columns[Room]);
        const QString age = text(row, columns[Age]);
        QStringList problems;
        // In the order the register's Save checks: required fields, then the number, then the room.
        if (r.number.isEmpty())
            problems << QStringLiteral("没有业主编号");
        else if (!ResidentRules::digitsOnly(r.number))
            problems << QStringLiteral("业主编号只能是数字");
        if (r.name.isEmpty())
            problems << QStringLiteral("没有名字");
        if (!age.isEmpty()) {
            // Read as the register reads a typed age: a whole number without a sign, full-width
            // digits as the digits they are.
            const Numbers::Read years = Numbers::read(age, Numbers::Field::whole(QStringLiteral("年龄"), {}));
            // Full-width digits read as digits, e.g. "３０" gives 30. A value above int's range is
            // refused rather than cut short.
            if (!years.ok() || *years.value->scaled(0) > std::numeric_limits<int>::max())
                problems << QStringLiteral("年龄“%1”不是整数").arg(age);
            else
                r.age = int(*years.value->scaled(0));
        }
        if (!ResidentRules::digitsOnly(r.phone))
            problems << QStringLiteral("联系电话只能是数字");
        // Both date columns go through the same steps: the field, the member to fill and the label
        // used in the message.
        for (const auto& [field, target, label] :
            {std::tuple {MovedIn, &r.movedIn, "入住日期"}, std::tuple {MovedOut, &r.movedOut, "迁出日期"}}) {
            const SheetCell& cell = row.cell(columns[field]);
            if (cell.isEmpty())
                continue;
            if (const std::optional<QDateTime> when = dateOf(cell))
                *target = DateText::toText(*when);
            else
                problems << QStringLiteral("%1“%2”不是日期")
                                .arg(QString::fromUtf8(label), ColumnMatch::cellText(cell));
        }
        if (!r.number.isEmpty() && ResidentRules::digitsOnly(r.number)) {
            const auto earlier = lineOfNumber.constFind(r.number);
            if (earlier != lineOfNumber.constEnd())
                problems << QStringLiteral("业主编号%1与第 %2 行重复").arg(r.number).arg(*earlier);
            else if (ResidentRules::numberTaken(db, r.number))
                problems << QStringLiteral("库中已经存在 %1 编号的信息").arg(r.number);
            lineOfNumber.insert(r.number, r.line);
        }
        // A building without a room, or a room without a building, is refused. With both present,
        // the pair must name an existing room.
        if (r.building.isEmpty() != r.room.isEmpty()) {
            problems << QStringLiteral("楼号和房间号要一起填写");
        } else if (!r.building.isEmpty()) {
            r.roomId = ResidentPlace::roomId(db, r.building, r.room);
            if (r.roomId.isNull())
                problems << QStringLiteral("找不到%1的%2房间").arg(r.building, r.room);
        }
        // All problems of the line are joined with ;. An empty result means the line is accepted.
        r.problem = problems.join(QStringLiteral(";"));
        residents << r;
    }
    return residents;
}

int refusedCount(const QList<Resident>& residents)
{
    int refused = 0;
    for (const Resident& r : residents)
        refused += r.problem.isEmpty() ? 0 : 1;
    return refused;
}

int write(clsCurrentDb& db, QList<Resident>& residents)
{
    // An empty list or any refused line writes nothing.
    if (residents.isEmpty() || refusedCount(residents) > 0)
        return 0;
    clsCurrentDb::Transaction transaction(db);
    int taken = 0;
    for (Resident& r : residents) {
        // Numbers are checked again inside the transaction, and any number now taken marks its
        // line and stops the write before commit.
        if (ResidentRules::numberTaken(db, r.number)) {
            r.problem = QStringLiteral("库中已经存在 %1 编号的信息").arg(r.number);
            ++taken;
        }
    }
    if (taken > 0)
        return 0;
    for (const Resident& r : residents) {
        // Empty optional texts are stored as typed nulls, not as empty strings. The same is done
        // below for a missing age, dates and room.
        const auto orNull = [](const QString& value) {
            return value.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value);
        };
        db.ExeSql(
            QStringLiteral(
                "INSERT INTO tblMember (编号, 名字, 性别, 年龄, 联系电话, 备注, 民族, 入住日期, 迁出日期, "
                "SubCategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {r.number, r.name, orNull(r.sex),
                r.age.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : r.age, orNull(r.phone),
                orNull(r.note), orNull(r.nation),
                r.movedIn.isNull() ? QVariant(QMetaType::fromType<QString>()) : r.movedIn,
                r.movedOut.isNull() ? QVariant(QMetaType::fromType<QString>()) : r.movedOut,
                r.roomId.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : r.roomId});
    }
    transaction.commit();
    // Every line was inserted, so the count is the whole list.
    return int(residents.size());
}

QString report(const QList<Resident>& residents)
{
    QStringList lines;
    for (const Resident& r : residents) {
        // Only refused lines are listed. The last line gives the total and whether anything can be
        // imported.
        if (!r.problem.isEmpty())
            lines << QStringLiteral("第 %1 行 %2 %3: %4").arg(r.line).arg(r.number, r.name, r.problem);
    }
    const int refused = refusedCount(residents);
    if (residents.isEmpty())
        lines << QStringLiteral("表中没有住户。");
    else if (refused > 0)
        lines << QStringLiteral("共 %1 行,其中 %2 行不能导入,没有导入任何住户。请改正后重新导入。")
                     .arg(residents.size())
                     .arg(refused);
    else
        lines << QStringLiteral("共 %1 行,全部可以导入。").arg(residents.size());
    return lines.join(u'\n');
}

} // namespace ResidentImport
