/*
 * Shows one collector's receipts for a chosen day and lets that day be printed, saved as PDF or
 * closed. Loading, reactivating, changing the date or pressing 刷新 all go through dayChosen, which
 * refills the collector list for the day and then calls showDay; a change of collector calls
 * showDay alone. showDay reads a DayClosing::Summary, fills the receipt, method and item grids,
 * the other-money and range lists and the labels, and keeps that summary in m_summary. printDay,
 * saveDay and closeDay all work from the stored summary, so they act on what is on screen rather
 * than reading again, and each only shows a message when no summary is held.
 */
#include "frmDayClosing.h"

#include "DayClosingDocument.h"
#include "MoneyGrid.h"
#include "Payments.h"
#include "Printing.h"

#include <BusyCursor.h>
#include <ErrorReport.h>
#include <LayoutRules.h>
#include <LoginState.h>
#include <Numbers.h>
#include <RecordsetModel.h>
#include <Seams.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Foreground for range entries ending in 缺号, so a missing receipt number stands out from the other
// entries in the list.
const QColor kMissingNumber(200, 30, 30);

// Builds the date without zero padding, so month 3 and day 5 come out as 3月5日 rather than 03月05日.
QString dayText(const QDate& day)
{
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

// A blank or whitespace-only name is shown as a placeholder. The combo's item data still holds the
// raw name, so lookups and reads use that value and not this text.
QString collectorText(const QString& collector)
{
    return collector.trimmed().isEmpty() ? QStringLiteral("(未填收款人)") : collector;
}

// Column headers of the receipt grid, in the same order as the eleven values showDay puts in each
// row; the two lists must change together.
QStringList receiptFields()
{
    return {QStringLiteral("收据号"), QStringLiteral("楼号"), QStringLiteral("房间号"), QStringLiteral("编号"),
        QStringLiteral("名字"), QStringLiteral("金额"), QStringLiteral("其中预存"), QStringLiteral("付款方式"),
        QStringLiteral("状态"), QStringLiteral("作废原因"), QStringLiteral("作废人")};
}

// Headers for the two-column sum grids whose rows come from sumRows.
const QStringList kMethodFields {QStringLiteral("付款方式"), QStringLiteral("金额")};
const QStringList kItemFields {QStringLiteral("收费项目"), QStringLiteral("金额")};

// Turns a name-to-amount map into grid rows in key order, because QMap iterates sorted by key,
// with each amount formatted by MoneyGrid::money; an empty map gives no rows.
QVector<QVariantList> sumRows(const QMap<QString, qint64>& sums)
{
    QVector<QVariantList> rows;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        rows << QVariantList {it.key(), MoneyGrid::money(it.value())};
    return rows;
}

} // namespace

frmDayClosing::frmDayClosing(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmDayClosing"));
    setWindowTitle(QStringLiteral("日结"));
    buildControls();
    // A new date and 刷新 both rebuild the collector list, while a new collector only reads the day
    // again, since the list of that day's collectors is still right.
    connect(m_day, &QDateEdit::dateChanged, this, &frmDayClosing::dayChosen);
    connect(m_collector, &QComboBox::currentIndexChanged, this, &frmDayClosing::showDay);
    connect(m_query, &QPushButton::clicked, this, &frmDayClosing::dayChosen);
    connect(m_print, &QPushButton::clicked, this, &frmDayClosing::printDay);
    connect(m_pdf, &QPushButton::clicked, this, &frmDayClosing::saveDay);
    connect(m_close, &QPushButton::clicked, this, &frmDayClosing::closeDay);
}

frmDayClosing::~frmDayClosing() = default;

void frmDayClosing::buildControls()
{
    m_day = new QDateEdit(this);
    m_day->setObjectName(QStringLiteral("DTPicker1"));
    m_day->setCalendarPopup(true);
    m_day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The form opens on today's date as given by Seams::clock(), the same clock closeDay checks
    // against.
    m_day->setDate(Seams::clock().now().date());
    m_collector = new QComboBox(this);
    m_collector->setObjectName(QStringLiteral("comCollector"));
    m_collector->setMinimumContentsLength(10);
    m_collector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_query = new QPushButton(QStringLiteral("刷新"), this);
    m_query->setObjectName(QStringLiteral("IsBQuery"));
    m_print = new QPushButton(QStringLiteral("打印"), this);
    m_print->setObjectName(QStringLiteral("IsBPrint"));
    m_pdf = new QPushButton(QStringLiteral("保存PDF"), this);
    m_pdf->setObjectName(QStringLiteral("IsBPdf"));
    m_close = new QPushButton(QStringLiteral("日结"), this);
    m_close->setObjectName(QStringLiteral("IsBClose"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lblState"));
    QFont bold = m_state->font();
    bold.setBold(true);
    m_state->setFont(bold);
    m_receipts = MoneyGrid::make("dgReceipts", QStringLiteral("当日收据"), this);
    m_receiptModel = new RecordsetModel(this);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    m_methods = MoneyGrid::make("dgMethods", QStringLiteral("按付款方式"), this);
    m_methodModel = new RecordsetModel(this);
    m_items = MoneyGrid::make("dgItems", QStringLiteral("按收费项目"), this);
    m_itemModel = new RecordsetModel(this);
    m_otherMoney = new QListWidget(this);
    m_otherMoney->setObjectName(QStringLiteral("lstOtherMoney"));
    m_otherMoney->setAccessibleName(QStringLiteral("当日其他款项"));
    m_rangeText = new QLabel(this);
    m_rangeText->setObjectName(QStringLiteral("lblRange"));
    m_rangeText->setWordWrap(true);
    m_range = new QListWidget(this);
    m_range->setObjectName(QStringLiteral("lstRange"));
    m_range->setAccessibleName(QStringLiteral("号段内其他号码"));

    auto* row = new QHBoxLayout;
    row->addWidget(LayoutRules::caption(this, QStringLiteral("日期"), "lblDay", m_day));
    row->addWidget(m_day);
    row->addWidget(LayoutRules::caption(this, QStringLiteral("收款人"), "lblCollector", m_collector));
    row->addWidget(m_collector);
    row->addWidget(m_query);
    row->addStretch(1);
    row->addWidget(m_print);
    row->addWidget(m_pdf);
    row->addWidget(m_close);

    // Puts a widget in a titled group box. The optional second widget goes above it without
    // stretch, which is how the range label sits over the range list.
    const auto group = [this](const QString& title, const char* name, QWidget* inside, QWidget* below = nullptr) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QLatin1String(name));
        auto* layout = new QVBoxLayout(box);
        if (below)
            layout->addWidget(below);
        layout->addWidget(inside, 1);
        return box;
    };
    auto* sums = new QHBoxLayout;
    sums->addWidget(group(QStringLiteral("按付款方式"), "fraMethods", m_methods), 1);
    sums->addWidget(group(QStringLiteral("按收费项目"), "fraItems", m_items), 1);
    sums->addWidget(group(QStringLiteral("当日其他款项"), "fraOtherMoney", m_otherMoney), 1);
    sums->addWidget(group(QStringLiteral("收据号段"), "fraRange", m_range, m_rangeText), 1);

    // The receipts take three parts of the height and the row of four sum boxes two.
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(row);
    outer->addWidget(m_state);
    outer->addWidget(m_receipts, 3);
    outer->addWidget(m_total);
    outer->addLayout(sums, 2);
}

bool frmDayClosing::Form_Load()
{
    dayChosen();
    return true;
}

void frmDayClosing::Form_Activate()
{
    dayChosen();
}

void frmDayClosing::dayChosen()
{
    // Remembers the selected collector's raw name before the list is cleared, so the same person
    // is chosen again on the new day if they took money then.
    const QString before = m_collector->currentData().toString();
    ErrorReport::guard(this, QStringLiteral("读取收款人"), [&] {
        const QStringList names = DayClosing::collectorsOn(modFunction::Db(), m_day->date());
        // Signals are blocked while the list is rebuilt so that clear and addItem don't each
        // trigger showDay; showDay runs once, after the guard.
        QSignalBlocker quiet(m_collector);
        m_collector->clear();
        for (const QString& name : names)
            m_collector->addItem(collectorText(name), name);
        // The same collector as before, else whoever is working here, else the first of the day.
        int index = m_collector->findData(before);
        if (index < 0)
            index = m_collector->findData(LoginState::CurrentUserName);
        // When neither name is found the first entry is taken; with no names at all the index
        // stays -1, which showDay shows as a day without receipts.
        m_collector->setCurrentIndex(index < 0 && !names.isEmpty() ? 0 : index);
    });
    // Runs even when reading the collectors failed, so the views always follow whatever the combo
    // now holds.
    showDay();
}

// Empties every view but keeps the column headers, drops the held summary and disables printing,
// PDF and closing, so none of them can act on a day no longer shown.
void frmDayClosing::clearDay(const QString& state)
{
    m_summary.reset();
    MoneyGrid::show(m_receipts, m_receiptModel, Recordset::fromRows(receiptFields(), {}));
    MoneyGrid::show(m_methods, m_methodModel, Recordset::fromRows(kMethodFields, {}));
    MoneyGrid::show(m_items, m_itemModel, Recordset::fromRows(kItemFields, {}));
    m_otherMoney->clear();
    m_range->clear();
    m_rangeText->clear();
    m_total->clear();
    m_state->setText(state);
    for (QPushButton* button : {m_print, m_pdf, m_close})
        button->setEnabled(false);
}

void frmDayClosing::showDay()
{
    // An index of -1 is what dayChosen leaves when nobody wrote a receipt on that day.
    if (m_collector->currentIndex() < 0) {
        clearDay(QStringLiteral("%1没有收据。").arg(dayText(m_day->date())));
        return;
    }
    // Reads into a local first, so a failed read never replaces m_summary with partial data. When
    // the guard returns false the views are cleared with an empty state text.
    std::optional<DayClosing::Summary> read;
    const bool done = ErrorReport::guard(this, QStringLiteral("读取日结"), [&] {
        BusyCursor busy;
        read = DayClosing::summary(modFunction::Db(), m_day->date(), m_collector->currentData().toString());
    });
    if (!done) {
        clearDay(QString());
        return;
    }
    m_summary = std::move(read);
    const DayClosing::Summary& s = *m_summary;

    QVector<QVariantList> rows;
    for (const Payments::Receipt& r : s.receipts) {
        rows << QVariantList {r.number, r.building, r.room, r.ownerNo, r.ownerName, MoneyGrid::money(r.amount),
            MoneyGrid::money(r.prepaid), r.method, r.voided ? QStringLiteral("已作废") : QString(), r.voidReason,
            r.voidedBy};
    }
    MoneyGrid::show(m_receipts, m_receiptModel, Recordset::fromRows(receiptFields(), rows));
    MoneyGrid::show(m_methods, m_methodModel, Recordset::fromRows(kMethodFields, sumRows(s.byMethod)));
    MoneyGrid::show(m_items, m_itemModel, Recordset::fromRows(kItemFields, sumRows(s.byItem)));
    m_total->setText(QStringLiteral("收据 %1 张,其中作废 %2 张;实收合计 ¥%3,其中转入预存款 ¥%4")
                         .arg(s.receipts.size())
                         .arg(s.voided)
                         .arg(Numbers::money(s.total), Numbers::money(s.prepaid)));

    m_otherMoney->clear();
    m_otherMoney->addItems(s.otherMoney);
    // An empty list shows 无 rather than a blank box.
    if (s.otherMoney.isEmpty())
        m_otherMoney->addItem(QStringLiteral("无"));

    m_range->clear();
    for (const QString& other : s.others) {
        auto* item = new QListWidgetItem(other, m_range);
        // Only entries ending in 缺号 are coloured; the others keep the default colour.
        if (other.endsWith(QStringLiteral("缺号")))
            item->setForeground(kMissingNumber);
    }
    QString range = QStringLiteral("%1 至 %2").arg(s.firstNo, s.lastNo);
    // A gap makes the text bold red with a warning. Otherwise the text says whether the range was
    // continuous or every other number is accounted for, and the style sheet is reset so an
    // earlier red warning doesn't carry over to this day.
    if (s.unexplainedGap) {
        range += QStringLiteral(",号段内有缺号,请查明");
        m_rangeText->setStyleSheet(QStringLiteral("color: #c81e1e; font-weight: bold;"));
    } else {
        range += s.others.isEmpty() ? QStringLiteral(",号码连续") : QStringLiteral(",其余号码都有下落");
        m_rangeText->setStyleSheet(QString());
    }
    m_rangeText->setText(range);

    m_state->setText(s.closed ? QStringLiteral("已日结(%1, %2)")
                                    .arg(s.closedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), s.closedBy)
                              : QStringLiteral("未日结"));
    m_print->setEnabled(true);
    m_pdf->setEnabled(true);
    // Printing and PDF stay possible for a closed day; only closing it again is disabled.
    m_close->setEnabled(!s.closed);
}

void frmDayClosing::printDay()
{
    // Checked here as well as by the disabled button, since the slot can be reached without it.
    if (!m_summary) {
        modFunction::ShowMessage(QStringLiteral("请先选择日期和收款人!"), 64, this);
        return;
    }
    ErrorReport::guard(this, QStringLiteral("打印日结单"), [this] {
        // The document is built from the summary on screen, not read again, together with the
        // estate name and today's date from the clock seam.
        const DayClosingDocument document(
            *m_summary, Payments::estateName(modFunction::Db()), Seams::clock().now().date());
        Printing::output().preview(this, document);
    });
}

void frmDayClosing::saveDay()
{
    if (!m_summary) {
        modFunction::ShowMessage(QStringLiteral("请先选择日期和收款人!"), 64, this);
        return;
    }
    ErrorReport::guard(this, QStringLiteral("保存日结单"), [this] {
        const DayClosingDocument document(
            *m_summary, Payments::estateName(modFunction::Db()), Seams::clock().now().date());
        Printing::savePdf(this, document);
    });
}

void frmDayClosing::closeDay()
{
    if (!m_summary) {
        modFunction::ShowMessage(QStringLiteral("请先选择日期和收款人!"), 64, this);
        return;
    }
    // A copy, so the values used below stay fixed while showDay replaces m_summary.
    const DayClosing::Summary s = *m_summary;
    const QString who = QStringLiteral("%1 %2").arg(dayText(s.day), collectorText(s.collector));
    // One clock reading serves both the future-day check and the closing time passed to
    // DayClosing::close.
    const QDateTime now = Seams::clock().now();
    // A day still to come cannot be closed; today itself can.
    if (s.day > now.date()) {
        modFunction::ShowMessage(QStringLiteral("%1还没有到,不能日结。").arg(dayText(s.day)), 64, this);
        return;
    }
    // Checked here even though the button is disabled for a closed day. A closing made elsewhere
    // after the read is caught by close's own result further down.
    if (s.closed) {
        modFunction::ShowMessage(QStringLiteral("%1 的收款已经日结。").arg(who), 64, this);
        return;
    }
    // A gap changes the question into a warning but does not refuse: the user may still close the
    // day.
    const QString question = s.unexplainedGap
        ? QStringLiteral("%1 的收据号段 %2 至 %3 中有缺号,日结前应当查明。仍然日结吗?").arg(who, s.firstNo, s.lastNo)
        : QStringLiteral("确定日结 %1 的收款吗?收据 %2 张(作废 %3 张),实收合计 ¥%4。")
              .arg(who)
              .arg(s.receipts.size())
              .arg(s.voided)
              .arg(Numbers::money(s.total));
    // Only a return of 6 goes on to the closing.
    if (modFunction::ShowMessage(question, 36, this) != 6)
        return;
    bool closed = false;
    // When the guard fails, the view is not refreshed and no result message is shown.
    if (!ErrorReport::guard(this, QStringLiteral("日结"),
            [&] { closed = DayClosing::close(modFunction::Db(), s.day, s.collector, now); }))
        return;
    // Reads the day again so the state label shows the closing and 日结 becomes disabled.
    showDay();
    // A false result from DayClosing::close is reported as a closing already made by another
    // workstation.
    modFunction::ShowMessage(closed ? QStringLiteral("%1 的收款已日结。").arg(who)
                                    : QStringLiteral("%1 的收款已经由其他工作站日结。").arg(who),
        64, this);
}

#include "moc_frmDayClosing.cpp"
