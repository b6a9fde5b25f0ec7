/*
 * Lists residents in a grid and passes the owner picked there to the resident register. Form_Load
 * and 全部 list everyone, and 查找 turns the checked mode and the typed text into a query through
 * OwnerSearch. ListViewLoadData binds each result to the grid and keeps it in m_rs, which
 * currentOwnerNumber reads by grid row. Choosing a row stores its owner number in
 * LoginState::SelectedOwnerNumber, and a double-click also opens the register. Each handler runs
 * inside ErrorReport::guard.
 */
#include "frmFind.h"

#include "GridTyping.h"
#include "OwnerSearch.h"
#include "ResidentHeadings.h"

#include <ErrorReport.h>
#include <GridBinding.h>
#include <LoginState.h>
#include <RecordsetModel.h>
#include <Twips.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <modFrmConfig.h>
#include <modFunction.h>

#include <QButtonGroup>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

// The window as designed, in twips: one row of search controls above the grid.
const int kTop = 120;
const int kSearchRowHeight = 360;
const int kLeft = 120;
const int kGridTop = 660;
// Where the search controls end, and where the hint after them ends.
const int kControlsRight = 7980;
// One row needs kHintLeft + kHintWidth + kMargin = 8160 + 3000 + 120 = 11280 twips of width. Below
// that width, resizeEvent drops the hint and the grid.
const int kHintLeft = 8160;
const int kHintWidth = 3000;
// How far the hint and the grid move down when the hint goes under the controls: the hint to 600
// twips, the grid to 1140.
const int kRowStep = 480;
const int kMargin = 120;

} // namespace

frmFind::frmFind(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("业主信息查找"));
    // Every control of the search row shares this top and height, and only the left edge and width
    // differ, each converted from twips for this window.
    const auto place = [this](QWidget* w, int left, int width) {
        w->setGeometry(Twips::toPixelsX(left, this), Twips::toPixelsY(kTop, this),
            Twips::toPixelsX(width, this), Twips::toPixelsY(kSearchRowHeight, this));
    };

    m_userLabel = new QLabel(QStringLiteral("用户"), this);
    m_userLabel->setObjectName(QStringLiteral("Label1"));
    place(m_userLabel, kLeft, 540);
    UsrText1 = new UsrText(this);
    UsrText1->setObjectName(QStringLiteral("UsrText1"));
    UsrText1->setText(QString());
    modFunction::SetTag(UsrText1, QStringLiteral("1"));
    place(UsrText1, 660, 2400);
    m_userLabel->setBuddy(UsrText1);

    cmdFind = new QPushButton(QStringLiteral("查找"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    place(cmdFind, 3180, 900);

    auto* modes = new QButtonGroup(this);
    const QString captions[] = {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("年龄")};
    // Button id i is also the mode that searchMode returns and findClicked casts to
    // OwnerSearch::Mode, so the captions keep that enum's order.
    for (int i = 0; i < 3; ++i) {
        OptOp[i] = new QRadioButton(captions[i], this);
        OptOp[i]->setObjectName(QStringLiteral("OptOp%1").arg(i));
        // The lefts are 4260, 5160 and 6060, each 860 wide, so the last button ends at 6920,
        // before 全部 at 7080.
        place(OptOp[i], 4260 + i * 900, 860);
        modes->addButton(OptOp[i], i);
    }
    OptOp[OwnerSearch::ByNumber]->setChecked(true);

    cmdAll = new QPushButton(QStringLiteral("全部"), this);
    cmdAll->setObjectName(QStringLiteral("cmdAll"));
    place(cmdAll, 7080, 900);

    m_hint = new QLabel(QStringLiteral("双击显示业主对应信息"), this);
    m_hint->setObjectName(QStringLiteral("Label2"));
    place(m_hint, kHintLeft, kHintWidth);

    dg = new QTableView(this);
    dg->setObjectName(QStringLiteral("dg"));
    dg->setAccessibleName(QStringLiteral("业主列表"));
    dg->setToolTip(QStringLiteral("双击显示会员对应信息"));
    dg->setSelectionBehavior(QAbstractItemView::SelectRows);
    dg->setSelectionMode(QAbstractItemView::SingleSelection);
    dg->setAlternatingRowColors(true);
    dg->verticalHeader()->setDefaultSectionSize(Twips::toPixelsY(330, this));
    GridTyping::discardTyping(dg);
    m_model = new RecordsetModel(this);
    ResidentHeadings::apply(m_model);

    connect(cmdFind, &QPushButton::clicked, this, &frmFind::findClicked);
    connect(cmdAll, &QPushButton::clicked, this, &frmFind::allClicked);
    // A click on the row that is already current changes no current index, so clicked still
    // reports that row as chosen.
    connect(dg, &QAbstractItemView::clicked, this, &frmFind::rowChosen);
    connect(dg, &QAbstractItemView::doubleClicked, this, &frmFind::gridDoubleClicked);

    // Narrower than the row of controls and the hint, the hint goes under the controls.
    setMinimumSize(
        Twips::toPixelsX(kControlsRight + kMargin, this), Twips::toPixelsY(kGridTop + kRowStep + 1500, this));
}

frmFind::~frmFind() = default;

bool frmFind::Form_Load()
{
    const OwnerSearch::Query all = OwnerSearch::allResidents();
    ListViewLoadData(all.statement, all.params);
    return true;
}

void frmFind::ListViewLoadData(const QString& statement, const QVariantList& params)
{
    RecordsetPtr rs = modFunction::Db().OpenRecordset(statement, params);
    // Read before binding, because the grid has no model, and so no selection model to connect to,
    // until the first bind.
    const bool first = dg->model() == nullptr;
    // Binding a new list puts the grid on its first row; that is not the user choosing an owner.
    m_binding = true;
    GridBinding::bind(dg, m_model, rs);
    m_binding = false;
    // Dates and headings whole, as wide as what the first screens of rows need.
    dg->resizeColumnsToContents();
    // The old set is closed once the grid reads the new one, and it is not closed when the same
    // set comes back.
    if (m_rs && m_rs != rs)
        m_rs->Close();
    m_rs = rs;
    // Connected only on the first load, so reloading the list never adds a second connection.
    if (first) {
        connect(dg->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            if (!m_binding)
                rowChosen();
        });
    }
}

int frmFind::searchMode() const
{
    for (int i = 0; i < 3; ++i) {
        if (OptOp[i]->isChecked())
            return i;
    }
    return OwnerSearch::ByNumber;
}

void frmFind::findClicked()
{
    ErrorReport::guard(this, QStringLiteral("查找业主"), [this] {
        if (!modFunction::CheckRequiredFields(this))
            return;
        const auto query
            = OwnerSearch::queryFor(static_cast<OwnerSearch::Mode>(searchMode()), UsrText1->text());
        // When there is no query for this text, the clerk is asked for a number and the grid keeps
        // its previous rows.
        if (!query) {
            modFunction::ShowMessage(QStringLiteral("按年龄查找时请输入数字,例如 35。"), 64, this);
            UsrText1->focusField();
            return;
        }
        ListViewLoadData(query->statement, query->params);
    });
}

void frmFind::allClicked()
{
    ErrorReport::guard(this, QStringLiteral("列出全部业主"), [this] {
        modFrmConfig::FitChildForm(this);
        const OwnerSearch::Query all = OwnerSearch::allResidents();
        ListViewLoadData(all.statement, all.params);
    });
}

QString frmFind::currentOwnerNumber(bool* found) const
{
    *found = false;
    if (!m_rs || m_rs->State() == Recordset::Closed)
        return {};
    const QModelIndex current = dg->currentIndex();
    const int field = m_rs->fieldIndex(QStringLiteral("编号"));
    // The grid row indexes the set directly, so a row without a record, or a set without 编号, gives
    // nothing.
    if (!current.isValid() || field < 0 || current.row() >= m_rs->RecordCount())
        return {};
    *found = true;
    return modFunction::ValueText(m_rs->valueAt(current.row(), field));
}

// The owner of the grid's current row is pending for the resident register from now on.
void frmFind::rowChosen()
{
    ErrorReport::guard(this, QStringLiteral("选择业主"), [this] {
        bool found = false;
        const QString number = currentOwnerNumber(&found);
        if (found)
            LoginState::SelectedOwnerNumber = number;
    });
}

void frmFind::gridDoubleClicked()
{
    ErrorReport::guard(this, QStringLiteral("显示业主信息"), [this] {
        UsrText1->focusField();
        bool found = false;
        const QString number = currentOwnerNumber(&found);
        if (found) {
            UsrText1->setText(number);
            LoginState::SelectedOwnerNumber = number;
        }
        // Opens even when no row was found, with whatever number was pending before; the
        // register's Form_Load takes that number and clears it.
        openWindow(FormCommand::Member);
    });
}

void frmFind::resizeEvent(QResizeEvent* event)
{
    ChildForm::resizeEvent(event);
    // The hint stays readable in a narrow window: it moves under the search controls.
    const bool oneRow = width() >= Twips::toPixelsX(kHintLeft + kHintWidth + kMargin, this);
    m_hint->move(Twips::toPixelsX(oneRow ? kHintLeft : kLeft, this),
        Twips::toPixelsY(oneRow ? kTop : kTop + kRowStep, this));
    const int left = Twips::toPixelsX(kLeft, this);
    const int top = Twips::toPixelsY(oneRow ? kGridTop : kGridTop + kRowStep, this);
    const int margin = Twips::toPixelsX(kMargin, this);
    // The grid fills the rest of the window inside the margin, and qMax keeps its size from going
    // negative in a tiny window.
    dg->setGeometry(left, top, qMax(0, width() - left - margin), qMax(0, height() - top - margin));
}

#include "moc_frmFind.cpp"
