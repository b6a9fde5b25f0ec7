/*
 * Builds the meter-reading form for one building. The building combo sits in row 0 ahead of the
 * fields built by buildShared, and a change of its text is passed on to sourceChanged. Form_Load
 * fills the combo before any rows are shown. sourceKey and restoreSourceKey let the base form read
 * and put back the chosen building. readRows turns the trimmed building text into a ReadingSheet,
 * or into a reason why there is none.
 */
#include "frmReadings.h"

#include "ReadingTable.h"

#include <ErrorReport.h>
#include <TypedCombo.h>
#include <UsrText.h>
#include <modFunction.h>

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

frmReadings::frmReadings(QWidget* parent)
    : ReadingForm(parent)
{
    setObjectName(QStringLiteral("frmReadings"));
    setWindowTitle(QStringLiteral("抄表录入"));
    // A typed building is looked up as it stands, never completed to another one.
    m_building = TypedCombo::make("comCategory", this);
    addField(0, 0, QStringLiteral("楼号"), "lblCategory", m_building);
    // The building already holds row 0, so buildShared is given 1.
    buildShared(1);
    connect(m_building, &QComboBox::currentTextChanged, this, &frmReadings::sourceChanged);
}

bool frmReadings::Form_Load()
{
    if (!ReadingForm::Form_Load())
        return false;
    const bool loaded = ErrorReport::guard(this, QStringLiteral("打开抄表录入"), [this] {
        // Blocked so that refilling the list does not call sourceChanged once for each building
        // added.
        const QSignalBlocker quiet(m_building);
        modFunction::FillCategoryCombo(m_building);
    });
    // The prompt and the focus are set only when the list was filled without an error.
    if (loaded) {
        clearRows(QStringLiteral("请选择楼号和收费项目。"));
        m_building->setFocus(Qt::OtherFocusReason);
    }
    return loaded;
}

QString frmReadings::sourceKey() const
{
    return m_building->currentText();
}

void frmReadings::restoreSourceKey(const QString& building)
{
    restoreText(m_building, building);
}

std::optional<ReadingSheet> frmReadings::readRows(const ReadingItem& item, const QDate& date, QString* why)
{
    // A blank or all-space building is refused before any lookup, with a reason for the caller.
    if (m_building->currentText().trimmed().isEmpty()) {
        *why = QStringLiteral("请选择楼号。");
        return std::nullopt;
    }
    std::optional<ReadingSheet> sheet
        = ReadingSheet::forBuilding(item, date, m_building->currentText().trimmed());
    // An unknown building gives no sheet. A known building with no rooms gives a sheet of size 0,
    // which is dropped below. Either way *why explains the empty result.
    if (!sheet)
        *why = QStringLiteral("没有“%1”这个楼号。").arg(m_building->currentText().trimmed());
    else if (sheet->size() == 0)
        *why = QStringLiteral("这栋楼还没有房间。");
    if (sheet && sheet->size() == 0)
        return std::nullopt;
    return sheet;
}

#include "moc_frmReadings.cpp"
