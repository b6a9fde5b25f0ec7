/*
 * Builds printed bills for a month and a building, or for one household of the building. Changing
 * the building refills the household combo, whose first entry, with data 0, stands for the whole
 * building. Both the preview and the PDF first call buildNotices, which computes the notices from
 * the current controls, may drop those with nothing due, and lists them in the grid. document()
 * then wraps m_notices into a BillDocument. When 打印查询码 is ticked, it first renews each listed
 * household's access code, after a confirmation.
 */
#include "frmBills.h"

#include "HouseholdSearch.h"
#include "MoneyGrid.h"
#include "MoneyWork.h"
#include "NoticeDocuments.h"
#include "Payments.h"
#include "Printing.h"

#include <ErrorReport.h>
#include <LayoutRules.h>
#include <LoginState.h>
#include <RecordsetModel.h>
#include <Seams.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

frmBills::frmBills(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmBills"));
    setWindowTitle(QStringLiteral("缴费通知单"));
    buildControls();
    connect(m_building, &QComboBox::currentTextChanged, this, &frmBills::buildingChanged);
    connect(m_build, &QPushButton::clicked, this, &frmBills::buildNotices);
    connect(m_preview, &QPushButton::clicked, this, &frmBills::preview);
    connect(m_pdf, &QPushButton::clicked, this, &frmBills::savePdf);
}

frmBills::~frmBills() = default;

void frmBills::buildControls()
{
    m_month = new QDateEdit(this);
    m_month->setObjectName(QStringLiteral("DTPicker1"));
    m_month->setCalendarPopup(true);
    m_month->setDisplayFormat(QStringLiteral("yyyy-MM"));
    // The month starts at today; only its year and month are shown.
    m_month->setDate(Seams::clock().now().date());
    m_building = new QComboBox(this);
    m_building->setObjectName(QStringLiteral("comCategory"));
    m_member = new QComboBox(this);
    m_member->setObjectName(QStringLiteral("comMember"));
    m_member->setMinimumContentsLength(16);
    m_skipNothingDue = new QCheckBox(QStringLiteral("不打印无应缴费用的住户"), this);
    m_skipNothingDue->setObjectName(QStringLiteral("chkSkipNothingDue"));
    m_skipNothingDue->setToolTip(
        QStringLiteral("选中:全楼打印时略过本月无应缴费用的住户;不选:这些住户的通知单写明“本月无应缴费用”"));
    // Ticked by default, so a building's run leaves out households with nothing due unless the
    // clerk unticks it.
    m_skipNothingDue->setChecked(true);
    m_printCodes = new QCheckBox(QStringLiteral("打印查询码"), this);
    m_printCodes->setObjectName(QStringLiteral("chkPrintCodes"));
    m_printCodes->setToolTip(QStringLiteral(
        "选中:为打印的每户住户生成新的住户查询码,连同网址的二维码印在通知单上(原来的查询码随即失效);"
        "不选:通知单只写明到物业管理处领取查询码"));
    m_build = new QPushButton(QStringLiteral("生成通知单"), this);
    m_build->setObjectName(QStringLiteral("IsBBuild"));
    m_preview = new QPushButton(QStringLiteral("打印预览"), this);
    m_preview->setObjectName(QStringLiteral("IsBPreview"));
    m_pdf = new QPushButton(QStringLiteral("保存PDF"), this);
    m_pdf->setObjectName(QStringLiteral("IsBPdf"));
    m_grid = MoneyGrid::make("dg", QStringLiteral("缴费通知单"), this);
    m_model = new RecordsetModel(this);

    auto* row = new QHBoxLayout;
    row->addWidget(LayoutRules::caption(this, QStringLiteral("月份"), "lblMonth", m_month));
    row->addWidget(m_month);
    row->addWidget(LayoutRules::caption(this, QStringLiteral("楼号"), "lblCategory", m_building));
    row->addWidget(m_building, 1);
    row->addWidget(LayoutRules::caption(this, QStringLiteral("住户"), "lblMember", m_member));
    row->addWidget(m_member, 2);
    row->addWidget(m_skipNothingDue);
    row->addWidget(m_printCodes);
    row->addWidget(m_build);
    row->addStretch(1);
    row->addWidget(m_preview);
    row->addWidget(m_pdf);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(row);
    outer->addWidget(m_grid, 1);
}

bool frmBills::Form_Load()
{
    return ErrorReport::guard(this, QStringLiteral("打开缴费通知单"), [this] {
        // Only a super administrator hands out codes; the others never see the choice.
        m_printCodes->setVisible(LoginState::currentLevel() == 1);
        // Cleared on each load, so renewing codes is never carried over from an earlier use of the
        // form.
        m_printCodes->setChecked(false);
        modFunction::FillCategoryCombo(m_building);
        m_building->setEditable(false);
        m_building->setCurrentIndex(m_building->count() > 0 ? 0 : -1);
        // Called directly so the household list is filled even when setting the index gives no
        // text change.
        buildingChanged();
    });
}

void frmBills::buildingChanged()
{
    ErrorReport::guard(this, QStringLiteral("读取住户"), [this] {
        // Keeps the member combo's own signals quiet while it is cleared and refilled.
        QSignalBlocker quiet(m_member);
        m_member->clear();
        // Data 0 is read back in buildNotices as "the whole building"; the other entries carry the
        // household's member id.
        m_member->addItem(QStringLiteral("(全部住户)"), 0);
        for (const HouseholdSearch::Found& f :
            HouseholdSearch::inBuilding(modFunction::Db(), m_building->currentText()))
            m_member->addItem(f.label(), f.member);
        m_member->setCurrentIndex(0);
    });
}

bool frmBills::buildNotices()
{
    if (m_building->currentText().isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("请先选择楼号!"), 64, this);
        return false;
    }
    const QDate month = m_month->date();
    const QString building = m_building->currentText();
    // 0 for the "(全部住户)" entry; otherwise the chosen household's id, which limits
    // BillNotices::build to that household.
    const qint64 member = m_member->currentData().toLongLong();
    std::optional<QVector<BillNotices::Notice>> notices;
    if (!MoneyWork::run(this, QStringLiteral("生成缴费通知单"), QStringLiteral("正在生成缴费通知单..."),
            [&](const MoneyWork::Progress& progress) {
                notices = BillNotices::build(
                    modFunction::Db(), month, building, member, progress, Seams::clock().now().date());
                return notices.has_value();
            }))
        return false;
    // A household chosen by itself gets its notice whatever it owes.
    const bool leftOut = member == 0 && m_skipNothingDue->isChecked();
    // The count before filtering lets the message tell the cases apart. If 30 notices were built
    // and none has anything due, m_notices ends up empty with all at 30, and the clerk is told
    // everyone owes nothing. If none were built at all, the clerk is told there is no household to
    // notify.
    const int all = int(notices->size());
    m_notices = leftOut ? BillNotices::withSomethingDue(*notices) : std::move(*notices);
    QVector<QVariantList> rows;
    for (const BillNotices::Notice& n : m_notices) {
        rows << QVariantList {n.room, n.number, n.name, int(n.lines.size()), MoneyGrid::money(n.charged),
            MoneyGrid::money(n.paid), MoneyGrid::money(n.arrears), MoneyGrid::money(n.balance),
            MoneyGrid::money(n.lateFee), MoneyGrid::money(n.due())};
    }
    // The grid is refreshed even when the list is empty, so an earlier list does not stay on
    // screen under the message.
    MoneyGrid::show(m_grid, m_model,
        Recordset::fromRows(
            {QStringLiteral("房间号"), QStringLiteral("编号"), QStringLiteral("名字"),
                QStringLiteral("本月收费项数"), QStringLiteral("本月费用"), QStringLiteral("本月已缴"),
                QStringLiteral("往期欠费"), QStringLiteral("预存余额"), QStringLiteral("滞纳金"),
                QStringLiteral("应缴合计")},
            rows));
    if (m_notices.isEmpty()) {
        modFunction::ShowMessage(leftOut && all > 0
                ? QStringLiteral("这个月份这栋楼的住户都没有应缴费用,没有需要打印的通知单。")
                : QStringLiteral("这个月份没有需要通知的住户。"),
            64, this);
        return false;
    }
    return true;
}

std::unique_ptr<BillDocument> frmBills::document()
{
    clsCurrentDb& db = modFunction::Db();
    const QDate today = Seams::clock().now().date();
    WebAccess access;
    access.office = AccessCode::office(db);
    // Codes are made only when the box is both visible and ticked; it is visible only for the one
    // login level set in Form_Load.
    const bool codes = m_printCodes->isVisible() && m_printCodes->isChecked();
    // The level is checked again here, so a tick left from an earlier login never renews codes.
    if (codes && LoginState::currentLevel() != 1)
        return nullptr;
    if (codes) {
        // Without a web address there is nothing to put in the QR code, so the clerk is stopped
        // before any code is renewed.
        if (access.office.address.isEmpty()) {
            modFunction::ShowMessage(
                QStringLiteral("还没有设置住户查询网址,无法打印查询码。请先设置住户查询网址(见使用说明)。"),
                64, this);
            return nullptr;
        }
        // The count in the question is the number of notices about to print. Any answer but the
        // one compared here returns nothing, before any code is changed.
        if (modFunction::ShowMessage(
                QStringLiteral("将为这次打印的 %1 户住户生成新的住户查询码,原来的查询码随即失效。确定吗?")
                    .arg(m_notices.size()),
                36, this)
            != 6)
            return nullptr;
        QList<qint64> members;
        for (const BillNotices::Notice& n : m_notices)
            members << n.member;
        std::optional<QHash<qint64, QString>> made;
        if (!MoneyWork::run(this, QStringLiteral("生成住户查询码"), QStringLiteral("正在生成住户查询码..."),
                [&](const MoneyWork::Progress& progress) {
                    made = AccessCode::renewAll(db, members, LoginState::CurrentUserName,
                        Seams::clock().now(), [&](qint64 done) { return progress(done, members.size()); });
                    return made.has_value();
                }))
            return nullptr;
        // The codes are keyed by member id and go into the document with the office settings.
        access.codes = *made;
    }
    return std::make_unique<BillDocument>(m_notices, access.office.estate, today, access);
}

void frmBills::preview()
{
    // Each preview rebuilds the notices from the current controls rather than reusing the grid, so
    // the printed pages match the month, building and household chosen now.
    if (!buildNotices())
        return;
    ErrorReport::guard(this, QStringLiteral("打印缴费通知单"), [this] {
        // A null document means the clerk declined or the codes could not be made, and then
        // nothing is shown.
        if (const std::unique_ptr<BillDocument> pages = document())
            Printing::output().preview(this, *pages);
    });
}

void frmBills::savePdf()
{
    if (!buildNotices())
        return;
    ErrorReport::guard(this, QStringLiteral("保存缴费通知单"), [this] {
        // The same path as the preview, with the pages saved as PDF instead of shown.
        if (const std::unique_ptr<BillDocument> pages = document())
            Printing::savePdf(this, *pages);
    });
}

#include "moc_frmBills.cpp"
