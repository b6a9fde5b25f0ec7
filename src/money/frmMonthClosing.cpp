/*
 * Builds the month-closing window and drives it. load reads the closing history and the list of
 * months from the database, keeps the latest entry of each month to show whether it is closed, and
 * fills two grids: the months and the full history. The close and reopen buttons each get the
 * chosen month through chosenMonth, which maps the selected row back through m_listed, read the
 * month's state from the database again, act through MonthClosing, then call load so both grids
 * and the selection show the result. Form_Load refuses every login level but 1 before anything is
 * read.
 */
#include "frmMonthClosing.h"

#include "MoneyCheck.h"
#include "MoneyGrid.h"
#include "MoneyWork.h"

#include <BusyCursor.h>
#include <ErrorReport.h>
#include <LoginState.h>
#include <MenuCommands.h>
#include <RecordsetModel.h>
#include <Seams.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QHBoxLayout>
#include <algorithm>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// At most this many of the check's findings in the question; the rest are counted.
constexpr int kFindingsShown = 10;

// Month text for messages, with the month number unpadded: 2024-03-01 gives 2024年3月.
QString monthName(const QDate& month)
{
    return QStringLiteral("%1年%2月").arg(month.year()).arg(month.month());
}

// Turns a "yyyy-MM" key into the first day of that month by appending the day. A key of any other
// shape gives an invalid QDate.
QDate monthOf(const QString& key)
{
    return QDate::fromString(key + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
}

// Minute-precision time used for entries in both grids.
QString closedAtText(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// Nothing is read from the database here; the lists are first filled when Form_Load calls load.
frmMonthClosing::frmMonthClosing(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmMonthClosing"));
    setWindowTitle(QStringLiteral("月结"));
    buildControls();
    connect(m_close, &QPushButton::clicked, this, &frmMonthClosing::closeMonth);
    connect(m_reopen, &QPushButton::clicked, this, &frmMonthClosing::reopenMonth);
    connect(m_query, &QPushButton::clicked, this, &frmMonthClosing::load);
}

frmMonthClosing::~frmMonthClosing() = default;

// Creates the two grids with their models, the three buttons and the note, then lays them out:
// buttons on top, the note under them, and the month list beside the history at a width ratio of 2
// to 3.
void frmMonthClosing::buildControls()
{
    m_months = MoneyGrid::make("dgMonths", QStringLiteral("月份"), this);
    m_monthModel = new RecordsetModel(this);
    m_history = MoneyGrid::make("dgHistory", QStringLiteral("月结和重新开账记录"), this);
    m_historyModel = new RecordsetModel(this);
    m_close = new QPushButton(QStringLiteral("月结"), this);
    m_close->setObjectName(QStringLiteral("IsBClose"));
    m_reopen = new QPushButton(QStringLiteral("重新开账"), this);
    m_reopen->setObjectName(QStringLiteral("IsBReopen"));
    m_query = new QPushButton(QStringLiteral("刷新"), this);
    m_query->setObjectName(QStringLiteral("IsBQuery"));
    m_note = new QLabel(QStringLiteral("月结后,这个月的收费、收款、预存抵扣、作废、价格和换表标记都不能再新增、修改或删除;"
                                       "月结之前先核对账目。重新开账必须填写原因。"),
        this);
    m_note->setObjectName(QStringLiteral("lblNote"));
    m_note->setWordWrap(true);
    auto* monthsTitle = new QLabel(QStringLiteral("月份(选中一个月后月结或重新开账)"), this);
    monthsTitle->setObjectName(QStringLiteral("lblMonths"));
    monthsTitle->setBuddy(m_months);
    auto* historyTitle = new QLabel(QStringLiteral("月结和重新开账记录"), this);
    historyTitle->setObjectName(QStringLiteral("lblHistory"));
    historyTitle->setBuddy(m_history);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_close);
    buttons->addWidget(m_reopen);
    buttons->addWidget(m_query);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(monthsTitle);
    left->addWidget(m_months, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(historyTitle);
    right->addWidget(m_history, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 2);
    lists->addLayout(right, 3);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(buttons);
    outer->addWidget(m_note);
    outer->addLayout(lists, 1);
}

// Returns false after the refusal message, with nothing loaded, for any level but 1. Otherwise it
// returns what load returns, which is false when the read failed.
bool frmMonthClosing::Form_Load()
{
    // Closing and reopening are a super administrator's, whichever way the window was opened.
    if (LoginState::currentLevel() != 1) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return false;
    }
    return load();
}

bool frmMonthClosing::load()
{
    // Read before the grids are rebuilt, so the same month can be chosen again once the new rows
    // are in place.
    const QDate before = chosenMonth();
    return ErrorReport::guard(this, QStringLiteral("读取月结"), [&] {
        BusyCursor busy;
        clsCurrentDb& db = modFunction::Db();
        const QVector<MonthClosing::Entry> history = MonthClosing::history(db);
        // The latest entry of each month says whether it is closed now.
        QHash<QString, MonthClosing::Entry> latest;
        // Only the first entry seen for a month is kept, so this takes history to list entries
        // newest first. A month with no entry at all has never been closed.
        for (const MonthClosing::Entry& e : history) {
            if (!latest.contains(e.month))
                latest.insert(e.month, e);
        }
        QStringList months = MonthClosing::months(db);
        // The list shows the months in the reverse of the order MonthClosing::months returns them.
        // m_listed keeps this same reversed order, so grid rows map back to keys.
        std::reverse(months.begin(), months.end());
        const QDate today = Seams::clock().now().date();
        QVector<QVariantList> rows;
        for (const QString& key : months) {
            const auto found = latest.constFind(key);
            // A month counts as not closed when it has no entry, or when its latest entry is a
            // reopening.
            const bool closed = found != latest.constEnd() && found->closed;
            QString note;
            const QDate month = monthOf(key);
            // The not-yet-over note wins even over a reopening. With today 2024-03-15, March plus
            // one month is 2024-04-01, which is later than today, so March is marked. For
            // February, 2024-03-01 is not later than today, so it gets no such note.
            if (month.isValid() && month.addMonths(1) > today)
                note = QStringLiteral("本月还没有过完");
            else if (!closed && found != latest.constEnd())
                note = QStringLiteral("已重新开账");
            // The time and operator columns are filled only for closed months. For a reopened
            // month they stay blank, and its note says so.
            rows << QVariantList {key, closed ? QStringLiteral("已月结") : QStringLiteral("未月结"),
                closed ? closedAtText(found->at) : QString(), closed ? found->by : QString(), note};
        }
        // Assigned before the grid is shown, so chosenMonth and chooseMonth index the same order
        // as the new rows.
        m_listed = months;
        MoneyGrid::show(m_months, m_monthModel,
            Recordset::fromRows({QStringLiteral("月份"), QStringLiteral("状态"), QStringLiteral("月结时间"),
                                    QStringLiteral("经办人"), QStringLiteral("说明")},
                rows));
        // Every entry is listed in history order, including the ones a later entry superseded.
        QVector<QVariantList> done;
        for (const MonthClosing::Entry& e : history) {
            done << QVariantList {e.month, e.closed ? QStringLiteral("月结") : QStringLiteral("重新开账"),
                closedAtText(e.at), e.by, e.reason};
        }
        MoneyGrid::show(m_history, m_historyModel,
            Recordset::fromRows({QStringLiteral("月份"), QStringLiteral("操作"), QStringLiteral("时间"),
                                    QStringLiteral("经办人"), QStringLiteral("原因")},
                done));
        // Lets the reason column take whatever width is left.
        m_history->horizontalHeader()->setStretchLastSection(true);
        // before is invalid on the first load, and chooseMonth fails when the month chosen earlier
        // is no longer listed. In both cases the fallback below runs.
        if (!before.isValid() || !chooseMonth(before.toString(QStringLiteral("yyyy-MM")))) {
            // The latest month that is over is the one a manager usually closes next.
            for (const QString& key : months) {
                // Picks the first month in list order whose next month has begun. With today
                // 2024-03-15, 2024-03 is skipped and 2024-02 is chosen if listed. If no month has
                // ended, nothing is chosen.
                if (monthOf(key).addMonths(1) <= today) {
                    chooseMonth(key);
                    break;
                }
            }
        }
    });
}

// Only the first selected row counts. A row at or past the end of m_listed gives an invalid date,
// just as no selection does.
QDate frmMonthClosing::chosenMonth() const
{
    const QModelIndexList rows
        = m_months->selectionModel() ? m_months->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty() || rows.first().row() >= m_listed.size())
        return {};
    return monthOf(m_listed.at(rows.first().row()));
}

// m_listed's order matches the grid rows, so the key's index is its row. An unlisted key leaves
// the selection as it was.
bool frmMonthClosing::chooseMonth(const QString& month)
{
    const int row = int(m_listed.indexOf(month));
    if (row < 0)
        return false;
    m_months->selectRow(row);
    m_months->scrollTo(m_monthModel->index(row, 0));
    return true;
}

// Goes through these steps in order, stopping at the first that fails: a month is chosen, the
// month is over, the database says it is still open, the money check runs, and the manager
// confirms. Only then is the month closed and the lists reloaded.
void frmMonthClosing::closeMonth()
{
    const QDate month = chosenMonth();
    if (!month.isValid()) {
        modFunction::ShowMessage(QStringLiteral("请先在列表中选择要月结的月份!"), 64, this);
        return;
    }
    const QDateTime now = Seams::clock().now();
    // The same rule as the list's note: the first day of the following month must be today or
    // earlier.
    if (month.addMonths(1) > now.date()) {
        modFunction::ShowMessage(MonthClosing::message(MonthClosing::Outcome::NotEnded, month), 64, this);
        return;
    }
    bool closed = false;
    // When the read fails, guard has already reported it and nothing more is done.
    if (!ErrorReport::guard(this, QStringLiteral("月结"),
            [&] { closed = MonthClosing::isClosed(modFunction::Db().connection(), month); }))
        return;
    if (closed) {
        modFunction::ShowMessage(MonthClosing::message(MonthClosing::Outcome::AlreadyClosed, month), 64, this);
        return;
    }

    // The money record is checked first; what the check finds is the manager's to weigh.
    std::optional<MoneyCheck::Report> checked;
    // The closing stops here whenever run returns false.
    if (!MoneyWork::run(this, QStringLiteral("核对账目"), QStringLiteral("正在核对账目..."),
            [&](const MoneyWork::Progress& progress) {
                checked = MoneyCheck::run(modFunction::Db(), progress);
                return checked.has_value();
            }))
        return;
    const MoneyCheck::Report& report = *checked;
    const QString effect = QStringLiteral("月结后,%1的收费、收款、预存抵扣、作废、价格和换表标记都不能再修改。")
                               .arg(monthName(month));
    QString question;
    if (report.passed()) {
        question = QStringLiteral("账目核对无误。确定月结%1吗?").arg(monthName(month)) + effect;
    } else {
        // Lists at most kFindingsShown findings and counts the rest. With 13 findings, 10 are
        // listed and a final line says 3 more.
        QStringList shown = report.failures.mid(0, kFindingsShown);
        if (report.failures.size() > kFindingsShown)
            shown << QStringLiteral("……另有 %1 个问题").arg(report.failures.size() - kFindingsShown);
        // Unlike the question for a clean check, this one carries no effect sentence.
        question = QStringLiteral("月结前核对账目,发现 %1 个问题:\n%2\n\n仍然月结%3吗?")
                       .arg(report.failures.size())
                       .arg(shown.join(QLatin1Char('\n')), monthName(month));
    }
    // Any reply but 6 leaves the month open.
    if (modFunction::ShowMessage(question, 36, this) != 6)
        return;
    MonthClosing::Outcome outcome = MonthClosing::Outcome::Done;
    if (!ErrorReport::guard(this, QStringLiteral("月结"),
            [&] { outcome = MonthClosing::close(modFunction::Db(), month, now); }))
        return;
    // The grids are reloaded before the message, so they already show the new state. An outcome
    // other than Done is reported in MonthClosing's own words.
    load();
    modFunction::ShowMessage(outcome == MonthClosing::Outcome::Done ? monthName(month) + QStringLiteral("已月结。")
                                                                    : MonthClosing::message(outcome, month),
        64, this);
}

// Needs a chosen month that the database says is closed now, and a reason that is not empty once
// trimmed. Otherwise it stops with the matching message and nothing is written.
void frmMonthClosing::reopenMonth()
{
    const QDate month = chosenMonth();
    if (!month.isValid()) {
        modFunction::ShowMessage(QStringLiteral("请先在列表中选择要重新开账的月份!"), 64, this);
        return;
    }
    bool closed = false;
    if (!ErrorReport::guard(this, QStringLiteral("重新开账"),
            [&] { closed = MonthClosing::isClosed(modFunction::Db().connection(), month); }))
        return;
    if (!closed) {
        modFunction::ShowMessage(MonthClosing::message(MonthClosing::Outcome::NotClosed, month), 64, this);
        return;
    }
    const QString reason
        = Seams::dialogs()
              .input(this, QStringLiteral("请输入重新开账 %1 的原因:").arg(monthName(month)), modFunction::AppTitle(),
                  QString())
              .trimmed();
    if (reason.isEmpty()) {
        modFunction::ShowMessage(MonthClosing::message(MonthClosing::Outcome::NoReason, month), 64, this);
        return;
    }
    MonthClosing::Outcome outcome = MonthClosing::Outcome::Done;
    if (!ErrorReport::guard(this, QStringLiteral("重新开账"),
            [&] { outcome = MonthClosing::reopen(modFunction::Db(), month, reason, Seams::clock().now()); }))
        return;
    load();
    modFunction::ShowMessage(outcome == MonthClosing::Outcome::Done
            ? monthName(month) + QStringLiteral("已重新开账。")
            : MonthClosing::message(outcome, month),
        64, this);
}

#include "moc_frmMonthClosing.cpp"
