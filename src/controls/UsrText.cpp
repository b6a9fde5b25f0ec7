#include "UsrText.h"

#include <Seams.h>
#include <Twips.h>
#include <Numbers.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QValidator>

namespace {

enum MouseAction { Down, Move, Up };

const char* const kDigitsOnlyRefusal = "该控件只能允许输入数字";

// The desktop colours a stored colour can name (0x80000000 plus the index), as palette roles.
QPalette::ColorRole systemColorRole(quint32 index)
{
    switch (index) {
    case 4: // menu bar
    case 15: // button face
        return QPalette::Button;
    case 5: // window background
        return QPalette::Base;
    case 7: // menu text
    case 9: // active title text
    case 18: // button text
        return QPalette::ButtonText;
    case 8: // window text
        return QPalette::Text;
    case 13: // highlight
        return QPalette::Highlight;
    case 14: // highlighted text
        return QPalette::HighlightedText;
    case 16: // button shadow
        return QPalette::Dark;
    case 17: // grey text
        return QPalette::PlaceholderText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // 3-D dark shadow
        return QPalette::Shadow;
    case 22: // 3-D light
        return QPalette::Midlight;
    case 23: // tooltip text
        return QPalette::ToolTipText;
    case 24: // tooltip background
        return QPalette::ToolTipBase;
    default:
        return QPalette::Window;
    }
}

QColor toQColor(quint32 value, const QPalette& system, QPalette::ColorGroup group)
{
    if (value & 0x80000000u)
        return system.color(group, systemColorRole(value & 0xFFu));
    return QColor(value & 0xFFu, (value >> 8) & 0xFFu, (value >> 16) & 0xFFu);
}

quint32 colorValue(const QVariant& value)
{
    // Layouts may keep a colour as a signed or an unsigned 32-bit number.
    return static_cast<quint32>(value.toLongLong());
}

short shiftState(Qt::KeyboardModifiers modifiers)
{
    short shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (modifiers & Qt::ControlModifier)
        shift |= 2;
    if (modifiers & Qt::AltModifier)
        shift |= 4;
    return shift;
}

short mouseButtons(Qt::MouseButtons buttons)
{
    short result = 0;
    if (buttons & Qt::LeftButton)
        result |= 1;
    if (buttons & Qt::RightButton)
        result |= 2;
    if (buttons & Qt::MiddleButton)
        result |= 4;
    return result;
}

bool isTabKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

// A key held with Ctrl, Alt or the logo key is an editing or menu shortcut (select all, copy,
// paste, undo): it types nothing the box keeps, so the digits check is not for it. Ctrl with Alt
// together is AltGr on some keyboards, which does type characters.
bool isShortcut(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers held
        = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return held != Qt::NoModifier && held != (Qt::ControlModifier | Qt::AltModifier);
}

// In digits-only mode the box keeps full-width digits and points as the ASCII ones they are,
// however they came in: typed, pasted or put there by the window.
class DigitsAsTyped : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = Numbers::normalized(input);
        return Acceptable;
    }
};

// The key code the windows' handlers test against (the keyboard's virtual-key numbers).
short keyCode(const QKeyEvent* event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<short>(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<short>(keypad ? key - Qt::Key_0 + 96 : key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<short>(key - Qt::Key_F1 + 112);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Clear:
        return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Help:
        return 47;
    case Qt::Key_Meta:
        return 91;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    // Shifted digits report the digit key.
    case Qt::Key_ParenRight:
        return 48;
    case Qt::Key_Exclam:
        return 49;
    case Qt::Key_At:
        return 50;
    case Qt::Key_NumberSign:
        return 51;
    case Qt::Key_Dollar:
        return 52;
    case Qt::Key_Percent:
        return 53;
    case Qt::Key_AsciiCircum:
        return 54;
    case Qt::Key_Ampersand:
        return 55;
    case Qt::Key_ParenLeft:
        return 57;
    case Qt::Key_Asterisk:
        return keypad ? 106 : 56;
    case Qt::Key_Plus:
        return keypad ? 107 : 187;
    case Qt::Key_Minus:
        return keypad ? 109 : 189;
    case Qt::Key_Period:
        return keypad ? 110 : 190;
    case Qt::Key_Slash:
        return keypad ? 111 : 191;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 186;
    case Qt::Key_Equal:
        return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 188;
    case Qt::Key_Underscore:
        return 189;
    case Qt::Key_Greater:
        return 190;
    case Qt::Key_Question:
        return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 222;
    default:
        return 0;
    }
}

// The character a key press types, or -1 when it types none. Ctrl with a letter types a control
// character (Ctrl+V is 22) whatever text the platform attaches to it, so that the host sees
// clipboard shortcuts as the codes it knows. Tab moves the focus and Delete and Escape type
// nothing.
int typedCharacter(const QKeyEvent* event)
{
    const int key = event->key();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        return -1;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && key >= Qt::Key_A
        && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).unicode() == 0x7f)
        return -1;
    return text.at(0).unicode();
}

// The key press that types `code`, for a character that a host's handler put in place of the one
// typed.
QKeyEvent keyEventTyping(char16_t code)
{
    const QString text(QChar {code});
    switch (code) {
    case 8:
        return QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, text);
    case 13:
        return QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, text);
    default:
        break;
    }
    if (code >= 1 && code <= 26)
        return QKeyEvent(QEvent::KeyPress, Qt::Key_A + code - 1, Qt::ControlModifier, text);
    const int key = code >= 0x20 && code < 0x7f ? QChar(code).toUpper().unicode() : int(Qt::Key_unknown);
    return QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text);
}

// Enter moves on as Tab does, once the Enter key has been handled: the Tab goes to whatever holds
// the focus by then, so a host that moved the focus itself in its handler moves it one further.
void postTabKeystroke()
{
    QMetaObject::invokeMethod(
        qApp,
        [] {
            QWidget* target = QApplication::focusWidget();
            if (!target)
                return;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            QApplication::sendEvent(target, &press);
            if (QWidget* now = QApplication::focusWidget()) {
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                QApplication::sendEvent(now, &release);
            }
        },
        Qt::QueuedConnection);
}

// Hands an event to the box itself, past the filter.
bool deliverToBox(QLineEdit* box, QEvent* event)
{
    return static_cast<QObject*>(box)->event(event);
}

} // namespace

UsrText::UsrText(QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
{
    m_edit->setObjectName(QStringLiteral("txtText1"));
    m_edit->setMouseTracking(true);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setMinimumHeight(minimumHeightPixels());
    applyBackground(SystemWindowBackground);
    setForeColor(SystemWindowText);
    m_edit->setGeometry(0, 0, width(), height());
}

UsrText::~UsrText()
{
    m_edit->removeEventFilter(this);
}

void UsrText::setIsNumber(bool on)
{
    m_isNumber = on;
    // Text committed by an input method arrives as no key press and could not be examined; in
    // digits-only mode every character has to come as a key.
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, !on);
    if (on && !m_edit->validator())
        m_edit->setValidator(new DigitsAsTyped(m_edit));
    else if (!on && m_edit->validator())
        delete m_edit->validator();
}

void UsrText::setBackColor(quint32 color)
{
    applyBackground(color);
}

void UsrText::applyBackground(quint32 color)
{
    m_backColor = color;
    QPalette palette = m_edit->palette();
    const QPalette system = QApplication::palette(m_edit);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, toQColor(color, system, group));
    m_edit->setPalette(palette);
}

void UsrText::setForeColor(quint32 color)
{
    m_foreColor = color;
    QPalette palette = m_edit->palette();
    const QPalette system = QApplication::palette(m_edit);
    // A disabled box keeps the desktop's grey text.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, toQColor(color, system, group));
    palette.setColor(QPalette::Disabled, QPalette::Text, system.color(QPalette::Disabled, QPalette::Text));
    m_edit->setPalette(palette);
}

short UsrText::appearance() const
{
    return m_edit->hasFrame() ? 1 : 0;
}

void UsrText::setAppearance(short appearance)
{
    if (appearance == 0 || appearance == 1)
        m_edit->setFrame(appearance == 1);
}

short UsrText::alignment() const
{
    const Qt::Alignment horizontal = m_edit->alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignRight)
        return 1;
    if (horizontal & Qt::AlignHCenter)
        return 2;
    return 0;
}

void UsrText::setAlignment(short alignment)
{
    switch (alignment) {
    case 0:
        m_edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    case 1:
        m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case 2:
        m_edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    default:
        break;
    }
}

QString UsrText::text() const
{
    return m_edit->text();
}

void UsrText::setText(const QString& text)
{
    m_edit->setText(text);
}

void UsrText::readProperties(const QVariantMap& bag, const QFont& hostFont)
{
    setBackColor(colorValue(bag.value(QStringLiteral("BackColor"), SystemWindowBackground)));
    setForeColor(colorValue(bag.value(QStringLiteral("ForeColor"), SystemWindowText)));
    setEnabled(bag.value(QStringLiteral("Enabled"), true).toBool());
    const auto font = bag.constFind(QStringLiteral("Font"));
    setFont(font != bag.constEnd() ? font->value<QFont>() : hostFont);
    setAppearance(static_cast<short>(bag.value(QStringLiteral("Appearance"), 1).toInt()));
    setAlignment(static_cast<short>(bag.value(QStringLiteral("Alignment"), 0).toInt()));
    setText(bag.value(QStringLiteral("Text"), QStringLiteral("Text1")).toString());
    setIsStyle(bag.value(QStringLiteral("isStyle"), 2).toInt());
    setIsColorGetFocus(colorValue(bag.value(QStringLiteral("isColorGetFocus"), DefaultFocusColor)));
    setIsNumber(bag.value(QStringLiteral("IsNumber"), false).toBool());
    setIsChangeColorGetFocus(bag.value(QStringLiteral("isChangeColorGetFocus"), true).toBool());
}

QVariantMap UsrText::writeProperties() const
{
    QVariantMap bag;
    const auto put = [&bag](const char* key, const QVariant& value, const QVariant& byDefault) {
        if (value != byDefault)
            bag.insert(QLatin1String(key), value);
    };
    put("BackColor", m_backColor, SystemWindowBackground);
    put("ForeColor", m_foreColor, SystemWindowText);
    put("Enabled", !testAttribute(Qt::WA_ForceDisabled), true);
    // The default font is the one of the window that holds the field.
    const QFont hostFont = parentWidget() ? parentWidget()->font() : QApplication::font();
    if (font() != hostFont)
        bag.insert(QStringLiteral("Font"), font());
    put("Appearance", QVariant::fromValue(appearance()), QVariant::fromValue(short(1)));
    put("Alignment", QVariant::fromValue(alignment()), QVariant::fromValue(short(0)));
    put("Text", text(), QStringLiteral("Text1"));
    put("isStyle", m_isStyle, 2);
    put("isColorGetFocus", m_isColorGetFocus, DefaultFocusColor);
    put("IsNumber", m_isNumber, false);
    put("isChangeColorGetFocus", m_isChangeColorGetFocus, true);
    return bag;
}

void UsrText::focusField()
{
    m_edit->setFocus(Qt::OtherFocusReason);
}

int UsrText::minimumHeightPixels() const
{
    return Twips::toPixelsY(300, this);
}

QSize UsrText::sizeHint() const
{
    const QSize hint = m_edit->sizeHint();
    return {hint.width(), qMax(hint.height(), minimumHeightPixels())};
}

QSize UsrText::minimumSizeHint() const
{
    const QSize hint = m_edit->minimumSizeHint();
    return {hint.width(), qMax(hint.height(), minimumHeightPixels())};
}

void UsrText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int minimum = minimumHeightPixels();
    if (height() < minimum)
        resize(width(), minimum);
    m_edit->setGeometry(0, 0, width(), height());
}

bool UsrText::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::FocusIn: {
        auto* focus = static_cast<QFocusEvent*>(event);
        const bool hadSelection = m_edit->hasSelectedText();
        const int cursor = m_edit->cursorPosition();
        deliverToBox(m_edit, event);
        // The box selects its text by itself when tabbed into; whether it does is this field's
        // style.
        if (!hadSelection && m_edit->hasSelectedText() && m_isStyle != 1 && m_isStyle != 2)
            m_edit->setCursorPosition(cursor);
        focusGained(focus);
        return true;
    }
    case QEvent::FocusOut:
        focusLost(static_cast<QFocusEvent*>(event));
        return false;
    case QEvent::KeyPress:
        return keyPressed(static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() || isTabKey(key))
            return false;
        short code = keyCode(key);
        short shift = shiftState(key->modifiers());
        emit KeyUp(code, shift);
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_leftPressed = true;
            m_afterDblClick = false;
        }
        raiseMouse(mouse, Down);
        return false;
    }
    case QEvent::MouseMove:
        raiseMouse(static_cast<QMouseEvent*>(event), Move);
        return false;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QPointer<UsrText> self(this);
        raiseMouse(mouse, Up);
        if (!self)
            return true;
        // The release that ends a double-click is not a click of its own.
        if (mouse->button() == Qt::LeftButton && m_leftPressed && !m_afterDblClick)
            emit Click();
        if (mouse->button() == Qt::LeftButton) {
            m_leftPressed = false;
            m_afterDblClick = false;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_leftPressed = true;
            m_afterDblClick = true;
            emit DblClick();
        } else {
            raiseMouse(mouse, Down);
        }
        return false;
    }
    default:
        return false;
    }
}

void UsrText::raiseMouse(QMouseEvent* event, int which)
{
    short button = mouseButtons(which == Move ? event->buttons() : Qt::MouseButtons(event->button()));
    short shift = shiftState(event->modifiers());
    const QPoint at = event->position().toPoint();
    float x = static_cast<float>(Twips::fromPixelsX(at.x(), m_edit));
    float y = static_cast<float>(Twips::fromPixelsY(at.y(), m_edit));
    switch (which) {
    case Down:
        emit MouseDown(button, shift, x, y);
        break;
    case Move:
        emit MouseMove(button, shift, x, y);
        break;
    default:
        emit MouseUp(button, shift, x, y);
        break;
    }
}

void UsrText::focusGained(QFocusEvent* event)
{
    const bool returning
        = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    if (returning && m_hasFocus)
        return; // back from a message box, a menu or another program: the field never left
    m_hasFocus = true;
    if (m_isChangeColorGetFocus)
        applyBackground(m_isColorGetFocus);
    if (m_isStyle == 1 || m_isStyle == 2)
        m_edit->setSelection(0, m_edit->text().length());
}

void UsrText::focusLost(QFocusEvent* event)
{
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    m_hasFocus = false;
    // The desktop's window background, not the stored BackColor.
    if (m_isChangeColorGetFocus)
        applyBackground(SystemWindowBackground);
}

bool UsrText::keyPressed(QKeyEvent* event)
{
    if (isTabKey(event))
        return false;
    QPointer<UsrText> self(this);
    const auto consumed = [event] {
        event->accept();
        return true;
    };

    short code = keyCode(event);
    short shift = shiftState(event->modifiers());
    emit KeyDown(code, shift);
    if (!self)
        return consumed();

    const int asTyped = typedCharacter(event);
    if (asTyped < 0)
        return false;
    // A full-width digit from a Chinese input method is, to a digits-only field and its host, the
    // digit it shows.
    const int typed = m_isNumber ? Numbers::normalized(QChar(char16_t(asTyped))).unicode() : asTyped;

    const bool enter = typed == 13;
    const bool moveOn = enter && (m_isStyle == 0 || m_isStyle == 2);
    if (moveOn)
        postTabKeystroke();
    if (enter) {
        emit EnterClick();
        if (!self)
            return consumed();
    }
    short character = static_cast<short>(typed);
    emit KeyPress(character);
    if (!self)
        return consumed();

    // A host that set the code to 0 typed nothing; there is nothing to examine.
    if (m_isNumber && character != 0 && character != 13 && character != 8 && !isShortcut(event)) {
        const char16_t c = static_cast<char16_t>(static_cast<quint16>(character));
        if (!Numbers::isDigitOrPoint(QChar {c})) {
            Seams::dialogs().plainMessage(this, QString::fromUtf8(kDigitsOnlyRefusal));
            if (!self)
                return consumed();
            character = 0;
        }
    }

    if (character == 0)
        return consumed();
    if (character == static_cast<short>(asTyped)) {
        if (!moveOn)
            return false; // the box takes the key as it came
        // The Enter that moved the focus on is the field's own: it does not go on to the
        // window (a dialog would take it for its default button).
        deliverToBox(m_edit, event);
        return consumed();
    }
    QKeyEvent changed = keyEventTyping(static_cast<char16_t>(static_cast<quint16>(character)));
    deliverToBox(m_edit, &changed);
    event->setAccepted(moveOn || changed.isAccepted());
    return true;
}

#include "moc_UsrText.cpp"
