// How long the import of an old installation's database takes with 30,000 charges.
//
//   bench_import [OLD.mdb] [CHARGES]
//
// No program here can add rows to an old (Jet) file: mdbtools' writer fills only the free room of
// the pages a table already has. So the time is measured in three parts that add up to the import
// of such a file:
//   1. the whole import of OLD.mdb (default: the test fixture) as the database tool runs it;
//   2. the old-file reader alone, reading the fixture's charges again and again until it has read
//      CHARGES rows (default 30,000);
//   3. the importer alone writing CHARGES charges, given to it from memory.
#include <JetFile.h>
#include <LegacyImport.h>
#include <LegacyTable.h>
#include <PasswordHash.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class MadeUpTable : public LegacyTable
{
public:
    MadeUpTable(QStringList columns, std::vector<QVector<JetValue>> rows)
        : m_columns(std::move(columns))
        , m_rows(std::move(rows))
    {
    }
    QStringList columnNames() const override { return m_columns; }
    qint64 rowCount() const override { return qint64(m_rows.size()); }
    bool next(QVector<JetValue>* row) override
    {
        if (m_next >= m_rows.size())
            return false;
        *row = m_rows[m_next++];
        return true;
    }

private:
    QStringList m_columns;
    std::vector<QVector<JetValue>> m_rows;
    size_t m_next = 0;
};

JetValue integer(qint64 v)
{
    JetValue j;
    j.kind = JetValue::Integer;
    j.integer = v;
    return j;
}

JetValue number(JetValue::Kind kind, double v)
{
    JetValue j;
    j.kind = kind;
    j.number = v;
    return j;
}

JetValue text(const QString& v)
{
    JetValue j;
    j.kind = JetValue::Text;
    j.text = v;
    return j;
}

// The estate of the fixture's size with as many charges as asked: a resident each month.
LegacyImport::Tables madeUpEstate(int charges)
{
    LegacyImport::Tables t;
    auto empty = [](QStringList columns) {
        return std::make_unique<MadeUpTable>(columns, std::vector<QVector<JetValue>> {});
    };
    t[QStringLiteral("tblUser")] = std::make_unique<MadeUpTable>(
        QStringList {"UserID", "UserName", "PassWord", "UserLevel"},
        std::vector<QVector<JetValue>> {{integer(1), text("admin"), text("$argon2id$made-up"), integer(1)}});
    t[QStringLiteral("tblCategory")] = empty({"ID", "CategoryName", "DyNum", "Mj", "Note"});
    t[QStringLiteral("tblSubCategory")]
        = empty({"ID", "CategoryID", "SubCategoryName", "pp", "BuyDay", "Note"});
    t[QStringLiteral("tblClass")] = empty({"ID", "Name"});
    t[QStringLiteral("tblSubject")] = empty({"ID", "科目", "单价", "ClassID"});
    t[QStringLiteral("tblMember")] = empty({"ID", "编号", "名字", "性别", "年龄", "联系电话", "备注", "民族",
        "入住日期", "迁出日期", "SubCategoryID"});
    std::vector<QVector<JetValue>> rows;
    rows.reserve(size_t(charges));
    for (int i = 0; i < charges; ++i) {
        rows.push_back({integer(i + 1), integer(1 + i % 500), integer(1 + i % 4),
            number(JetValue::Double, i % 4 == 3 ? -1.0 : 100.0 + i % 997 * 0.5),
            number(JetValue::DateTime, 36526.375 + i / 40.0),
            text(i % 2 ? QStringLiteral("李强") : QStringLiteral("张红"))});
    }
    t[QStringLiteral("tblAccount")] = std::make_unique<MadeUpTable>(
        QStringList {"ID", "MemberID", "SubjectID", "isCount", "isDate", "收款人"}, std::move(rows));
    return t;
}

template <typename F> qint64 medianMs(int runs, F work)
{
    std::vector<qint64> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return -1;
        times.push_back(timer.elapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString old = args.value(1, QStringLiteral(LEGACY_FIXTURE));
    const int charges = args.value(2, QStringLiteral("30000")).toInt();
    QTemporaryDir dir;
    int run = 0;

    // 1. The whole import of the file, three passwords hashed at full strength included.
    const qint64 whole = medianMs(5, [&] {
        LegacyImport::Options o;
        o.oldPath = old;
        o.newPath = dir.filePath(QStringLiteral("whole-%1.mdb").arg(++run));
        const LegacyImport::Result r = LegacyImport::run(o);
        if (r.outcome != LegacyImport::Outcome::Imported)
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return r.outcome == LegacyImport::Outcome::Imported;
    });
    const qint64 hashing
        = medianMs(5, [] { return !PasswordHash::hash(QStringLiteral("clerk888")).isEmpty(); });
    std::printf("whole import of %s: %lld ms (of which one password hash: %lld ms)\n", qPrintable(old),
        static_cast<long long>(whole), static_cast<long long>(hashing));

    // 2. The reader alone.
    qint64 rowsRead = 0;
    const qint64 reading = medianMs(3, [&] {
        JetFile file;
        QString error;
        if (!file.open(old, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        rowsRead = 0;
        QVector<JetValue> row;
        while (rowsRead < charges) {
            std::unique_ptr<JetFile::Table> table = file.table(QStringLiteral("tblAccount"), &error);
            if (!table)
                return false;
            while (rowsRead < charges && table->next(&row))
                ++rowsRead;
        }
        return true;
    });
    std::printf("reading %lld charges from the old file: %lld ms\n", static_cast<long long>(rowsRead),
        static_cast<long long>(reading));

    // 3. The importer alone.
    const qint64 writing = medianMs(3, [&] {
        LegacyImport::Options o;
        o.oldPath = QStringLiteral("made up");
        o.newPath = dir.filePath(QStringLiteral("made-up-%1.mdb").arg(++run));
        o.progress = [](qint64, qint64) { return true; };
        const LegacyImport::Result r = LegacyImport::runFromTables(o, madeUpEstate(charges));
        if (r.outcome != LegacyImport::Outcome::Imported)
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return r.outcome == LegacyImport::Outcome::Imported;
    });
    std::printf("converting and writing %d charges: %lld ms\n", charges, static_cast<long long>(writing));
    std::printf("estimate for an old file with %d charges: %lld ms\n", charges,
        static_cast<long long>(whole + reading + writing));
    return 0;
}
