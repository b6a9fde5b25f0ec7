#include "frmRoom1.h"

#include "FeeEntry.h"
#include "LaterMonth.h"

#include <ErrorReport.h>
#include <GridBinding.h>
#include <RecordsetModel.h>
#include <Seams.h>
#include <SpreadsheetExport.h>
#include <SqlText.h>
#include <Twips.h>
#include <TypedCombo.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The column of fields on the left, in twips as the window was designed.
const int kPanelWidth = 3300;

} // namespace

frmRoom1::frmRoom1(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmRoom1"));
    setWindowTitle(QStringLiteral("费用数据录入"));
    buildControls();

    // Building and room: typing and picking from the list do the same.
    connect(m_category, &QComboBox::currentTextChanged, this, &frmRoom1::buildingChanged);
    connect(m_category, &QComboBox::textActivated, this, &frmRoom1::buildingChanged);
    connect(m_room, &QComboBox::currentTextChanged, this, &frmRoom1::roomChanged);
    connect(m_room, &QComboBox::textActivated, this, &frmRoom1::roomChanged);
    // Who lives in the room depends on the day: a tenant who moved out before it is not charged.
    connect(m_date, &QDateEdit::dateChanged, this, &frmRoom1::dateChanged);
    // The count box is open exactly while the box is ticked; what it holds meanwhile stays.
    connect(m_byCount, &QCheckBox::toggled, m_count, &QLineEdit::setEnabled);
    connect(m_entry, &QPushButton::clicked, this, &frmRoom1::recordEntry);
    connect(m_print, &QPushButton::clicked, this, &frmRoom1::printDetails);
}

frmRoom1::~frmRoom1() = default;

QLineEdit* frmRoom1::txtMember() const
{
    return m_member->lineEdit();
}

void frmRoom1::buildControls()
{
    auto* panelWidget = new QWidget;
    panelWidget->setObjectName(QStringLiteral("Frame1"));
    auto* fields = new QVBoxLayout(panelWidget);
    fields->setContentsMargins(Twips::toPixelsX(120, this), Twips::toPixelsY(120, this),
        Twips::toPixelsX(120, this), Twips::toPixelsY(120, this));
    fields->setSpacing(Twips::toPixelsY(45, this));

    auto addField = [&](const QString& caption, const char* labelName, QWidget* field) {
        auto* label = new QLabel(caption, panelWidget);
        label->setObjectName(QLatin1String(labelName));
        label->setBuddy(field);
        fields->addWidget(label);
        fields->addWidget(field);
        fields->addSpacing(Twips::toPixelsY(60, this));
    };

    m_category = TypedCombo::make("comCategory", panelWidget);
    modFunction::SetTag(m_category, QStringLiteral("1"));
    addField(QStringLiteral("楼号"), "lblCategory", m_category);

    m_room = TypedCombo::make("comSubCategory", panelWidget);
    modFunction::SetTag(m_room, QStringLiteral("1"));
    addField(QStringLiteral("房间号"), "lblSubCategory", m_room);

    m_member = TypedCombo::make("txtMember", panelWidget);
    modFunction::SetTag(m_member->lineEdit(), QStringLiteral("1"));
    addField(QStringLiteral("住户名称"), "lblMember", m_member);

    m_date = new QDateEdit(panelWidget);
    m_date->setObjectName(QStringLiteral("DTPicker1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The charge date starts at today, not at a day long past.
    m_date->setDate(Seams::clock().now().date());
    addField(QStringLiteral("收取费用的日期:注意每月只可以收取一次"), "lblDate", m_date);

    m_subject = TypedCombo::make("comSubject", panelWidget);
    addField(QStringLiteral("收取的类型"), "lblSubject", m_subject);

    m_byCount = new QCheckBox(QStringLiteral("按读表或面积计费"), panelWidget);
    m_byCount->setObjectName(QStringLiteral("Check1"));
    m_count = new QLineEdit(panelWidget);
    m_count->setObjectName(QStringLiteral("txtCount"));
    m_count->setEnabled(false);
    addField(QStringLiteral("数量/读数"), "lblCount", m_count);
    fields->insertWidget(fields->indexOf(m_count) - 1, m_byCount);

    m_collector = new UsrText(panelWidget);
    m_collector->setObjectName(QStringLiteral("UsrText1"));
    m_collector->setText(QString());
    modFunction::SetTag(m_collector, QStringLiteral("1"));
    addField(QStringLiteral("收费人员"), "lblCollector", m_collector);

    m_entry = new QPushButton(QStringLiteral("录入"), panelWidget);
    m_entry->setObjectName(QStringLiteral("IsBEntry"));
    m_print = new QPushButton(QStringLiteral("打印明细"), panelWidget);
    m_print->setObjectName(QStringLiteral("IsBPrint"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_entry);
    buttons->addWidget(m_print);
    fields->addLayout(buttons);
    fields->addStretch(1);

    // A window made low scrolls its fields rather than squeezing them.
    m_panel = new QScrollArea(this);
    m_panel->setObjectName(QStringLiteral("scrollFields"));
    m_panel->setWidget(panelWidget);
    m_panel->setWidgetResizable(true);
    m_panel->setFrameShape(QFrame::NoFrame);
    m_panel->setFocusPolicy(Qt::NoFocus);
    m_panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As wide as designed, or as its longest caption when that is wider: a caption on one line is
    // never broken in the middle of a phrase, even with the scroll bar of a low window beside it.
    m_panel->setFixedWidth(qMax(Twips::toPixelsX(kPanelWidth, this),
        panelWidget->sizeHint().width() + m_panel->verticalScrollBar()->sizeHint().width()));

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dg"));
    m_grid->setAccessibleName(QStringLiteral("费用明细"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(Twips::toPixelsY(300, this));
    m_model = new RecordsetModel(this);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, Twips::toPixelsX(120, this), Twips::toPixelsY(120, this));
    outer->setSpacing(Twips::toPixelsX(60, this));
    outer->addWidget(m_panel);
    outer->addWidget(m_grid, 1);

    setTabOrder(m_category, m_room);
    setTabOrder(m_room, m_member);
    setTabOrder(m_member, m_date);
    setTabOrder(m_date, m_subject);
    setTabOrder(m_subject, m_byCount);
    setTabOrder(m_byCount, m_count);
    setTabOrder(m_count, m_collector->txtText1());
    setTabOrder(m_collector->txtText1(), m_entry);
    setTabOrder(m_entry, m_print);
    setTabOrder(m_print, m_grid);
}

bool frmRoom1::Form_Load()
{
    const bool loaded = ErrorReport::guard(this, QStringLiteral("打开费用数据录入"), [this] {
        modFunction::FillCategoryCombo(m_category);
        modFunction::FillSubjectCombo(m_subject);
    });
    if (loaded)
        m_category->setFocus(Qt::OtherFocusReason);
    return loaded;
}

void frmRoom1::buildingChanged()
{
    // Emptying the room box says nothing about a room: the resident's name stays as it is.
    QSignalBlocker quiet(m_room);
    m_room->clear();
    m_room->setEditText(QString());
    ErrorReport::guard(this, QStringLiteral("读取房间列表"), [this] {
        const std::optional<QStringList> rooms = FeeEntry::roomNames(m_category->currentText());
        if (!rooms)
            return;
        m_room->addItems(*rooms);
        // The list is offered; the room text stays empty until the user picks or types one.
        m_room->setCurrentIndex(-1);
        m_room->setEditText(QString());
    });
}

void frmRoom1::roomChanged()
{
    showResidents(true);
}

void frmRoom1::dateChanged()
{
    showResidents(false);
}

// Lists the room's residents of the charge date in the name box. On a new room the name becomes
// the first of them; on a new date the name stays while that resident still lives there.
void frmRoom1::showResidents(bool chooseFirst)
{
    ErrorReport::guard(this, QStringLiteral("读取住户名称"), [&] {
        const std::optional<QList<FeeEntry::Resident>> residents
            = FeeEntry::residentsOn(m_category->currentText(), m_room->currentText(), m_date->date());
        if (!residents)
            return;
        const QString typed = m_member->currentText();
        QStringList names;
        for (const FeeEntry::Resident& r : *residents)
            names << r.name;
        const QSignalBlocker quiet(m_member);
        m_member->clear();
        m_member->addItems(names);
        if (!chooseFirst && names.contains(typed))
            m_member->setCurrentIndex(int(names.indexOf(typed)));
        else
            m_member->setCurrentIndex(names.isEmpty() ? -1 : 0);
        if (names.isEmpty())
            m_member->setEditText(QString());
    });
}

void frmRoom1::recordEntry()
{
    const QString item = m_subject->currentText();
    bool recorded = false;
    ErrorReport::guard(this, QStringLiteral("录入费用"), [&] {
        if (!modFunction::CheckRequiredFields(this, {m_member->lineEdit(), m_collector}))
            return;
        FeeEntry::Form form;
        form.building = m_category->currentText();
        form.room = m_room->currentText();
        form.member = m_member->currentText();
        form.item = item;
        form.byCount = m_byCount->isChecked();
        form.countText = m_count->text();
        form.date = m_date->date();
        form.collector = m_collector->text();

        const FeeEntry::Checked checked = FeeEntry::check(form);
        if (checked.problem != FeeEntry::Problem::None) {
            modFunction::ShowMessage(FeeEntry::message(checked), 64, this);
            if (checked.problem == FeeEntry::Problem::CountEmpty
                || checked.problem == FeeEntry::Problem::CountRefused) {
                m_count->setFocus(Qt::OtherFocusReason);
                m_count->selectAll();
            } else if (checked.problem == FeeEntry::Problem::NotResidentOfRoom) {
                m_member->setFocus(Qt::OtherFocusReason);
                m_member->lineEdit()->selectAll();
            }
            return;
        }
        // Asked once, before the month's own question; No records nothing and says no more.
        const QDate today = Seams::clock().now().date();
        if (LaterMonth::isLater(form.date, today)
            && modFunction::ShowMessage(LaterMonth::question(form.date, today), 36, this) != 6)
            return;
        const FeeEntry::Outcome outcome = FeeEntry::record(checked.charge,
            [&] { return modFunction::ShowMessage(FeeEntry::overwriteQuestion(form.date), 36, this) == 6; });
        recorded = outcome == FeeEntry::Outcome::Recorded;
        const QString gone = FeeEntry::message(outcome);
        if (!gone.isEmpty())
            modFunction::ShowMessage(gone, 64, this);
    });
    if (!recorded)
        return;
    // The charge is stored: a list that cannot be shown is told on its own, and the entry is
    // still reported as done.
    ErrorReport::guard(this, QStringLiteral("显示费用明细"), [&] { showCharges(item); });
    modFunction::ShowMessage(QStringLiteral("更新成功"), 64, this);
}

void frmRoom1::showCharges(const QString& item)
{
    m_rs = modFunction::Db().OpenRecordset(QStringLiteral("select * From qry where ")
            + SqlText::quotedIdentifier(QStringLiteral("科目")) + QStringLiteral(" = ?"),
        {item});
    GridBinding::bind(m_grid, m_model, m_rs);
    m_grid->resizeColumnsToContents();
}

void frmRoom1::printDetails()
{
    ErrorReport::guard(this, QStringLiteral("打印明细"), [this] {
        // The grid lists charges only after an entry: a press before then is told why nothing
        // happens.
        if (!m_rs || m_rs->State() == Recordset::Closed || m_rs->RecordCount() == 0) {
            modFunction::ShowMessage(
                QStringLiteral(
                    "表格中还没有可以打印的明细:请先录入一笔费用,表格会列出该收费项目的全部费用。"),
                64, this);
            return;
        }
        modFunction::ExportRecordsetToExcel(m_rs, this, QStringLiteral("费用明细"));
    });
}

#include "moc_frmRoom1.cpp"
