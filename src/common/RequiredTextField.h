#pragma once

#include <QString>

// A control that the required-field check treats as a text field: it reads the control's text
// and gives it the focus. Plain QLineEdits are text fields by themselves.
class RequiredTextField
{
public:
    virtual ~RequiredTextField() = default;
    virtual QString fieldText() const = 0;
    virtual void focusField() = 0;
};
