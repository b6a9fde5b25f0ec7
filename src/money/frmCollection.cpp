/*
 * Shows collection statistics for the kMonths months ending at the chosen month. query has
 * MonthOverview::compute build the charged and collected amounts per month and item, and lists
 * them by month with a 合计 row each. It then redraws the bar chart from the monthly totals and
 * calls showCash. showCash reads, in a separate guarded step, the cash actually taken by payment
 * method, per month and per day, into two more tabs. 打印明细 exports the table on the tab shown.
 */
#include "frmCollection.h"

#include "MoneyGrid.h"
#include "MoneyWork.h"

#include <ErrorReport.h>
#include <LayoutRules.h>
#include <RecordsetModel.h>
#include <Seams.h>
#include <SpreadsheetExport.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

frmCollection::frmCollection(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmCollection"));
    setWindowTitle(QStringLiteral("收费统计"));
    buildControls();
    connect(m_query, &QPushButton::clicked, this, &frmCollection::query);
    connect(m_print, &QPushButton::clicked, this, &frmCollection::printDetails);
}

frmCollection::~frmCollection() = default;

void frmCollection::buildControls()
{
    m_month = new QDateEdit(this);
    m_month->setObjectName(QStringLiteral("DTPicker1"));
    m_month->setCalendarPopup(true);
    m_month->setDisplayFormat(QStringLiteral("yyyy-MM"));
    // The month starts at today and marks the last month counted.
    m_month->setDate(Seams::clock().now().date());
    QLabel* monthLabel = LayoutRules::caption(this, QStringLiteral("截至月份"), "lblMonth", m_month);
    m_query = new QPushButton(QStringLiteral("统计"), this);
    m_query->setObjectName(QStringLiteral("IsBQuery"));
    m_print = new QPushButton(QStringLiteral("打印明细"), this);
    m_print->setObjectName(QStringLiteral("IsBPrint"));
    m_grid = MoneyGrid::make("dg", QStringLiteral("收费统计"), this);
    m_model = new RecordsetModel(this);
    m_cashMonthGrid = MoneyGrid::make("dgCashMonths", QStringLiteral("按收款月份的实收"), this);
    m_cashMonthModel = new RecordsetModel(this);
    m_cashDayGrid = MoneyGrid::make("dgCashDays", QStringLiteral("按收款日期的实收"), this);
    m_cashDayModel = new RecordsetModel(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(m_grid, QStringLiteral("按收费月份"));
    m_tabs->addTab(m_cashMonthGrid, QStringLiteral("按收款月份(实收现金)"));
    m_tabs->addTab(m_cashDayGrid, QStringLiteral("按收款日期(逐日)"));
    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("chartView"));
    m_chart->setAccessibleName(QStringLiteral("近十二个月应收与实收"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumHeight(240);

    auto* row = new QHBoxLayout;
    row->addWidget(monthLabel);
    row->addWidget(m_month);
    row->addWidget(m_query);
    row->addStretch(1);
    row->addWidget(m_print);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_chart);
    splitter->addWidget(m_tabs);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(row);
    outer->addWidget(splitter, 1);
}

bool frmCollection::Form_Load()
{
    query();
    return true;
}

void frmCollection::query()
{
    const QDate last = m_month->date();
    // The range runs back from the first of the chosen month. With kMonths 12 and a day in May
    // chosen, first is the first of June of the year before, and last is the chosen date itself.
    const QDate first = QDate(last.year(), last.month(), 1).addMonths(-(kMonths - 1));
    std::optional<MonthOverview::Overview> overview;
    // When the work fails or is cancelled, the form returns before touching overview, and the
    // tables and chart from the last run stay.
    if (!MoneyWork::run(this, QStringLiteral("收费统计"), QStringLiteral("正在统计..."),
            [&](const MoneyWork::Progress& progress) {
                overview = MonthOverview::compute(modFunction::Db(), first, last, progress);
                return overview.has_value();
            }))
        return;
    m_overview = std::move(*overview);
    QVector<QVariantList> rows;
    // One row per month and item: the month as yyyy-MM, the item, charged, collected, outstanding,
    // and the rate as its raw value.
    auto add = [&rows](const MonthOverview::Row& r, const QString& item) {
        rows << QVariantList {r.month.toString(QStringLiteral("yyyy-MM")), item, MoneyGrid::money(r.charged),
            MoneyGrid::money(r.collected), MoneyGrid::money(r.outstanding()), r.rate()};
    };
    // For each month in months, the item rows whose month matches come first and then the month's
    // own totals as 合计. A month with no item rows still gets its 合计 row.
    for (const MonthOverview::Row& month : m_overview.months) {
        for (const MonthOverview::Row& r : m_overview.rows) {
            if (r.month == month.month)
                add(r, r.item);
        }
        add(month, QStringLiteral("合计"));
    }
    m_rs = Recordset::fromRows(
        {QStringLiteral("月份"), QStringLiteral("收费项目"), QStringLiteral("应收金额"),
            QStringLiteral("实收金额"), QStringLiteral("未收金额"), QStringLiteral("收缴率")},
        rows);
    MoneyGrid::show(m_grid, m_model, m_rs, {QStringLiteral("收缴率")});
    showChart();
    // The cash tables are read after the overview is shown, so a failed cash read leaves the
    // charge statistics and the chart on screen.
    showCash();
}

void frmCollection::showCash()
{
    const QDate last = m_month->date();
    // The same range as query, worked out again from the date control.
    const QDate first = QDate(last.year(), last.month(), 1).addMonths(-(kMonths - 1));
    const bool read = ErrorReport::guard(this, QStringLiteral("统计实收现金"),
        [&] { m_cash = MonthOverview::cashTaken(modFunction::Db(), first, last); });
    if (!read)
        return;
    // The first column is a placeholder. It is renamed to 收款月份 or 收款日期 before each table is built,
    // and the method columns and 合计 follow it.
    QStringList fields {QString()};
    QStringList money;
    for (const QString& method : m_cash.methods)
        money << method;
    money << QStringLiteral("合计");
    fields << money;
    auto rowOf = [](const QString& when, const MonthOverview::CashRow& r) {
        QVariantList row {when};
        // The amounts are written in byMethod's order, so each row's byMethod must follow the
        // order of m_cash.methods for the values to fall under the right columns.
        for (qint64 cents : r.byMethod)
            row << MoneyGrid::money(cents);
        row << MoneyGrid::money(r.total);
        return row;
    };
    QVector<QVariantList> months;
    for (const MonthOverview::CashRow& r : m_cash.months)
        months << rowOf(r.day.toString(QStringLiteral("yyyy-MM")), r);
    // Both tables end with the same overall total row, since the months and the days cover the
    // same range.
    months << rowOf(QStringLiteral("合计"), m_cash.total);
    fields[0] = QStringLiteral("收款月份");
    m_cashMonths = Recordset::fromRows(fields, months);
    MoneyGrid::show(m_cashMonthGrid, m_cashMonthModel, m_cashMonths);

    QVector<QVariantList> days;
    for (const MonthOverview::CashRow& r : m_cash.days)
        days << rowOf(r.day.toString(QStringLiteral("yyyy-MM-dd")), r);
    days << rowOf(QStringLiteral("合计"), m_cash.total);
    fields[0] = QStringLiteral("收款日期");
    m_cashDays = Recordset::fromRows(fields, days);
    MoneyGrid::show(m_cashDayGrid, m_cashDayModel, m_cashDays);
}

void frmCollection::showChart()
{
    auto* charged = new QBarSet(QStringLiteral("应收"));
    auto* collected = new QBarSet(QStringLiteral("实收"));
    charged->setColor(QColor(110, 150, 200));
    collected->setColor(QColor(90, 170, 100));
    QStringList months;
    double top = 0;
    for (const MonthOverview::Row& m : m_overview.months) {
        months << m.month.toString(QStringLiteral("yyyy-MM"));
        *charged << m.charged / 100.0;
        *collected << m.collected / 100.0;
        top = qMax(top, m.charged / 100.0);
    }
    auto* series = new QBarSeries;
    series->append(charged);
    series->append(collected);
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("近十二个月应收与实收(元)"));
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(months);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    // The top of the axis comes from the charged amounts only, with a tenth added. When nothing
    // was charged it is set to 1, so the axis still has a span.
    axisY->setRange(0, top > 0 ? top * 1.1 : 1);
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    axisY->applyNiceNumbers();
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    chart->legend()->setAlignment(Qt::AlignBottom);
    QChart* old = m_chart->chart();
    m_chart->setChart(chart);
    // QChartView::setChart gives up ownership of the previous chart, so it is deleted here after
    // the new one is in place.
    delete old;
}

void frmCollection::printDetails()
{
    // The list on the tab shown.
    if (m_tabs->currentWidget() == m_cashMonthGrid && m_cashMonths)
        modFunction::ExportRecordsetToExcel(m_cashMonths, this, QStringLiteral("实收现金_按月"));
    else if (m_tabs->currentWidget() == m_cashDayGrid && m_cashDays)
        modFunction::ExportRecordsetToExcel(m_cashDays, this, QStringLiteral("实收现金_按日"));
    else if (m_rs)
        modFunction::ExportRecordsetToExcel(m_rs, this, QStringLiteral("收费统计"));
}

#include "moc_frmCollection.cpp"
