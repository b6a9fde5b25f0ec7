#pragma once

#include <QDateTime>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QDateTimeEdit;

// A date-and-time picker that can also hold no date, as a desktop date picker with its tick box
// does: the box at the left says whether there is a date at all. Unticked, the picker is empty,
// shows "(无)" and its value is null; ticking it again takes the date it showed last, or the
// present moment when it never had one.
//
// A value given to the picker comes back unchanged until the user changes it (seconds included,
// whatever the display shows), so an untouched picker writes back exactly what it was given, and
// an empty one writes no date.
class DatePicker : public QWidget
{
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    // The date and time, or a null QVariant when the picker is empty.
    QVariant value() const { return m_value; }
    // A valid QDateTime or QDate fills the picker; anything else (null, invalid, a text) empties it.
    void setValue(const QVariant& value);

    bool isEmpty() const { return m_value.isNull(); }
    // An invalid QDateTime when empty.
    QDateTime dateTime() const;
    void setDateTime(const QDateTime& value) { setValue(value); }
    void clear() { setValue(QVariant()); }

    // Whether the tick box shows, so that the user may empty the picker (the default). Without it
    // the user can only change the date; the window can still empty it.
    bool hasCheckBox() const { return m_checkBoxShown; }
    void setCheckBox(bool shown);

    QCheckBox* checkBox() const { return m_box; }
    QDateTimeEdit* dateEdit() const { return m_edit; }

    QSize sizeHint() const override;

signals:
    // After every change of the value, by the user or by the window.
    void valueChanged(const QVariant& value);

private:
    void display(const QVariant& value);
    void boxToggled(bool ticked);
    void editChanged(const QDateTime& value);

    QCheckBox* m_box;
    QDateTimeEdit* m_edit;
    QVariant m_value;
    QDateTime m_lastShown; // what ticking the box again brings back
    bool m_checkBoxShown = true;
    bool m_showing = false;
};
