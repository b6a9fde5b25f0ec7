/*
 * A readings form that takes its lines from a meter reader's spreadsheet. A SheetSource loads the
 * file and shows a box for each of building, room, number and reading. The check button turns the
 * boxes into m_columns, the confirmed columns. readRows then builds the lines from the sheet with
 * those columns and matches them to places through ReadingSheet::forPlaces. Loading another sheet
 * drops the confirmed columns, and hasUnsavedWork also counts matched lines whose reading is not
 * yet saved.
 */
#include "frmReadingImport.h"

#include "ReadingModel.h"
#include "ReadingTable.h"
#include "SheetSource.h"

#include <UsrText.h>
#include <modFunction.h>

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Positions follow the order of the box names given to SheetSource at construction: building,
// room, number, reading. chosen must hold at least four entries.
ReadingImport::Columns columnsOf(const QVector<int>& chosen)
{
    ReadingImport::Columns c;
    c.building = chosen[0];
    c.room = chosen[1];
    c.number = chosen[2];
    c.reading = chosen[3];
    return c;
}

} // namespace

frmReadingImport::frmReadingImport(QWidget* parent)
    : ReadingForm(parent)
{
    setObjectName(QStringLiteral("frmReadingImport"));
    setWindowTitle(QStringLiteral("导入读数"));
    m_source = new SheetSource(ReadingImport::fields(),
        {QStringLiteral("comBuildingColumn"), QStringLiteral("comRoomColumn"),
            QStringLiteral("comNumberColumn"), QStringLiteral("comReadingColumn")},
        4, this);
    // The source spans six grid columns on row 0 and the check button row 1, so buildShared is
    // given row 2 for the controls that follow.
    fields()->addWidget(m_source, 0, 0, 1, 6);
    m_check = new QPushButton(QStringLiteral("按这些列检查"), this);
    m_check->setObjectName(QStringLiteral("IsBCheck"));
    m_check->setEnabled(false);
    fields()->addWidget(m_check, 1, 0, 1, 6, Qt::AlignRight);
    buildShared(2);

    // SheetSource asks this before replacing the sheet, so mayDiscard decides whether unsaved
    // lines may go.
    m_source->setMayReplace([this] { return mayDiscard(); });
    connect(m_source, &SheetSource::sheetChanged, this, &frmReadingImport::sheetChanged);
    connect(m_source, &SheetSource::columnsChanged, this, [this] {
        // Other columns are confirmed anew.
        m_check->setEnabled(m_source->hasSheet());
    });
    connect(m_check, &QPushButton::clicked, this, &frmReadingImport::confirmColumns);
    clearRows(QStringLiteral("请选择抄表员的表格文件(.xlsx 或 .csv),按“读取”。"));
}

void frmReadingImport::sheetChanged()
{
    // Columns confirmed for the previous sheet no longer apply, and readRows refuses until they
    // are confirmed again.
    m_columns.reset();
    m_check->setEnabled(m_source->hasSheet());
    clearRows(m_source->hasSheet() ? QStringLiteral("请核对各列,选好收费项目和日期,然后按“按这些列检查”。")
                                   : QStringLiteral("请选择抄表员的表格文件(.xlsx 或 .csv),按“读取”。"));
    if (m_source->hasSheet())
        m_check->setFocus(Qt::OtherFocusReason);
}

void frmReadingImport::confirmColumns()
{
    const ReadingImport::Columns chosen = columnsOf(m_source->columns());
    const QString missing = ReadingImport::missing(chosen);
    if (!missing.isEmpty()) {
        modFunction::ShowMessage(missing + QStringLiteral(",请在上面选择。"), 64, this);
        return;
    }
    // Asked before m_columns changes, so declining keeps both the old columns and the lines shown.
    if (!mayDiscard())
        return;
    m_columns = chosen;
    reload();
    // On to the lines, or to the item when none is chosen yet.
    if (model()->isEmpty())
        comSubject()->setFocus(Qt::OtherFocusReason);
    else
        dg()->setFocus(Qt::OtherFocusReason);
}

bool frmReadingImport::hasUnsavedWork() const
{
    if (ReadingForm::hasUnsavedWork())
        return true;
    // A line recorded comes back without its reading after the save; one still holding a reading
    // for a household has not been written.
    const ReadingSheet& sheet = model()->sheet();
    for (int i = 0; i < sheet.size(); ++i) {
        if (sheet.row(i).place == ReadingPlace::Found && !sheet.row(i).entry.trimmed().isEmpty())
            return true;
    }
    return false;
}

std::optional<ReadingSheet> frmReadingImport::readRows(
    const ReadingItem& item, const QDate& date, QString* why)
{
    // Both a confirmed column set and a loaded sheet are needed; why tells the clerk which step is
    // missing.
    if (!m_columns || !m_source->hasSheet()) {
        *why = QStringLiteral("请先读取表格并按“按这些列检查”。");
        return std::nullopt;
    }
    // Fixed items take no reading, so a sheet cannot be imported for them.
    if (item.kind == ReadingItem::Kind::Fixed) {
        *why = QStringLiteral("“%1”是固定收费的项目,不需要读数,请在“抄表录入”中全楼收取。").arg(item.name);
        return std::nullopt;
    }
    const QList<ReadingRow> rows = ReadingImport::rows(m_source->sheet(), *m_columns);
    if (rows.isEmpty()) {
        *why = QStringLiteral("表中标题行下面没有内容。");
        return std::nullopt;
    }
    // Lines are matched to places by forPlaces; rowKey keys each by its line in the sheet.
    return ReadingSheet::forPlaces(item, date, rows);
}

#include "moc_frmReadingImport.cpp"
