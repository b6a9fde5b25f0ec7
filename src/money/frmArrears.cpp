/*
 * Lists the households that owe and prints reminders for them. On load, the building and item
 * combos are filled and a "(全部)" entry is put first, and a query runs at once. query reads the
 * filter from the controls and has Arrears::compute work out the list under MoneyWork's progress.
 * It keeps that list in m_list and a Recordset of it in m_rs, and writes the total line. 打印明细
 * exports m_rs, and 催缴通知单 prints from m_list, so both use the last successful query rather than
 * what the filters show now.
 */
#include "frmArrears.h"

#include "MoneyGrid.h"
#include <Numbers.h>
#include "MoneyWork.h"
#include "NoticeDocuments.h"
#include "Payments.h"
#include "Printing.h"

#include <ErrorReport.h>
#include <LayoutRules.h>
#include <RecordsetModel.h>
#include <Seams.h>
#include <SpreadsheetExport.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kEvery = QStringLiteral("(全部)");

QString chosen(const QComboBox* combo)
{
    // Index 0 is the "(全部)" entry and -1 is an empty combo; both give an empty string, which the
    // filter takes as no narrowing.
    return combo->currentIndex() <= 0 ? QString() : combo->currentText();
}

} // namespace

frmArrears::frmArrears(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmArrears"));
    setWindowTitle(QStringLiteral("欠费查询"));
    buildControls();
    connect(m_query, &QPushButton::clicked, this, &frmArrears::query);
    connect(m_print, &QPushButton::clicked, this, &frmArrears::printDetails);
    connect(m_reminders, &QPushButton::clicked, this, &frmArrears::printReminders);
}

frmArrears::~frmArrears() = default;

void frmArrears::buildControls()
{
    m_building = new QComboBox(this);
    m_building->setObjectName(QStringLiteral("comCategory"));
    m_item = new QComboBox(this);
    m_item->setObjectName(QStringLiteral("comSubject"));
    m_months = new QSpinBox(this);
    m_months->setObjectName(QStringLiteral("spnMonths"));
    // The minimum, -1, is shown as 不限 through the special value text and is passed to the filter
    // unchanged. It is also the starting value, so the first query is not limited by months.
    m_months->setRange(-1, 240);
    m_months->setValue(-1);
    m_months->setSpecialValueText(QStringLiteral("不限"));
    m_months->setSuffix(QStringLiteral(" 个月"));
    m_query = new QPushButton(QStringLiteral("查询"), this);
    m_query->setObjectName(QStringLiteral("IsBQuery"));
    m_print = new QPushButton(QStringLiteral("打印明细"), this);
    m_print->setObjectName(QStringLiteral("IsBPrint"));
    m_reminders = new QPushButton(QStringLiteral("打印催缴通知单"), this);
    m_reminders->setObjectName(QStringLiteral("IsBReminder"));
    m_grid = MoneyGrid::make("dg", QStringLiteral("欠费住户"), this);
    m_model = new RecordsetModel(this);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("lblTotal"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(LayoutRules::caption(this, QStringLiteral("楼号"), "lblCategory", m_building));
    filters->addWidget(m_building, 1);
    filters->addWidget(LayoutRules::caption(this, QStringLiteral("收费项目"), "lblSubject", m_item));
    filters->addWidget(m_item, 1);
    // Counted in months with something owed, as the grid's 欠费月数 column counts them.
    filters->addWidget(LayoutRules::caption(this, QStringLiteral("欠费月数超过"), "lblMonths", m_months));
    filters->addWidget(m_months);
    filters->addWidget(m_query);
    filters->addStretch(1);
    filters->addWidget(m_print);
    filters->addWidget(m_reminders);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(filters);
    outer->addWidget(m_grid, 1);
    outer->addWidget(m_total);
}

bool frmArrears::Form_Load()
{
    const bool loaded = ErrorReport::guard(this, QStringLiteral("打开欠费查询"), [this] {
        modFunction::FillCategoryCombo(m_building);
        modFunction::FillSubjectCombo(m_item);
        for (QComboBox* combo : {m_building, m_item}) {
            combo->setEditable(false);
            // "(全部)" is inserted after the fill, at index 0, which is the index chosen() treats as
            // no choice.
            combo->insertItem(0, kEvery);
            combo->setCurrentIndex(0);
        }
    });
    // The first query runs only when the combos were filled, so a failed open does not go on to
    // compute arrears.
    if (loaded)
        query();
    return loaded;
}

void frmArrears::query()
{
    Arrears::Filter filter;
    filter.building = chosen(m_building);
    filter.item = chosen(m_item);
    filter.olderThanMonths = m_months->value();
    // Today is read once, so the late fees that compute works out and the "计算至" date in the total
    // line agree.
    const QDate today = Seams::clock().now().date();
    std::optional<Arrears::List> list;
    const bool done = MoneyWork::run(this, QStringLiteral("欠费查询"), QStringLiteral("正在计算欠费..."),
        [&](const MoneyWork::Progress& progress) {
            list = Arrears::compute(modFunction::Db(), filter, today, progress);
            return list.has_value();
        });
    // When the work fails or is cancelled, the form returns before touching list, and the grid,
    // m_list and the total from the last query stay as they were.
    if (!done)
        return;
    m_list = std::move(*list);
    QVector<QVariantList> rows;
    for (const Arrears::Household& h : m_list.households) {
        // Each row's values must stay in the order of the thirteen column names below. Items and
        // months are joined with "、", and the amounts pass through MoneyGrid::money.
        rows << QVariantList {h.building, h.room, h.number, h.name, h.items().join(QStringLiteral("、")),
            h.months().join(QStringLiteral("、")), MoneyGrid::money(h.owed), MoneyGrid::money(h.balance),
            MoneyGrid::money(h.due()), ChargeLedger::monthKey(h.oldest()), h.monthsOwed(),
            MoneyGrid::money(h.lateFee), h.rule};
    }
    // The late fee to today stands after the columns the list always had, with its rule in one line.
    m_rs = Recordset::fromRows(
        {QStringLiteral("楼号"), QStringLiteral("房间号"), QStringLiteral("编号"), QStringLiteral("名字"),
            QStringLiteral("欠费项目"), QStringLiteral("欠费月份"), QStringLiteral("欠费金额"), QStringLiteral("预存余额"),
            QStringLiteral("应缴金额"), QStringLiteral("最早欠费月份"), QStringLiteral("欠费月数"),
            QStringLiteral("滞纳金"), QStringLiteral("滞纳金规则")},
        rows);
    MoneyGrid::show(m_grid, m_model, m_rs);
    QString total = QStringLiteral("共 %1 户欠费,扣除预存余额后应缴合计 ¥%2")
                        .arg(m_list.households.size())
                        .arg(Numbers::money(m_list.total));
    // The late-fee clause is added only when some late fee is owed. With none, the line ends at
    // the total after balances.
    if (m_list.lateFees > 0)
        total += QStringLiteral(",另有滞纳金 ¥%1(计算至%2)").arg(Numbers::money(m_list.lateFees), today.toString(QStringLiteral("yyyy-MM-dd")));
    m_total->setText(total);
}

void frmArrears::printDetails()
{
    // m_rs is empty until a query has succeeded, so the button does nothing before then.
    if (!m_rs)
        return;
    modFunction::ExportRecordsetToExcel(m_rs, this, QStringLiteral("欠费明细"));
}

void frmArrears::printReminders()
{
    // Tested before any document is built, so an empty list gives the message instead of a blank
    // preview.
    if (m_list.households.isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("列表中没有欠费的住户,没有可打印的催缴通知单。"), 64, this);
        return;
    }
    ErrorReport::guard(this, QStringLiteral("打印催缴通知单"), [this] {
        // Every household in m_list goes into one document, together with the estate name and
        // today's date.
        const ReminderDocument document(
            m_list.households, Payments::estateName(modFunction::Db()), Seams::clock().now().date());
        Printing::output().preview(this, document);
    });
}

#include "moc_frmArrears.cpp"
