#pragma once

#include <QObject>

class QWidget;

// Enter in a field moves on to the next field in tab order, as the validated text field does by
// itself, for the fields that are no validated text fields: combo boxes and date pickers. A field
// made of parts (a date picker's tick box and its date) is left whole, never part by part.
class EnterMovesOn : public QObject
{
    Q_OBJECT
public:
    static void install(QWidget* field);

    // The focus goes to the control after `field` in tab order within its window (or its child
    // window in the main window), past the field's own parts; Tab would stop in a date's parts.
    static void moveOn(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterMovesOn(QWidget* field);
    QWidget* m_field;
};
