/*
 * Shows the change trail to a super administrator as a grid under a set of filters. The
 * constructor builds the controls and connects the query button, the print button and Enter in the
 * owner and receipt fields. Form_Load refuses any other login level, fills the user list from
 * tblUser and then runs a first query. query() turns the filters into a Trail::Filter, reads at
 * most kShown entries plus one, and keeps the result in m_rs. printDetails() exports m_rs as it
 * stands.
 */
#include "frmTrail.h"

#include "HouseholdNames.h"
#include "MoneyGrid.h"

#include <BusyCursor.h>
#include <Connection.h>
#include <Cursor.h>
#include <DatePicker.h>
#include <ErrorReport.h>
#include <LayoutRules.h>
#include <LoginState.h>
#include <MenuCommands.h>
#include <RecordsetModel.h>
#include <SpreadsheetExport.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// This is the first entry of both the user list and the kind list. query() treats it as no filter
// on the user, and in the kind list it carries empty data for the same purpose.
const QString kAnyone = QStringLiteral("(全部)");

// These are the grid's headings, in the order query() fills each row. The last heading holds the
// changes and is the column that gets the width cap.
QStringList trailFields()
{
    return {QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("工作站"), QStringLiteral("程序外"),
        QStringLiteral("类别"), QStringLiteral("操作"), QStringLiteral("收据号"), QStringLiteral("住户"),
        QStringLiteral("内容")};
}

// Joins number and name with a space and trims the result, so a missing part leaves no stray
// space: an empty number with the name X gives X. A member not in the hash gets default names from
// QHash::value, which gives empty text.
QString memberText(const HouseholdNames::Names& n)
{
    return QStringList {n.number, n.name}.join(QLatin1Char(' ')).trimmed();
}

} // namespace

frmTrail::frmTrail(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmTrail"));
    setWindowTitle(QStringLiteral("操作记录"));
    buildControls();
    connect(m_query, &QPushButton::clicked, this, &frmTrail::query);
    connect(m_print, &QPushButton::clicked, this, &frmTrail::printDetails);
    for (QLineEdit* field : {m_owner, m_receipt})
        connect(field, &QLineEdit::returnPressed, this, &frmTrail::query);
}

frmTrail::~frmTrail() = default;

void frmTrail::buildControls()
{
    m_from = new DatePicker(this);
    m_from->setObjectName(QStringLiteral("DTPickerFrom"));
    m_to = new DatePicker(this);
    m_to->setObjectName(QStringLiteral("DTPickerTo"));
    // Either picker can be left empty, and query() then sets no bound on that side.
    for (DatePicker* picker : {m_from, m_to}) {
        picker->dateEdit()->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setToolTip(QStringLiteral("不勾选表示不限日期"));
    }
    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("comUser"));
    // The list is editable so that a name not in tblUser can still be typed. query() trims
    // whatever is typed.
    m_user->setEditable(true);
    m_user->setMinimumContentsLength(8);
    m_user->setToolTip(QStringLiteral("本系统的用户,或在程序外修改数据库的数据库用户"));
    m_owner = new QLineEdit(this);
    m_owner->setObjectName(QStringLiteral("txtOwner"));
    m_owner->setPlaceholderText(QStringLiteral("业主编号"));
    m_receipt = new QLineEdit(this);
    m_receipt->setObjectName(QStringLiteral("txtReceipt"));
    m_receipt->setPlaceholderText(QStringLiteral("如 2026-000123"));
    m_table = new QComboBox(this);
    m_table->setObjectName(QStringLiteral("comTable"));
    // Each kind entry carries its table key as data. query() reads that data, not the displayed
    // text.
    m_table->addItem(kAnyone, QString());
    for (const QString& table : Trail::tables())
        m_table->addItem(Trail::tableText(table), table);
    m_query = new QPushButton(QStringLiteral("查询"), this);
    m_query->setObjectName(QStringLiteral("IsBQuery"));
    m_print = new QPushButton(QStringLiteral("打印明细"), this);
    m_print->setObjectName(QStringLiteral("IsBPrint"));
    m_grid = MoneyGrid::make("dg", QStringLiteral("操作记录"), this);
    m_model = new RecordsetModel(this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));

    auto* filters = new QGridLayout;
    filters->addWidget(LayoutRules::caption(this, QStringLiteral("从"), "lblFrom", m_from), 0, 0);
    filters->addWidget(m_from, 0, 1);
    filters->addWidget(LayoutRules::caption(this, QStringLiteral("到"), "lblTo", m_to), 0, 2);
    filters->addWidget(m_to, 0, 3);
    filters->addWidget(LayoutRules::caption(this, QStringLiteral("用户"), "lblUser", m_user), 0, 4);
    filters->addWidget(m_user, 0, 5);
    filters->addWidget(LayoutRules::caption(this, QStringLiteral("类别"), "lblTable", m_table), 0, 6);
    filters->addWidget(m_table, 0, 7);
    filters->addWidget(LayoutRules::caption(this, QStringLiteral("住户编号"), "lblOwner", m_owner), 1, 0);
    filters->addWidget(m_owner, 1, 1);
    filters->addWidget(LayoutRules::caption(this, QStringLiteral("收据号"), "lblReceipt", m_receipt), 1, 2);
    filters->addWidget(m_receipt, 1, 3);
    filters->addWidget(m_query, 1, 5);
    filters->addWidget(m_print, 1, 7);
    // Stretch goes to the column after the last control, which keeps the filters packed to the
    // left.
    filters->setColumnStretch(8, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(filters);
    outer->addWidget(m_grid, 1);
    outer->addWidget(m_count);
}

bool frmTrail::Form_Load()
{
    // The trail is a super administrator's to read, whichever way the window was opened.
    if (LoginState::currentLevel() != 1) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return false;
    }
    // The first query runs only when guard reports that the user list was filled. That same result
    // is what Form_Load returns.
    const bool loaded = ErrorReport::guard(this, QStringLiteral("打开操作记录"), [this] {
        m_user->clear();
        m_user->addItem(kAnyone);
        const auto q = modFunction::Db().connection().openCursor(
            QStringLiteral("SELECT UserName FROM tblUser ORDER BY UserName"), {});
        while (q->next())
            m_user->addItem(q->value(0).toString());
        m_user->setCurrentIndex(0);
    });
    if (loaded)
        query();
    return loaded;
}

void frmTrail::query()
{
    Trail::Filter filter;
    if (!m_from->isEmpty())
        filter.from = m_from->dateTime().date();
    if (!m_to->isEmpty())
        filter.to = m_to->dateTime().date();
    // The bounds are compared only when both are set. An empty picker leaves its date invalid, so
    // a range with one open side passes.
    if (filter.from.isValid() && filter.to.isValid() && filter.from > filter.to) {
        modFunction::ShowMessage(QStringLiteral("开始日期不能晚于结束日期!"), 64, this);
        return;
    }
    const QString user = m_user->currentText().trimmed();
    // Empty means any user, whether the all entry was picked or nothing was typed.
    filter.user = user == kAnyone ? QString() : user;
    filter.ownerNumber = m_owner->text().trimmed();
    filter.receipt = m_receipt->text().trimmed();
    filter.table = m_table->currentData().toString();
    ErrorReport::guard(this, QStringLiteral("查询操作记录"), [&] {
        BusyCursor busy;
        clsCurrentDb& db = modFunction::Db();
        // One more entry than kShown is asked for only to learn whether more exist. With kShown at
        // 5000, finding 5001 sets more, and removeFirst leaves 5000 to list.
        QVector<Trail::Entry> entries = Trail::find(db, filter, kShown + 1);
        const bool more = entries.size() > kShown;
        if (more)
            entries.removeFirst();
        // Household names are read once per query and looked up by member id for each row. A
        // member of 0 gets no name.
        const QHash<qint64, HouseholdNames::Names> names = HouseholdNames::read(db);
        QVector<QVariantList> rows;
        rows.reserve(entries.size());
        // The latest first: what a manager looks for is usually recent.
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            const Trail::Entry& e = *it;
            rows << QVariantList {e.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), e.user, e.workstation,
                e.outside ? QStringLiteral("程序外") : QString(), e.tableText(), e.actionText(), e.receipt,
                e.member != 0 ? memberText(names.value(e.member)) : QString(), e.changes()};
        }
        m_rs = Recordset::fromRows(trailFields(), rows);
        MoneyGrid::show(m_grid, m_model, m_rs);
        // The changes can be long: they take what room is left, and no more than a wide window's
        // width when they are longer.
        const int last = int(trailFields().size()) - 1;
        // The last column keeps its content width when that is under 900 pixels and is cut to 900
        // above it. Stretching the last section then gives it any room that is left.
        m_grid->setColumnWidth(last, qMin(m_grid->columnWidth(last), 900));
        m_grid->horizontalHeader()->setStretchLastSection(true);
        // When the list was cut, the line says so instead of giving the number of rows.
        m_count->setText(more ? QStringLiteral("只列出了最近的 %1 条记录,更早的请缩小日期范围或加上其他条件再查询。").arg(kShown)
                              : QStringLiteral("共 %1 条记录").arg(rows.size()));
    });
}

void frmTrail::printDetails()
{
    // Refuses with a message before any query has made a recordset, or when the last query found
    // nothing.
    if (!m_rs || m_rs->RecordCount() == 0) {
        modFunction::ShowMessage(QStringLiteral("列表中没有记录,没有可打印的明细。"), 64, this);
        return;
    }
    modFunction::ExportRecordsetToExcel(m_rs, this, QStringLiteral("操作记录"));
}

#include "moc_frmTrail.cpp"
