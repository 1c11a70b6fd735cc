/*
 * Provides the form controls the screens use, each a Qt widget extended with events that a handler
 * can be bound to by name through bindEvent. It also holds helpers for colour names, glyph strips
 * and cursor placement in masked edits. Qt signals raise the events and run the bound handler
 * inside guarded(). Edits raise OnChange only when the text really changes; radio and flat buttons
 * raise OnClick on clicks; the combo raises OnChange on activated.
 */
#include "controls.h"

#include "errors.h"
#include "mask.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

// ---------------------------------------------------------------------------------------------
// Colours

QColor systemColor(const QString &name)
{
    // Known names map to the running application's palette or to fixed colours; any other name
    // goes to QColor, which accepts forms such as "#ff0000" or "red".
    const QPalette pal = QGuiApplication::palette();
    if (name == QLatin1String("clInfoBk"))
        return pal.color(QPalette::ToolTipBase);
    if (name == QLatin1String("clBtnFace"))
        return pal.color(QPalette::Button);
    if (name == QLatin1String("clWindow"))
        return pal.color(QPalette::Base);
    if (name == QLatin1String("clWindowText"))
        return pal.color(QPalette::WindowText);
    if (name == QLatin1String("clBlue"))
        return QColor(0, 0, 255);
    if (name == QLatin1String("clRed"))
        return QColor(255, 0, 0);
    if (name == QLatin1String("clBlack"))
        return QColor(0, 0, 0);
    return QColor(name);
}

// Sets only the Base role, the background of entry fields, in all three colour groups, so an
// inactive or disabled control keeps the colour; an empty name leaves the palette untouched.
void applyControlColor(QWidget *widget, const QString &colorName)
{
    if (colorName.isEmpty())
        return;
    QPalette pal = widget->palette();
    const QColor c = systemColor(colorName);
    pal.setColor(QPalette::Active, QPalette::Base, c);
    pal.setColor(QPalette::Inactive, QPalette::Base, c);
    pal.setColor(QPalette::Disabled, QPalette::Base, c);
    widget->setPalette(pal);
}

// ---------------------------------------------------------------------------------------------
// Simple containers

TLabel::TLabel(QWidget *parent)
    : QLabel(parent)
{}

void TLabel::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    adjustToCaption();
}

// Fits the width to the size hint, keeping the right edge when right-aligned, the centre when
// centred, else the left edge; the height only grows. A right-aligned label at x 10..109 with a
// hint 60 wide ends at x 50..109.
void TLabel::adjustToCaption()
{
    if (!m_autoSize || wordWrap() || text().isEmpty())
        return;
    const QSize hint = sizeHint();
    QRect r = geometry();
    const int height = qMax(r.height(), hint.height());
    if (alignment() & Qt::AlignRight)
        r.setLeft(r.right() + 1 - hint.width());
    else if (alignment() & Qt::AlignHCenter)
        r = QRect(r.center().x() - hint.width() / 2, r.top(), hint.width(), height);
    else
        r.setWidth(hint.width());
    r.setHeight(height);
    setGeometry(r);
}

void TLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A font change alters the size hint, so the size is recomputed.
    if (event->type() == QEvent::FontChange)
        adjustToCaption();
}

TGroupBox::TGroupBox(QWidget *parent)
    : QGroupBox(parent)
{}

TPanel::TPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
}

TBevel::TBevel(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
}

// ---------------------------------------------------------------------------------------------
// TEdit / TMaskEdit

TEdit::TEdit(QWidget *parent)
    : QLineEdit(parent)
    , TWinControl(this)
{
    // A masked edit also emits textChanged for a rejected keystroke: only a real change of the
    // text raises the change event.
    connect(this, &QLineEdit::textChanged, this, &TEdit::textChangedSlot);
}

QStringList TEdit::eventNames() const
{
    return TWinControl::eventNames() << QStringLiteral("OnChange");
}

TEventSource::BindResult TEdit::bindEvent(const QString &event, const std::any &handler)
{
    // Other names fall to TWinControl, which binds the events common to controls.
    if (event == QLatin1String("OnChange"))
        return assign(OnChange, handler);
    return TWinControl::bindEvent(event, handler);
}

void TEdit::setColor(const QString &c)
{
    m_color = c;
    applyControlColor(this, c);
}

void TEdit::textChangedSlot(const QString &text)
{
    // Filters textChanged emissions that carry unchanged text, so OnChange fires once per real
    // change.
    if (text == m_lastText)
        return;
    m_lastText = text;
    if (OnChange)
        guarded([&] { OnChange(this); });
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    // When dispatchKeyDown returns true the key was handled, and the edit must not process it.
    if (dispatchKeyDown(event))
        return;
    QLineEdit::keyPressEvent(event);
}

TMaskEdit::TMaskEdit(QWidget *parent)
    : TEdit(parent)
{}

void TMaskEdit::mouseReleaseEvent(QMouseEvent *event)
{
    TEdit::mouseReleaseEvent(event);
    // Runs after the base class has placed the cursor.
    keepClickedCursorInEntry(this);
}

// Moves a click-placed cursor back to the first input position after what was typed; with mask
// "99/99/9999;_" and shown "12/0_/____", a click at the end moves it to 4.
void keepClickedCursorInEntry(QLineEdit *edit)
{
    const QString mask = edit->inputMask();
    if (mask.isEmpty() || edit->hasSelectedText())
        return;
    // The display positions that take a character ("99/99/9999": all but the slashes).
    const qsizetype separator = mask.lastIndexOf(QLatin1Char(';'));
    const QString pattern = separator < 0 ? mask : mask.left(separator);
    const QChar blank =
        separator < 0 || separator + 1 >= mask.size() ? QLatin1Char(' ') : mask.at(separator + 1);
    QList<bool> takes;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A backslash makes the next character literal, taking no input; the case modifiers ">",
        // "<" and "!" occupy no display position.
        if (c == QLatin1Char('\\')) {
            ++i;
            takes << false;
        } else if (c != QLatin1Char('>') && c != QLatin1Char('<') && c != QLatin1Char('!')) {
            takes << QStringLiteral("AaNnXx90DdHhBb#").contains(c);
        }
    }
    const QString shown = edit->displayText();
    int first = -1;
    int lastEntered = -1;
    for (int i = 0; i < takes.size() && i < shown.size(); ++i) {
        if (!takes.at(i))
            continue;
        if (first < 0)
            first = i;
        if (shown.at(i) != blank)
            lastEntered = i;
    }
    int target = first;
    // With something entered, the target is the next input position after it, or the end of the
    // text when none follows.
    if (lastEntered >= 0) {
        target = int(shown.size());
        for (int i = lastEntered + 1; i < takes.size(); ++i)
            if (takes.at(i)) {
                target = i;
                break;
            }
    }
    // Only moves the cursor back; a click left of the target stays where it is.
    if (target >= 0 && edit->cursorPosition() > target)
        edit->setCursorPosition(target);
}

void TMaskEdit::setEditMask(const QString &mask)
{
    m_editMask = mask;
    // setInputMask changes the maximum length, so when the mask is removed the previous limit is
    // put back.
    const int keepMax = maxLength();
    setInputMask(qtInputMask(mask));
    if (mask.isEmpty())
        setMaxLength(keepMax);
}

// ---------------------------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(QWidget *parent)
    : QRadioButton(parent)
    , TWinControl(this)
{
    // Runs on clicked, which a user click or click() emits, but setChecked does not.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            guarded([&] { OnClick(this); });
    });
    // Keeps the focus policy in step with the checked state, whether it changes by click or by
    // code.
    connect(this, &QAbstractButton::toggled, this, [this] { updateFocusPolicy(); });
    updateFocusPolicy();
}

QStringList TRadioButton::eventNames() const
{
    return TWinControl::eventNames() << QStringLiteral("OnClick");
}

TEventSource::BindResult TRadioButton::bindEvent(const QString &event, const std::any &handler)
{
    if (event == QLatin1String("OnClick"))
        return assign(OnClick, handler);
    return TWinControl::bindEvent(event, handler);
}

void TRadioButton::updateFocusPolicy()
{
    // The checked button is its group's tab stop; the others take the focus only by mouse.
    setFocusPolicy(isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioButton::keyPressEvent(QKeyEvent *event)
{
    if (dispatchKeyDown(event))
        return;
    QRadioButton::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TComboBox

TComboBox::TComboBox(QWidget *parent)
    : QComboBox(parent)
    , TWinControl(this)
{
    // activated comes from a user's pick, not from setCurrentIndex, so code changing the index
    // raises no OnChange unless it emits activated itself.
    connect(this, &QComboBox::activated, this, [this] {
        if (OnChange)
            guarded([&] { OnChange(this); });
    });
}

QStringList TComboBox::eventNames() const
{
    return TWinControl::eventNames() << QStringLiteral("OnChange");
}

TEventSource::BindResult TComboBox::bindEvent(const QString &event, const std::any &handler)
{
    if (event == QLatin1String("OnChange"))
        return assign(OnChange, handler);
    return TWinControl::bindEvent(event, handler);
}

void TComboBox::keyPressEvent(QKeyEvent *event)
{
    if (dispatchKeyDown(event))
        return;
    QComboBox::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TButtonFlat

QIcon glyphIcon(const QString &resource, int numGlyphs)
{
    // The resource is a horizontal strip of equal-width images; the first is the normal icon, the
    // second the disabled one. A 32-pixel strip with 2 glyphs gives two 16-wide images; a missing
    // resource gives a null icon.
    QPixmap strip(resource);
    if (strip.isNull())
        return {};
    // A count below 1 is treated as 1.
    const int n = qMax(1, numGlyphs);
    const int w = strip.width() / n;
    QIcon icon;
    icon.addPixmap(strip.copy(0, 0, w, strip.height()), QIcon::Normal);
    if (n > 1)
        icon.addPixmap(strip.copy(w, 0, w, strip.height()), QIcon::Disabled);
    return icon;
}

TButtonFlat::TButtonFlat(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    // Flat buttons never take focus, so clicking one leaves focus on the entry control.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            guarded([&] { OnClick(this); });
    });
}

QStringList TButtonFlat::eventNames() const
{
    // Only OnClick; this button is no TWinControl and has none of its events.
    return {QStringLiteral("OnClick")};
}

TEventSource::BindResult TButtonFlat::bindEvent(const QString &event, const std::any &handler)
{
    if (event == QLatin1String("OnClick"))
        return assign(OnClick, handler);
    return BindResult::NoSuchEvent;
}

void TButtonFlat::setGlyph(const QString &resource)
{
    m_glyph = resource;
    updateIcon();
}

void TButtonFlat::setNumGlyphs(int n)
{
    m_numGlyphs = n;
    updateIcon();
}

void TButtonFlat::updateIcon()
{
    // Nothing happens without a glyph, so the glyph and the glyph count may be set in either
    // order.
    if (m_glyph.isEmpty())
        return;
    const QIcon icon = glyphIcon(m_glyph, m_numGlyphs);
    setIcon(icon);
    const QList<QSize> sizes = icon.availableSizes();
    // The icon size follows the first available pixmap size.
    if (!sizes.isEmpty())
        setIconSize(sizes.first());
}
