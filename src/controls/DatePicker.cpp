/*
 * Keeps the picker's value in m_value, either null or a QDateTime, and mirrors it into the tick
 * box and the date-time edit through display(). display() raises m_showing while it sets the two
 * children, so boxToggled and editChanged ignore the signals it causes and only the user's changes
 * reach the value. setValue, ticking the box and editing the date each end by emitting
 * valueChanged; setCheckBox only redisplays.
 */
#include "DatePicker.h"

#include <Seams.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>

namespace {

// The edit's lowest date stands for "no date": the edit shows its special text for it.
const QDateTime kNone(QDate(1753, 1, 1), QTime(0, 0));

// Only a valid QDateTime or QDate passes, a date as the start of its day; anything else, a date
// held as text included, becomes the null QVariant that means no date.
QVariant normalized(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate && value.toDate().isValid())
        return value.toDate().startOfDay();
    return QVariant();
}

} // namespace

DatePicker::DatePicker(QWidget* parent)
    : QWidget(parent)
    , m_box(new QCheckBox(this))
    , m_edit(new QDateTimeEdit(this))
{
    m_box->setObjectName(QStringLiteral("chkHasDate"));
    m_box->setAccessibleName(QStringLiteral("填写日期"));
    m_box->setToolTip(QStringLiteral("勾选表示有日期;不勾选表示没有日期"));
    m_edit->setObjectName(QStringLiteral("dtpDate"));
    m_edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_edit->setCalendarPopup(true);
    m_edit->setMinimumDateTime(kNone);
    m_edit->setSpecialValueText(QStringLiteral("(无)"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_box);
    layout->addWidget(m_edit, 1);
    setFocusPolicy(Qt::StrongFocus);

    connect(m_box, &QCheckBox::toggled, this, &DatePicker::boxToggled);
    connect(m_edit, &QDateTimeEdit::dateTimeChanged, this, &DatePicker::editChanged);
    // Starts empty, with the box unticked and the edit at kNone showing "(无)", without emitting
    // valueChanged.
    display(QVariant());
}

QDateTime DatePicker::dateTime() const
{
    return m_value.isNull() ? QDateTime() : m_value.toDateTime();
}

void DatePicker::setValue(const QVariant& value)
{
    // Emits even when the new value equals the old one.
    m_value = normalized(value);
    display(m_value);
    emit valueChanged(m_value);
}

void DatePicker::setCheckBox(bool shown)
{
    m_checkBoxShown = shown;
    m_box->setVisible(shown);
    display(m_value);
}

void DatePicker::display(const QVariant& value)
{
    m_showing = true;
    const bool has = !value.isNull();
    m_box->setChecked(has);
    if (has) {
        // Only a real date updates m_lastShown, so emptying the picker keeps the last date for
        // ticking the box again.
        m_lastShown = value.toDateTime();
        m_edit->setDateTime(m_lastShown);
    } else {
        m_edit->setDateTime(kNone);
    }
    // Without the box the user can still pick a date into an empty picker.
    m_edit->setEnabled(has || !m_checkBoxShown);
    // Focus given to the picker goes to the edit while it is usable, else to the box, so tabbing
    // into an empty picker lands on the box.
    setFocusProxy(m_edit->isEnabled() ? static_cast<QWidget*>(m_edit) : m_box);
    m_showing = false;
}

void DatePicker::boxToggled(bool ticked)
{
    if (m_showing)
        return;
    QVariant value;
    if (ticked)
        value = m_lastShown.isValid() ? m_lastShown : Seams::clock().now();
    m_value = normalized(value);
    // display() moves the focus proxy to the edit when ticked, so whether the box had the focus is
    // read first and the focus put back after.
    const bool hadFocus = m_box->hasFocus();
    display(m_value);
    if (ticked && hadFocus)
        m_box->setFocus(Qt::OtherFocusReason);
    emit valueChanged(m_value);
}

void DatePicker::editChanged(const QDateTime& value)
{
    if (m_showing)
        return;
    // Stepping below the first date would make the edit show "(无)" while it still has a date.
    m_value = value.isValid() && value > kNone ? QVariant(value) : QVariant();
    if (!m_value.isNull())
        m_lastShown = value;
    // A null result redraws the picker as empty; a real date is already what the edit shows, so it
    // is not displayed again.
    if (m_value.isNull())
        display(m_value);
    emit valueChanged(m_value);
}

QSize DatePicker::sizeHint() const
{
    const QSize box = m_checkBoxShown ? m_box->sizeHint() : QSize(0, 0);
    const QSize edit = m_edit->sizeHint();
    // The 2 matches the layout spacing set in the constructor; without the box only the edit's
    // size counts.
    return {box.width() + 2 + edit.width(), qMax(box.height(), edit.height())};
}

#include "moc_DatePicker.cpp"
