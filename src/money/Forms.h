#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class QWidget;

// The small forms 收费登记 asks with beyond a message box: a refund of the balance, a deposit
// received, a deposit paid back. A form is a few fields, each typed or chosen; the window reads the
// answers and applies its own rules, asking again with what was typed when one is refused. A
// layer of its own, like the printing: tests put a scripted one in its place; the real one is used
// until a test installs another.
namespace Forms {

struct Field
{
    enum class Kind {
        Text, // a line to type
        Choice, // one of the choices
        EditableChoice, // one of the choices, or another typed
    };
    QString name; // the field's object name
    QString label; // its caption
    Kind kind = Kind::Text;
    QStringList choices;
    QString value; // offered when the form opens; what was typed or chosen when it closes
};

struct Form
{
    QString name; // the box's object name
    QString title;
    QString prompt; // a line above the fields
    QVector<Field> fields;

    // The answer in the field of that name (trimmed), empty for no such field.
    QString value(const QString& field) const;
    void setValue(const QString& field, const QString& value);
};

class Asker
{
public:
    virtual ~Asker() = default;
    // Shows the form; false when the clerk cancels. The fields' values come back with the answers.
    virtual bool ask(QWidget* parent, Form& form) = 0;
};

Asker& asker();
void install(std::unique_ptr<Asker> asker);

} // namespace Forms
