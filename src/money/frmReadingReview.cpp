/*
 * Lists every charge whose meter reading is below the previous one and so yields a credit, and
 * lets a super administrator mark one as a new meter's first reading. query() walks the whole
 * charge ledger under a progress dialog, keeps each such charge with its household's names, and
 * stores the sorted result in m_listed. It then builds the grid's rows from m_listed in the same
 * order, so a selected grid row indexes m_listed directly. markChosen() reads that row, asks
 * before marking, and calls query() again so the list reflects the change.
 */
#include "frmReadingReview.h"

#include "ChargeLedger.h"
#include "HouseholdNames.h"
#include "MoneyGrid.h"
#include "MoneyWork.h"

#include <ErrorReport.h>
#include <FeeEntry.h>
#include <LoginState.h>
#include <MenuCommands.h>
#include <Numbers.h>
#include <RecordsetModel.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Turns a stored reading, kept as an integer of ten-thousandths, into the text shown in the grid
// and in the messages.
QString readingText(qint64 tenThousandths)
{
    QString out;
    ChargeAmount::appendFixed(out, tenThousandths);
    return out;
}

// The month is not zero-padded, so a March charge reads as "…年3月".
QString lowerMonth(const QDate& day)
{
    return QStringLiteral("%1年%2月").arg(day.year()).arg(day.month());
}

} // namespace

frmReadingReview::frmReadingReview(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmReadingReview"));
    setWindowTitle(QStringLiteral("读数核对"));
    buildControls();
    connect(m_mark, &QPushButton::clicked, this, &frmReadingReview::markChosen);
    connect(m_query, &QPushButton::clicked, this, &frmReadingReview::query);
}

frmReadingReview::~frmReadingReview() = default;

void frmReadingReview::buildControls()
{
    auto* note = new QLabel(QStringLiteral("下列读数低于上次读数,又没有标为换表,按负数计费并转入住户的预存款。"
                                           "核实是换了新表的,选中后按“标为换表”:这个读数作为新表的第一个读数计费。"),
        this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    m_grid = MoneyGrid::make("dg", QStringLiteral("待核对的读数"), this);
    m_model = new RecordsetModel(this);
    note->setBuddy(m_grid);
    m_mark = new QPushButton(QStringLiteral("标为换表"), this);
    m_mark->setObjectName(QStringLiteral("IsBMark"));
    m_query = new QPushButton(QStringLiteral("刷新"), this);
    m_query->setObjectName(QStringLiteral("IsBQuery"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_mark);
    buttons->addWidget(m_query);
    buttons->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(buttons);
    outer->addWidget(note);
    outer->addWidget(m_grid, 1);
    outer->addWidget(m_count);
}

bool frmReadingReview::Form_Load()
{
    // Marking a meter change moves the household's bills: a super administrator's decision,
    // whichever way the window was opened.
    if (LoginState::currentLevel() != 1) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return false;
    }
    // The list is read as the window opens, after the level check has passed.
    query();
    return true;
}

bool frmReadingReview::query()
{
    QVector<Lower> found;
    // When the work does not finish, query() returns false before m_listed, the grid and the count
    // are touched, so the previous list stays on screen.
    const bool done = MoneyWork::run(this, QStringLiteral("读数核对"), QStringLiteral("正在查找低于上次的读数..."),
        [&](const MoneyWork::Progress& progress) {
            clsCurrentDb& db = modFunction::Db();
            // Names are read once for the whole walk rather than once per charge.
            const QHash<qint64, HouseholdNames::Names> names = HouseholdNames::read(db);
            return ChargeLedger::walk(
                db, ChargeLedger::Scope::all(),
                [&](const ChargeDue& d) {
                    // Only charges that yield a credit and have both this reading and the previous
                    // one are listed.
                    if (d.credit() <= 0 || !d.reading || !d.previousReading)
                        return;
                    // A member missing from names gets default-constructed Names, so its household
                    // columns are blank.
                    const HouseholdNames::Names n = names.value(d.memberId);
                    found << Lower {d.chargeId, n.building, n.room, n.number, n.name, d.item, d.day,
                        readingText(*d.reading), readingText(*d.previousReading), d.credit()};
                },
                progress);
        });
    if (!done)
        return false;
    HouseholdNames::sort(found);
    // m_listed is replaced only after sorting, which keeps the grid rows and m_listed in the same
    // order.
    m_listed = found;
    QVector<QVariantList> rows;
    for (const Lower& l : m_listed) {
        rows << QVariantList {l.building, l.room, l.number, l.name, l.item, ChargeLedger::monthKey(l.day),
            l.reading, l.previous, MoneyGrid::money(l.credit)};
    }
    m_rs = Recordset::fromRows({QStringLiteral("楼号"), QStringLiteral("房间号"), QStringLiteral("编号"),
                                   QStringLiteral("名字"), QStringLiteral("收费项目"), QStringLiteral("月份"),
                                   QStringLiteral("本次读数"), QStringLiteral("上次读数"), QStringLiteral("冲抵金额")},
        rows);
    MoneyGrid::show(m_grid, m_model, m_rs);
    m_count->setText(m_listed.isEmpty() ? QStringLiteral("没有待核对的读数。")
                                        : QStringLiteral("共 %1 个读数待核对").arg(m_listed.size()));
    // With nothing listed, marking is disabled.
    m_mark->setEnabled(!m_listed.isEmpty());
    return true;
}

void frmReadingReview::markChosen()
{
    // A missing selection model is treated like an empty selection.
    const QModelIndexList chosen
        = m_grid->selectionModel() ? m_grid->selectionModel()->selectedRows() : QModelIndexList();
    // The row check guards against a grid row with no matching entry in m_listed.
    if (chosen.isEmpty() || chosen.first().row() >= m_listed.size()) {
        modFunction::ShowMessage(QStringLiteral("请先在列表中选择一个读数!"), 64, this);
        return;
    }
    // The entry is copied because query() below replaces m_listed, and the final message still
    // needs this reading's texts.
    const Lower l = m_listed.at(chosen.first().row());
    // Trimming drops the joining space when the number or the name is empty.
    QString household = QStringList {l.number, l.name}.join(QLatin1Char(' ')).trimmed();
    if (!l.building.isEmpty() || !l.room.isEmpty())
        household += QStringLiteral("(%1 %2)").arg(l.building, l.room);
    const QString question = QStringLiteral("把 %1 %2%3的读数 %4(上次 %5)标为换表吗?标为换表后,这个读数作为新表的"
                                            "第一个读数计费,这一户的账单和欠费随之改变。")
                                 .arg(household, lowerMonth(l.day), l.item, l.reading, l.previous);
    if (modFunction::ShowMessage(question, 36, this) != 6)
        return;
    bool marked = false;
    // If guard reports a failure, the method returns without re-reading the list.
    if (!ErrorReport::guard(this, QStringLiteral("标为换表"), [&] { marked = FeeEntry::markNewMeter(l.charge, true); }))
        return;
    // The list is read again whether or not the mark was made, since a false result means the
    // charge no longer exists.
    query();
    modFunction::ShowMessage(marked ? QStringLiteral("%1 %2%3的读数 %4 已标为换表。")
                                          .arg(household, lowerMonth(l.day), l.item, l.reading)
                                    : QStringLiteral("这条收费记录已经被其他工作站删除了。"),
        64, this);
}

#include "moc_frmReadingReview.cpp"
