#include "frmRoom2.h"

#include "BillStatements.h"

#include <BusyCursor.h>
#include <ErrorReport.h>
#include <GridBinding.h>
#include <LongTextView.h>
#include <RecordsetModel.h>
#include <SpreadsheetExport.h>
#include <Twips.h>
#include <TypedCombo.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>

namespace {

// Below this width (twips) the filter controls and the buttons stand in two rows.
const int kOneRowWidth = 9000;

} // namespace

frmRoom2::frmRoom2(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmRoom2"));
    setWindowTitle(QStringLiteral("费用数据查询"));
    buildControls();

    // The charge item reloads the list, typed or picked alike; the name box and the tick box
    // wait for the next reload.
    connect(m_subject, &QComboBox::currentTextChanged, this, &frmRoom2::itemChanged);
    connect(m_subject, &QComboBox::textActivated, this, &frmRoom2::itemChanged);
    connect(m_all, &QPushButton::clicked, this, &frmRoom2::showAll);
    connect(m_print, &QPushButton::clicked, this, &frmRoom2::printDetails);
    connect(m_bill, &QPushButton::clicked, this, &frmRoom2::buildStatements);
}

frmRoom2::~frmRoom2() = default;

void frmRoom2::buildControls()
{
    auto tw = [this](double twips) { return Twips::toPixelsX(twips, this); };

    m_member = new QLineEdit(this);
    m_member->setObjectName(QStringLiteral("txtMember"));
    m_member->setAccessibleName(QStringLiteral("住户名称"));
    m_member->setPlaceholderText(QStringLiteral("住户名称"));
    m_member->setMinimumWidth(tw(1500));
    m_byResident = new QCheckBox(QStringLiteral("过滤用户"), this);
    m_byResident->setObjectName(QStringLiteral("Check1"));

    // The typed text is the filter as it stands.
    m_subject = TypedCombo::make("comSubject", this);
    m_subject->setMinimumWidth(tw(1800));
    auto* subjectLabel = new QLabel(QStringLiteral("收取的类型"), this);
    subjectLabel->setObjectName(QStringLiteral("lblSubject"));
    subjectLabel->setBuddy(m_subject);

    m_all = new QPushButton(QStringLiteral("全部数据"), this);
    m_all->setObjectName(QStringLiteral("IsBAll"));
    m_print = new QPushButton(QStringLiteral("打印明细"), this);
    m_print->setObjectName(QStringLiteral("IsBPrint"));

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dg"));
    m_grid->setAccessibleName(QStringLiteral("费用数据"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(Twips::toPixelsY(300, this));
    m_model = new RecordsetModel(this);

    m_bill = new QPushButton(QStringLiteral("生成账单"), this);
    m_bill->setObjectName(QStringLiteral("IsBBill"));
    m_text = new LongTextView(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setAccessibleName(QStringLiteral("账单"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* filters = new QHBoxLayout;
    filters->addWidget(m_member, 1);
    filters->addWidget(m_byResident);
    filters->addSpacing(tw(120));
    filters->addWidget(subjectLabel);
    filters->addWidget(m_subject, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_all);
    buttons->addWidget(m_print);
    buttons->addStretch(1);
    m_top = new QBoxLayout(QBoxLayout::LeftToRight);
    m_top->addLayout(filters, 3);
    m_top->addSpacing(tw(120));
    m_top->addLayout(buttons, 1);

    auto* statement = new QWidget(this);
    statement->setObjectName(QStringLiteral("statementArea"));
    auto* statementLayout = new QVBoxLayout(statement);
    statementLayout->setContentsMargins(0, 0, 0, 0);
    auto* billRow = new QHBoxLayout;
    billRow->addWidget(m_bill);
    billRow->addStretch(1);
    statementLayout->addLayout(billRow);
    statementLayout->addWidget(m_text, 1);

    // The user may give the list or the statement more room.
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(statement);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(tw(120), Twips::toPixelsY(120, this), tw(120), Twips::toPixelsY(120, this));
    outer->addLayout(m_top);
    outer->addWidget(m_splitter, 1);

    setTabOrder(m_member, m_byResident);
    setTabOrder(m_byResident, m_subject);
    setTabOrder(m_subject, m_all);
    setTabOrder(m_all, m_print);
    setTabOrder(m_print, m_grid);
    setTabOrder(m_grid, m_bill);
    setTabOrder(m_bill, m_text);
}

void frmRoom2::resizeEvent(QResizeEvent* event)
{
    ChildForm::resizeEvent(event);
    const bool narrow = width() < Twips::toPixelsX(kOneRowWidth, this);
    m_top->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

bool frmRoom2::Form_Load()
{
    return ErrorReport::guard(this, QStringLiteral("打开费用数据查询"), [this] {
        {
            // Filling the list empties the item text; the one listing follows below.
            QSignalBlocker quiet(m_subject);
            modFunction::FillSubjectCombo(m_subject);
        }
        loadDate();
    });
}

void frmRoom2::loadDate()
{
    loadDate(m_filter);
}

// A list of this many rows is let go before a reload reads the next.
constexpr int kLargeList = 100000;

// The filter counts as applied only once the grid shows its rows: a reload that fails leaves the
// grid and the filter the statement follows as they were.
void frmRoom2::loadDate(const FilterCondition& current)
{
    const FilterCondition filter = FilterCondition::afterReload(
        current, m_subject->currentText(), m_byResident->isChecked(), m_member->text());
    RecordsetPtr rs;
    if (m_rs && m_rs->RecordCount() >= kLargeList) {
        // A large list goes before the new one is read, so that it is never held twice; should
        // the reload fail, the rows of the filter applied before are read again.
        GridBinding::bind(m_grid, m_model, nullptr);
        m_rs.reset();
        try {
            rs = modFunction::Db().OpenRecordset(filter.statement(), filter.parameters());
        } catch (...) {
            try {
                m_rs = modFunction::Db().OpenRecordset(m_filter.statement(), m_filter.parameters());
                GridBinding::bind(m_grid, m_model, m_rs);
            } catch (...) {
            }
            throw;
        }
    } else {
        rs = modFunction::Db().OpenRecordset(filter.statement(), filter.parameters());
    }
    m_filter = filter;
    m_rs = rs;
    GridBinding::bind(m_grid, m_model, m_rs);
    m_grid->resizeColumnsToContents();
}

void frmRoom2::itemChanged()
{
    ErrorReport::guard(this, QStringLiteral("查询费用数据"), [this] { loadDate(); });
}

void frmRoom2::showAll()
{
    ErrorReport::guard(this, QStringLiteral("查询费用数据"), [this] {
        {
            // Emptying the item text is part of this one reload, not a reload of its own.
            QSignalBlocker quiet(m_subject);
            m_subject->setCurrentIndex(-1);
            m_subject->setEditText(QString());
        }
        m_byResident->setChecked(false);
        loadDate(FilterCondition::none());
    });
}

void frmRoom2::printDetails()
{
    if (!m_rs)
        return;
    ErrorReport::guard(this, QStringLiteral("打印明细"),
        [this] { modFunction::ExportRecordsetToExcel(m_rs, this, QStringLiteral("费用查询")); });
}

void frmRoom2::buildStatements()
{
    ErrorReport::guard(this, QStringLiteral("生成账单"), [this] {
        BusyCursor busy;
        QProgressDialog progress(QStringLiteral("正在生成账单..."), QStringLiteral("取消"), 0, 100, this);
        progress.setWindowTitle(modFunction::AppTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(800);
        progress.setAutoClose(false);
        progress.setAutoReset(false);

        // Read afresh under the filter the list was last loaded with, whatever the boxes hold now.
        // The statement is packed as it comes, beside the one shown.
        LongText text(m_text->font());
        const bool finished = WriteBillStatements(
            modFunction::Db(), m_filter, [&text](const QString& piece) { text.append(piece); },
            [&progress](qint64 done, qint64 total) {
                progress.setValue(total > 0 ? int(done * 100 / total) : 100);
                return !progress.wasCanceled();
            });
        progress.reset();
        // A cancelled statement leaves the text box as it was.
        if (finished)
            m_text->setContent(std::move(text));
    });
}

#include "moc_frmRoom2.cpp"
