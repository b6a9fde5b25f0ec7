/*
 * Looks up form fields by name and holds one process-wide Asker in a function-local slot. asker()
 * creates the RealAsker, which runs a FormDialog modally, the first time the slot is empty.
 * install() replaces whatever the slot holds.
 */
#include "Forms.h"

#include "FormDialog.h"

namespace Forms {

namespace {

class RealAsker : public Asker
{
public:
    bool ask(QWidget* parent, Form& form) override
    {
        FormDialog dialog(form, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The form is overwritten only on acceptance; after a cancel the caller's form is
        // unchanged.
        form = dialog.answer();
        return true;
    }
};

std::unique_ptr<Asker>& slot()
{
    static std::unique_ptr<Asker> layer;
    return layer;
}

} // namespace

QString Form::value(const QString& field) const
{
    for (const Field& f : fields) {
        // The first field with the name wins, and its value is trimmed.
        if (f.name == field)
            return f.value.trimmed();
    }
    return {};
}

void Form::setValue(const QString& field, const QString& value)
{
    for (Field& f : fields) {
        // Every field with the name is set, and nothing happens when none has it.
        if (f.name == field)
            f.value = value;
    }
}

Asker& asker()
{
    if (!slot())
        slot() = std::make_unique<RealAsker>();
    return *slot();
}

void install(std::unique_ptr<Asker> layer)
{
    slot() = std::move(layer);
}

} // namespace Forms
