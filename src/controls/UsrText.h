#pragma once

#include <RequiredTextField.h>

#include <QFont>
#include <QVariantMap>
#include <QWidget>

class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;

// The program's own one-line entry field. It wraps one text box, txtText1, that always fills the
// control, and adds to it: a background colour while it has the focus, the whole text selected
// when it gets the focus, Enter moving on to the next field as Tab does, and a digits-only mode.
// The box's mouse and keyboard events reach the host again through the signals below, with the
// arguments windows of this program expect (key codes, shift state 1 Shift / 2 Ctrl / 4 Alt,
// mouse buttons 1 left / 2 right / 4 middle, positions in twips from the box's top-left corner).
//
// Colours are 32-bit values with red in the low byte; 0x80000005 and 0x80000008 stand for the
// desktop's window background and window text. Enabled and Font are the widget's own enabled
// state and font, which the box inherits.
class UsrText : public QWidget, public RequiredTextField
{
    Q_OBJECT
    // What a property browser shows for the field's own settings.
    Q_CLASSINFO("isStyle", "文本框的类型,是否是响应会车,获得焦点全选")
    Q_CLASSINFO("isColorGetFocus", "文本获得焦点时变色")
    Q_CLASSINFO("isChangeColorGetFocus", "是否变色")
    Q_PROPERTY(int isStyle READ isStyle WRITE setIsStyle)
    Q_PROPERTY(quint32 isColorGetFocus READ isColorGetFocus WRITE setIsColorGetFocus)
    Q_PROPERTY(bool isChangeColorGetFocus READ isChangeColorGetFocus WRITE setIsChangeColorGetFocus)
    Q_PROPERTY(bool isNumber READ isNumber WRITE setIsNumber)
    Q_PROPERTY(quint32 BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(quint32 ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(short Appearance READ appearance WRITE setAppearance)
    Q_PROPERTY(short Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(QString Text READ text WRITE setText)

public:
    static constexpr quint32 SystemWindowBackground = 0x80000005u;
    static constexpr quint32 SystemWindowText = 0x80000008u;
    static constexpr quint32 DefaultFocusColor = 14608364u; // red 236, green 231, blue 222

    explicit UsrText(QWidget* parent = nullptr);
    ~UsrText() override;

    // 0: Enter moves on, no selection on focus; 1: selection on focus only; 2: both; else neither.
    int isStyle() const { return m_isStyle; }
    void setIsStyle(int style) { m_isStyle = style; }
    // The background while the field has the focus.
    quint32 isColorGetFocus() const { return m_isColorGetFocus; }
    void setIsColorGetFocus(quint32 color) { m_isColorGetFocus = color; }
    // Whether the background changes with the focus at all.
    bool isChangeColorGetFocus() const { return m_isChangeColorGetFocus; }
    void setIsChangeColorGetFocus(bool on) { m_isChangeColorGetFocus = on; }
    bool isNumber() const { return m_isNumber; }
    void setIsNumber(bool on);

    quint32 backColor() const { return m_backColor; }
    void setBackColor(quint32 color);
    quint32 foreColor() const { return m_foreColor; }
    void setForeColor(quint32 color);
    // 0 flat, 1 three-dimensional.
    short appearance() const;
    void setAppearance(short appearance);
    // 0 left, 1 right, 2 centred; other values are ignored.
    short alignment() const;
    void setAlignment(short alignment);
    QString text() const;
    void setText(const QString& text);

    QLineEdit* txtText1() const { return m_edit; }

    // The design values a window keeps with its layout. A missing key yields its default; the
    // hosting window's font is the default font. Values equal to their default are not written.
    void readProperties(const QVariantMap& bag, const QFont& hostFont);
    QVariantMap writeProperties() const;

    QString fieldText() const override { return text(); }
    void focusField() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Click();
    void DblClick();
    void KeyDown(short& keyCode, short& shift);
    void KeyPress(short& keyAscii);
    void KeyUp(short& keyCode, short& shift);
    void MouseDown(short& button, short& shift, float& x, float& y);
    void MouseMove(short& button, short& shift, float& x, float& y);
    void MouseUp(short& button, short& shift, float& x, float& y);
    void EnterClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool keyPressed(QKeyEvent* event);
    void focusGained(QFocusEvent* event);
    void focusLost(QFocusEvent* event);
    void raiseMouse(QMouseEvent* event, int which);
    void applyBackground(quint32 color);
    int minimumHeightPixels() const;

    QLineEdit* m_edit;
    int m_isStyle = 2;
    quint32 m_isColorGetFocus = DefaultFocusColor;
    bool m_isChangeColorGetFocus = true;
    bool m_isNumber = false;
    quint32 m_backColor = SystemWindowBackground;
    quint32 m_foreColor = SystemWindowText;
    // Whether the box holds the focus as far as the host is concerned: a message box or another
    // program taking the focus for a while does not count as leaving the field.
    bool m_hasFocus = false;
    bool m_leftPressed = false;
    bool m_afterDblClick = false;
};
