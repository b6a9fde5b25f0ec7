#include "ChildForm.h"

#include "mdiFrm.h"

#include <modFunction.h>

ChildForm::ChildForm(QWidget* parent)
    : QWidget(parent)
{
    modFunction::MarkAsForm(this);
}

ChildForm* ChildForm::openWindow(FormCommand command)
{
    auto* main = qobject_cast<mdiFrm*>(window());
    return main ? main->openForm(command) : nullptr;
}

#include "moc_ChildForm.cpp"
