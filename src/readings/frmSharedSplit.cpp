/*
 * Previews and records the split of one shared meter for one month. Choosing a meter or a month
 * runs showPreview. It asks SharedMeters for a Preview, writes a summary line, fills one grid row
 * per household and enables the buttons. The Preview is kept in m_shown, and record and undo work
 * on that stored preview and the month date, not on what the grid shows. Both end by calling
 * showPreview again, so the buttons and grid follow the database after every action, including one
 * that failed.
 */
#include "frmSharedSplit.h"

#include <BusyCursor.h>
#include <ChargeAmount.h>
#include <ErrorReport.h>
#include <LayoutRules.h>
#include <Numbers.h>
#include <Seams.h>
#include <Twips.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Formats a fixed-point amount through ChargeAmount::appendFixed into a new string, for meter
// readings, usage and bases.
QString fixedText(qint64 value)
{
    QString out;
    ChargeAmount::appendFixed(out, value);
    return out;
}

} // namespace

frmSharedSplit::frmSharedSplit(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmSharedSplit"));
    setWindowTitle(QStringLiteral("公摊分摊"));
    m_meter = new QComboBox(this);
    m_meter->setObjectName(QStringLiteral("comMeter"));
    m_month = new QDateEdit(this);
    m_month->setObjectName(QStringLiteral("DTPicker1"));
    m_month->setCalendarPopup(true);
    m_month->setDisplayFormat(QStringLiteral("yyyy-MM"));
    // Only the year and month are shown, but the full date is what preview, record and undo
    // receive.
    m_month->setDate(Seams::clock().now().date());
    m_collector = new UsrText(this);
    m_collector->setObjectName(QStringLiteral("UsrText1"));
    m_collector->setText(QString());
    modFunction::SetTag(m_collector, QStringLiteral("1"));

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(Twips::toPixelsX(90, this));
    // Each field takes two grid columns: the caption goes right-aligned in column*2 and the field
    // in column*2+1, which stretches. For example, the collector at column 2 puts its caption in
    // column 4 and its box in column 5.
    const auto add = [&](int column, const QString& caption, const char* labelName, QWidget* field) {
        fields->addWidget(
            LayoutRules::caption(this, caption, labelName, field), 0, column * 2, Qt::AlignRight);
        fields->addWidget(field, 0, column * 2 + 1);
        fields->setColumnStretch(column * 2 + 1, 1);
    };
    add(0, QStringLiteral("公摊表"), "lblMeter", m_meter);
    add(1, QStringLiteral("月份"), "lblMonth", m_month);
    add(2, QStringLiteral("收费人员"), "lblCollector", m_collector);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("dg"));
    m_grid->setAccessibleName(QStringLiteral("各户分摊"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setColumnCount(6);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("楼号"), QStringLiteral("房间号"),
        QStringLiteral("编号"), QStringLiteral("住户"), QStringLiteral("分摊基数"), QStringLiteral("金额")});
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->verticalHeader()->setDefaultSectionSize(Twips::toPixelsY(300, this));

    m_record = new QPushButton(QStringLiteral("分摊记账"), this);
    m_record->setObjectName(QStringLiteral("IsBRecord"));
    m_undo = new QPushButton(QStringLiteral("撤销分摊"), this);
    m_undo->setObjectName(QStringLiteral("IsBUndo"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_record);
    buttons->addWidget(m_undo);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Twips::toPixelsX(120, this), Twips::toPixelsY(120, this),
        Twips::toPixelsX(120, this), Twips::toPixelsY(120, this));
    outer->addLayout(fields);
    outer->addWidget(m_summary);
    outer->addWidget(m_grid, 1);
    outer->addLayout(buttons);

    // A new meter or month recomputes the preview at once.
    connect(m_meter, &QComboBox::currentTextChanged, this, &frmSharedSplit::showPreview);
    connect(m_month, &QDateEdit::dateChanged, this, &frmSharedSplit::showPreview);
    connect(m_record, &QPushButton::clicked, this, &frmSharedSplit::record);
    connect(m_undo, &QPushButton::clicked, this, &frmSharedSplit::undo);
}

bool frmSharedSplit::Form_Load()
{
    const bool loaded = ErrorReport::guard(this, QStringLiteral("打开公摊分摊"), [this] {
        // Blocked so that clearing and refilling the list runs showPreview only once, below,
        // instead of once per meter.
        const QSignalBlocker quiet(m_meter);
        m_meter->clear();
        for (const SharedMeters::Meter& m : SharedMeters::all(clsCurrentDb::shared()))
            m_meter->addItem(m.name);
    });
    if (loaded)
        showPreview();
    return loaded;
}

std::optional<SharedMeters::Meter> frmSharedSplit::chosenMeter()
{
    return SharedMeters::find(clsCurrentDb::shared(), m_meter->currentText());
}

void frmSharedSplit::showPreview()
{
    // Everything is reset first, so each early return leaves an empty grid, both buttons disabled
    // and a default m_shown for record and undo to reject.
    m_grid->setRowCount(0);
    m_record->setEnabled(false);
    m_undo->setEnabled(false);
    m_shown = SharedMeters::Preview();
    if (m_meter->count() == 0) {
        m_summary->setText(QStringLiteral("还没有公摊表,请先在“基本信息—公摊表信息”中登记。"));
        return;
    }
    const bool read = ErrorReport::guard(this, QStringLiteral("计算公摊分摊"), [&] {
        const BusyCursor busy;
        const std::optional<SharedMeters::Meter> meter = chosenMeter();
        // An unknown meter name is reported in the summary, and m_shown stays the default set
        // above.
        if (!meter) {
            m_summary->setText(QStringLiteral("没有“%1”这个公摊表。").arg(m_meter->currentText()));
            return;
        }
        m_shown = SharedMeters::preview(clsCurrentDb::shared(), *meter, m_month->date());
    });
    // Stops on an error the guard reported, or when no meter was resolved, which the default id of
    // 0 shows.
    if (!read || m_shown.meter.id == 0)
        return;
    const SharedMeters::Preview& p = m_shown;
    QString text = p.title() + QStringLiteral(":");
    // Usage is shown only when the month has a reading. A missing previous reading prints as 无.
    if (p.reading) {
        text += QStringLiteral("本月读数 %1,上次读数 %2,用量 %3 %4")
                    .arg(fixedText(*p.reading), p.previous ? fixedText(*p.previous) : QStringLiteral("无"),
                        fixedText(p.used), p.meter.unit);
        // For a meter that subtracts the households' own meters, the subtracted usage and the
        // remainder that is split are added.
        if (p.meter.minusOwn)
            text += QStringLiteral(",减去分户表用量 %1,剩余 %2 %3")
                        .arg(fixedText(p.own), fixedText(p.net), p.meter.unit);
    }
    if (!p.shares.isEmpty()) {
        // The three string arguments fill %1 to %3, and the second arg call fills %4 with the
        // household count.
        text += QStringLiteral(";× %1 元 = %2 元,%3分摊给 %4 户。")
                    .arg(p.price.text(), Numbers::money(p.total), SharedCharges::basisText(p.meter.basis))
                    .arg(p.shares.size());
    } else {
        text += QStringLiteral("。");
    }
    // An existing split takes precedence over a problem message, since then only undoing is
    // possible.
    if (p.split)
        text += QStringLiteral("\n这个月已经分摊记账;要重新分摊请先撤销。");
    else if (!p.ok())
        text += QStringLiteral("\n") + p.problem;
    m_summary->setText(text);
    m_grid->setRowCount(int(p.shares.size()));
    for (int i = 0; i < p.shares.size(); ++i) {
        const SharedMeters::Share& s = p.shares[i];
        // With the Equal basis every household counts as 1, whatever basis value the share holds.
        const QStringList cells {s.building, s.room, s.number, s.name,
            p.meter.basis == SharedCharges::Basis::Equal ? QStringLiteral("1") : fixedText(s.basis),
            Numbers::money(s.amount)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Columns 4 and 5, basis and amount, are numbers and are right-aligned.
            if (c >= 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(i, c, item);
        }
    }
    m_grid->resizeColumnsToContents();
    // Recording needs a preview without problems that is not yet split. Undoing needs a split.
    m_record->setEnabled(p.ok() && !p.split);
    m_undo->setEnabled(p.split != 0);
}

void frmSharedSplit::record()
{
    // The conditions are checked again on the stored preview, and the collector must be filled in
    // before anything is asked.
    if (!m_shown.ok() || m_shown.split || !modFunction::CheckRequiredFields(this, {m_collector}))
        return;
    const QString question = QStringLiteral("把%1的 %2 元分摊给 %3 户,每户记一笔“%4”。是否记账?")
                                 .arg(m_shown.title(), Numbers::money(m_shown.total))
                                 .arg(m_shown.shares.size())
                                 .arg(m_shown.meter.itemName);
    // Any reply other than 6 leaves without recording.
    if (modFunction::ShowMessage(question, 36, this) != 6)
        return;
    SharedMeters::Recorded r;
    const bool done = ErrorReport::guard(this, QStringLiteral("分摊记账"), [&] {
        const BusyCursor busy;
        // Only the meter, month and collector are passed. The result brings its own preview, whose
        // counts and problem the messages below use.
        r = SharedMeters::record(clsCurrentDb::shared(), m_shown.meter, m_month->date(), m_collector->text());
    });
    if (done) {
        switch (r.outcome) {
        case SharedMeters::Outcome::Recorded:
            modFunction::ShowMessage(QStringLiteral("已分摊 %1 户,合计 %2 元。")
                                         .arg(r.preview.shares.size())
                                         .arg(Numbers::money(r.preview.total)),
                64, this);
            break;
        // The split was found already recorded when writing, so nothing was added.
        case SharedMeters::Outcome::AlreadySplit:
            modFunction::ShowMessage(
                QStringLiteral("%1刚被其他工作站分摊记账,没有再次分摊。").arg(m_shown.title()), 64, this);
            break;
        case SharedMeters::Outcome::Refused:
            modFunction::ShowMessage(r.preview.problem, 64, this);
            break;
        }
    }
    // Runs after every outcome, including a reported error, so the display shows what the database
    // now holds.
    showPreview();
}

void frmSharedSplit::undo()
{
    // Undo acts only on a month the stored preview shows as split.
    if (!m_shown.split)
        return;
    const QString question = QStringLiteral("撤销%1的分摊?各户的这笔“%2”将全部删除。")
                                 .arg(m_shown.title(), m_shown.meter.itemName);
    if (modFunction::ShowMessage(question, 36, this) != 6)
        return;
    bool undone = false;
    const bool done = ErrorReport::guard(this, QStringLiteral("撤销分摊"), [&] {
        const BusyCursor busy;
        // False means no split records were left to delete, which gets its own message below.
        undone = SharedMeters::undo(clsCurrentDb::shared(), m_shown.meter, m_month->date());
    });
    if (done)
        modFunction::ShowMessage(undone ? QStringLiteral("已撤销%1的分摊。").arg(m_shown.title())
                                        : QStringLiteral("%1已经没有分摊记录。").arg(m_shown.title()),
            64, this);
    showPreview();
}

#include "moc_frmSharedSplit.cpp"
