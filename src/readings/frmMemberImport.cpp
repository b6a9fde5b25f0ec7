/*
 * Imports residents from a spreadsheet. A SheetSource picks the file and its column for each of
 * the eleven register fields; the check button runs ResidentImport::check over the whole sheet;
 * the grid shows each line with its result. m_residents is the state the slots share: emptied
 * whenever the sheet or the columns change, filled by a check, and written by import. Import is
 * enabled only while it holds lines and none is refused. After a successful write the list is
 * cleared.
 */
#include "frmMemberImport.h"

#include "SheetSource.h"

#include <BusyCursor.h>
#include <ErrorReport.h>
#include <Twips.h>
#include <modFunction.h>

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmMemberImport::frmMemberImport(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmMemberImport"));
    setWindowTitle(QStringLiteral("导入住户"));
    // The eleven column boxes are named in the register's order, the same order as the grid
    // headings after 行号.
    m_source = new SheetSource(ResidentImport::fields(),
        {QStringLiteral("comNumberColumn"), QStringLiteral("comNameColumn"), QStringLiteral("comSexColumn"),
            QStringLiteral("comAgeColumn"), QStringLiteral("comPhoneColumn"),
            QStringLiteral("comNationColumn"), QStringLiteral("comNoteColumn"),
            QStringLiteral("comMovedInColumn"), QStringLiteral("comMovedOutColumn"),
            QStringLiteral("comBuildingColumn"), QStringLiteral("comRoomColumn")},
        4, this);
    m_check = new QPushButton(QStringLiteral("按这些列检查"), this);
    m_check->setObjectName(QStringLiteral("IsBCheck"));
    m_check->setEnabled(false);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("dg"));
    m_grid->setAccessibleName(QStringLiteral("表中的住户"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the list for the import button, as everywhere in the window.
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->setVisible(false);
    // Rows are 300 twips high, converted to pixels for this widget's screen.
    m_grid->verticalHeader()->setDefaultSectionSize(Twips::toPixelsY(300, this));
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_report = new QLabel(this);
    m_report->setObjectName(QStringLiteral("lblReport"));
    m_report->setWordWrap(true);
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_import = new QPushButton(QStringLiteral("导入"), this);
    m_import->setObjectName(QStringLiteral("IsBImport"));
    m_import->setEnabled(false);

    auto* checkRow = new QHBoxLayout;
    checkRow->addStretch(1);
    checkRow->addWidget(m_check);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_report, 1);
    bottom->addWidget(m_import, 0, Qt::AlignTop);
    auto* outer = new QVBoxLayout(this);
    // A 120-twip margin on every side.
    outer->setContentsMargins(Twips::toPixelsX(120, this), Twips::toPixelsY(120, this),
        Twips::toPixelsX(120, this), Twips::toPixelsY(120, this));
    outer->addWidget(m_source);
    outer->addLayout(checkRow);
    outer->addWidget(m_grid, 1);
    outer->addLayout(bottom);

    connect(m_source, &SheetSource::sheetChanged, this, &frmMemberImport::sheetChanged);
    // Results checked against other columns no longer hold, so they are dropped; showLines then
    // empties the grid and disables import.
    connect(m_source, &SheetSource::columnsChanged, this, [this] {
        m_residents.clear();
        showLines();
    });
    connect(m_check, &QPushButton::clicked, this, &frmMemberImport::checkLines);
    connect(m_import, &QPushButton::clicked, this, &frmMemberImport::importResidents);
}

bool frmMemberImport::Form_Load()
{
    m_report->setText(
        QStringLiteral("请选择住户表格文件(.xlsx 或 .csv),按“读取”。表的第一行是标题,"
                       "列与住户信息相同:编号、名字、性别、年龄、联系电话、民族、备注、入住日期、迁出日期、"
                       "楼号、房间号。"));
    m_source->txtFile()->setFocus(Qt::OtherFocusReason);
    return true;
}

void frmMemberImport::sheetChanged()
{
    m_residents.clear();
    showLines();
    // Checking needs a loaded sheet; any earlier results were dropped above.
    m_check->setEnabled(m_source->hasSheet());
    if (m_source->hasSheet())
        m_check->setFocus(Qt::OtherFocusReason);
}

void frmMemberImport::checkLines()
{
    const QVector<int> columns = m_source->columns();
    // A non-empty text names the required columns still unchosen, and nothing is checked then.
    const QString missing = ResidentImport::missing(columns);
    if (!missing.isEmpty()) {
        modFunction::ShowMessage(missing + QStringLiteral(",请在上面选择。"), 64, this);
        return;
    }
    ErrorReport::guard(this, QStringLiteral("检查住户表格"), [&] {
        const BusyCursor busy;
        // Every line is checked against the database with the chosen columns, and the results
        // replace m_residents.
        m_residents = ResidentImport::check(modFunction::Db(), m_source->sheet(), columns);
    });
    showLines();
}

void frmMemberImport::showLines()
{
    // This order must match the cells list built for each row below.
    const QStringList headings {QStringLiteral("行号"), QStringLiteral("编号"), QStringLiteral("名字"),
        QStringLiteral("性别"), QStringLiteral("年龄"), QStringLiteral("联系电话"), QStringLiteral("民族"),
        QStringLiteral("备注"), QStringLiteral("入住日期"), QStringLiteral("迁出日期"),
        QStringLiteral("楼号"), QStringLiteral("房间号"), QStringLiteral("检查结果")};
    m_grid->clear();
    m_grid->setColumnCount(int(headings.size()));
    m_grid->setHorizontalHeaderLabels(headings);
    m_grid->setRowCount(int(m_residents.size()));
    for (int r = 0; r < m_residents.size(); ++r) {
        const ResidentImport::Resident& p = m_residents[r];
        const QStringList cells {QString::number(p.line), p.number, p.name, p.sex, p.age.toString(), p.phone,
            p.nation, p.note, p.movedIn.toString(), p.movedOut.toString(), p.building, p.room,
            p.problem.isEmpty() ? QStringLiteral("可以导入") : p.problem};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every cell of a refused line is tinted, so the whole row stands out.
            if (!p.problem.isEmpty())
                item->setBackground(QBrush(QColor(255, 214, 214)));
            m_grid->setItem(r, c, item);
        }
    }
    m_grid->resizeColumnsToContents();
    const int refused = ResidentImport::refusedCount(m_residents);
    // Enabled only with lines and no refused one, so the sheet goes in whole or not at all.
    m_import->setEnabled(!m_residents.isEmpty() && refused == 0);
    if (m_residents.isEmpty())
        m_report->setText(
            m_source->hasSheet() ? QStringLiteral("请核对各列,然后按“按这些列检查”。") : QString());
    else
        m_report->setText(ResidentImport::report(m_residents));
}

void frmMemberImport::importResidents()
{
    // Repeats the button's rule, so nothing is written unless every line passed.
    if (m_residents.isEmpty() || ResidentImport::refusedCount(m_residents) > 0)
        return;
    // Only a reply of 6 from the confirmation goes on; any other leaves everything as it was.
    if (modFunction::ShowMessage(
            QStringLiteral("把表中的 %1 位住户导入住户信息吗?").arg(m_residents.size()), 36, this)
        != 6)
        return;
    int written = 0;
    const bool done = ErrorReport::guard(this, QStringLiteral("导入住户"), [&] {
        const BusyCursor busy;
        written = ResidentImport::write(modFunction::Db(), m_residents);
    });
    if (!done)
        return;
    if (written == 0) {
        // Another workstation took a number meanwhile: the lines say which.
        showLines();
        modFunction::ShowMessage(
            QStringLiteral("其他工作站刚刚录入了表中的业主编号,没有导入任何住户。"), 64, this);
        return;
    }
    // Cleared after a write, so the same lines cannot be imported twice; showLines then disables
    // import.
    m_residents.clear();
    showLines();
    // Set after showLines, which would otherwise leave the report empty or with the check prompt.
    m_report->setText(QStringLiteral("已导入 %1 位住户。").arg(written));
    modFunction::ShowMessage(QStringLiteral("已导入 %1 位住户。").arg(written), 64, this);
}

#include "moc_frmMemberImport.cpp"
