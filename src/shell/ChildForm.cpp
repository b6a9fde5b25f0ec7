#include "ChildForm.h"

#include "modFunction.h"

ChildForm::ChildForm(QWidget* parent)
    : QWidget(parent)
{
    modFunction::MarkAsForm(this);
}
