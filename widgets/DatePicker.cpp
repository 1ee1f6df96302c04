/*
 * Holds one date within a range and shows it as text that the user can type over, step with keys
 * or pick from a popup calendar. While typing, the text and the held date may differ;
 * interpretText() settles this on Enter, on leaving the field and before a step, either through
 * setDate() or by showing an error label in the window. After construction the held date changes
 * only in setDate(), which bounds it, shows it and signals. Escape, hiding and disabling drop the
 * typed text and return to the held date.
 */
#include "DatePicker.h"

#include "Conventions.h"
#include "TypedDate.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// edited() compares the text with the date written in this form, so showing the date in any other
// form would make it count as typed.
const QString Form = QStringLiteral("dd/MM/yyyy");

bool isSeparator(QChar c) {
    return c == u'/' || c == u'.' || c == u'-';
}

QIcon dropDownIcon(const QWidget* widget) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(widget);
    option.rect = QRect(3, 4, 10, 8);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
    return QIcon(pixmap);
}

} // namespace

DatePicker::DatePicker(QWidget* parent)
    : QLineEdit(parent), m_date(engine::Clock::today()), m_minimum(1900, 1, 1),
      m_maximum(9999, 12, 31) {
    // Ten characters are exactly dd/MM/yyyy; the default latest year, 9999, keeps to four digits.
    setMaxLength(10);
    auto* button = addAction(dropDownIcon(this), QLineEdit::TrailingPosition);
    button->setToolTip(QStringLiteral("Calendrier (Alt+Bas)"));
    connect(button, &QAction::triggered, this, &DatePicker::showCalendar);
    showDate();
}

DatePicker::~DatePicker() {
    // The label is a child of the window, not of this field, so it would stay behind if the field
    // alone were destroyed.
    delete m_errorLabel;
}

void DatePicker::setDate(const QDate& date) {
    if (!date.isValid())
        return;
    // A date out of range is moved to the nearest bound, not refused: with a latest date of
    // 31/12/2024, 05/01/2025 becomes 31/12/2024.
    const QDate bounded = std::clamp(date, m_minimum, m_maximum);
    const bool changed = bounded != m_date;
    m_date = bounded;
    showDate();
    clearError();
    if (changed)
        emit dateChanged(m_date);
}

// A minimum later than the current maximum pulls the maximum along, so the range never inverts;
// setMaximumDate() does the reverse.
void DatePicker::setMinimumDate(const QDate& date) {
    setDateRange(date, std::max(date, m_maximum));
}

void DatePicker::setMaximumDate(const QDate& date) {
    setDateRange(std::min(date, m_minimum), date);
}

void DatePicker::setDateRange(const QDate& earliest, const QDate& latest) {
    // An inverted range must not be stored, since std::clamp in setDate() needs ordered bounds.
    if (!earliest.isValid() || !latest.isValid() || latest < earliest)
        return;
    m_minimum = earliest;
    m_maximum = latest;
    if (m_calendar)
        m_calendar->setDateRange(earliest, latest);
    // Brings the held date into the new range, which may emit dateChanged; text being typed is
    // replaced as well.
    setDate(m_date);
}

bool DatePicker::edited() const {
    return text() != m_date.toString(Form);
}

void DatePicker::showDate() {
    setText(m_date.toString(Form));
    if (hasFocus())
        selectAll();
}

void DatePicker::giveUpTyping() {
    showDate();
    clearError();
}

// Returns true when the text stands for an accepted date. On a refusal the text stays for the user
// to correct and the held date does not change.
bool DatePicker::interpretText() {
    if (!edited()) {
        clearError();
        return true;
    }
    const engine::TypedDate typed =
        engine::readTypedDate(text(), engine::Clock::today(), m_minimum, m_maximum);
    if (!typed.ok()) {
        showError(typed.error);
        return false;
    }
    setDate(typed.date);
    // The same date typed another way is shown in the usual form.
    showDate();
    return true;
}

QString DatePicker::errorText() const {
    return m_error;
}

void DatePicker::showError(const QString& message) {
    m_error = message;
    QWidget* host = window();
    // A field that is itself the window has nowhere to put the label; the message can still be
    // read through errorText().
    if (host == this)
        return;
    if (!m_errorLabel) {
        m_errorLabel = new QLabel(host);
        m_errorLabel->setObjectName(objectName() + QStringLiteral("Erreur"));
        m_errorLabel->setWordWrap(true);
        m_errorLabel->setAutoFillBackground(true);
        m_errorLabel->setMargin(2);
        QPalette palette = m_errorLabel->palette();
        palette.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
        m_errorLabel->setPalette(palette);
    }
    m_errorLabel->setText(message);
    const QPoint topLeft = mapTo(host, QPoint(0, 0));
    // The margin and frame count on both sides, plus two spare pixels: with a margin of 2 and no
    // frame, a text 150 wide asks for 156.
    const int wanted = m_errorLabel->fontMetrics().horizontalAdvance(message) +
                       2 * (m_errorLabel->margin() + m_errorLabel->frameWidth()) + 2;
    // The controls of the window that the message must leave free: those the user may click
    // or type in, other than this field.
    QList<QRect> controls;
    // Widgets that take no focus, such as plain labels, may be covered. Visibility is judged
    // relative to the window, so it also works before the window is shown.
    for (QWidget* child : host->findChildren<QWidget*>()) {
        if (child == this || child == m_errorLabel || isAncestorOf(child) ||
            child->focusPolicy() == Qt::NoFocus || !child->isVisibleTo(host) || child->isWindow())
            continue;
        controls << QRect(child->mapTo(host, QPoint(0, 0)), child->size());
    }
    // Under the field, else above it; on one line, moved left as far as the window needs, else
    // wrapped to the field's width. The first place that covers no control is taken; with none,
    // the first one.
    QList<QRect> places;
    for (const bool under : {true, false}) {
        for (const int width : {std::min(wanted, host->width()), std::min(wanted, this->width())}) {
            const int w = std::max(width, std::min(this->width(), host->width()));
            const int height = m_errorLabel->heightForWidth(w);
            // Moves the label left when it would pass the right edge: at x = 200 in a window 300
            // wide, a label 156 wide starts at 144.
            const int x = std::clamp(topLeft.x(), 0, std::max(0, host->width() - w));
            const int y = under ? topLeft.y() + this->height() : topLeft.y() - height;
            places << QRect(x, y, w, height);
        }
    }
    QRect chosen = places.front();
    for (const QRect& place : std::as_const(places)) {
        // bottom() is the last row inside the rectangle, so a place that ends flush with the
        // window's lower edge still fits.
        if (place.top() < 0 || place.bottom() >= host->height())
            continue;
        if (std::none_of(controls.cbegin(), controls.cend(),
                         [&](const QRect& control) { return control.intersects(place); })) {
            chosen = place;
            break;
        }
    }
    m_errorLabel->setGeometry(chosen);
    m_errorLabel->raise();
    m_errorLabel->show();
}

void DatePicker::clearError() {
    m_error.clear();
    if (m_errorLabel)
        m_errorLabel->hide();
}

void DatePicker::step(int days, int months) {
    // Typed text is read first, so the step starts from what the user sees; a refused text stops
    // it.
    if (!interpretText())
        return;
    // addMonths() shortens the day when the month lacks it: one month after 31/01/2023 is
    // 28/02/2023.
    const QDate next = m_date.addMonths(months).addDays(days);
    // A step past a bound does nothing, rather than stopping at the bound as setDate() would.
    if (next < m_minimum || next > m_maximum)
        return;
    setDate(next);
    selectAll();
}

void DatePicker::typeSeparator() {
    const QString shown = text();
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    // On the date as shown, or just before a separator already there: on to the next part.
    if (!edited() || (!hasSelectedText() && from < shown.size() && isSeparator(shown.at(from)))) {
        // With 15/03/2024 fully selected, the search starts at 0, finds the separator at 2 and
        // selects "03"; the next separator key selects "2024", and a third finds nothing.
        int separator = from;
        while (separator < shown.size() && !isSeparator(shown.at(separator)))
            ++separator;
        if (separator >= shown.size())
            return;
        int end = separator + 1;
        while (end < shown.size() && !isSeparator(shown.at(end)))
            ++end;
        setSelection(separator + 1, end - separator - 1);
        return;
    }
    // While typing: one separator after the day's or the month's digits.
    const QString before = shown.left(from);
    // Inserting replaces the selection, so separators are counted only in the text that would
    // remain. "15" becomes "15/", a second separator straight after it is dropped, and so is a
    // third one after "15/03/2".
    QString kept = before + shown.mid(hasSelectedText() ? from + selectedText().size() : from);
    const auto separators = std::count_if(kept.cbegin(), kept.cend(), isSeparator);
    if (before.isEmpty() || !before.back().isDigit() || separators >= 2)
        return;
    insert(QStringLiteral("/"));
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
    // Shift and the keypad flag are ignored, since some layouts need Shift for digits or the
    // slash.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A refused text keeps the Enter key from the window's default button.
        if (!interpretText()) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Escape:
        // The first Escape only undoes the typing or clears the error; the next one gets past this
        // case and can reach the window.
        if (edited() || !m_error.isEmpty()) {
            giveUpTyping();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_F4:
        event->accept();
        showCalendar();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        if (modifiers == Qt::AltModifier)
            showCalendar();
        else if (modifiers == Qt::NoModifier)
            step(event->key() == Qt::Key_Up ? 1 : -1, 0);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->accept();
        step(0, event->key() == Qt::Key_PageUp ? 1 : -1);
        return;
    default:
        break;
    }
    const QString typed = event->text();
    if (modifiers == Qt::NoModifier && typed.size() == 1 && typed.at(0).isPrint()) {
        const QChar c = typed.at(0);
        event->accept();
        // '-' steps back a day only while the date stands as shown; once typing has begun it is a
        // separator, so "15" then '-' gives "15/".
        if (c == u'+' || (c == u'-' && !edited()))
            step(c == u'+' ? 1 : -1, 0);
        else if (isSeparator(c))
            typeSeparator();
        else if (c.isDigit())
            QLineEdit::keyPressEvent(event);
        return;
    }
    // Editing keys such as Backspace and Ctrl shortcuts keep their usual QLineEdit meaning.
    QLineEdit::keyPressEvent(event);
}

void DatePicker::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A click into the field selects the date, so that typing replaces it; a second click
    // places the cursor.
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this]() {
            // Runs after the mouse press has been handled, because the press places the cursor and
            // would undo a selection made at once. A selection the user has already made is left
            // alone.
            if (hasFocus() && !edited() && !hasSelectedText())
                selectAll();
        });
}

void DatePicker::focusOutEvent(QFocusEvent* event) {
    // A popup taking the focus, such as the calendar, does not count as leaving, so half-typed
    // text is not judged yet.
    if (event->reason() != Qt::PopupFocusReason)
        interpretText();
    QLineEdit::focusOutEvent(event);
}

// A spontaneous hide comes from the window system, as when the window is minimised, and keeps the
// typed text.
void DatePicker::hideEvent(QHideEvent* event) {
    // A window closed with a half-typed date shows the date next time it opens.
    if (!event->spontaneous())
        giveUpTyping();
    QLineEdit::hideEvent(event);
}

void DatePicker::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        giveUpTyping();
    QLineEdit::changeEvent(event);
}

void DatePicker::showCalendar() {
    if (isReadOnly() || !isEnabled())
        return;
    // Text that reads as a date becomes the calendar's starting day; otherwise the calendar opens
    // on the held date and no error is shown.
    if (edited()) {
        const engine::TypedDate typed =
            engine::readTypedDate(text(), engine::Clock::today(), m_minimum, m_maximum);
        if (typed.ok())
            setDate(typed.date);
    }
    // The popup and its calendar are created together on first use and then reused, so locale,
    // range and selected day are set again at each opening.
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("Calendrier"));
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("CalendrierMois"));
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DatePicker::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DatePicker::pick);
    }
    m_calendar->setLocale(locale());
    m_calendar->setDateRange(m_minimum, m_maximum);
    m_calendar->setSelectedDate(m_date);
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = m_popup->sizeHint();
        // Without room below, the popup goes above the field: for a field 25 high at 900, a popup
        // 200 high and a screen ending at 1079, 925 + 200 is too low, so it opens at 700.
        if (at.y() + size.height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DatePicker::pick(const QDate& date) {
    m_popup->hide();
    setDate(date);
    // The popup reason keeps focusInEvent() from treating this return as a mouse click.
    setFocus(Qt::PopupFocusReason);
    selectAll();
}

QSize DatePicker::sizeHint() const {
    ensurePolished();
    const QFontMetrics metrics(font());
    QSize hint = QLineEdit::sizeHint();
    // QLineEdit's hint allows for 17 'x' characters; that part is swapped for the width of a full
    // date plus 4 pixels, while the frame and margins stay counted.
    hint.setWidth(hint.width() - 17 * metrics.horizontalAdvance(u'x') +
                  metrics.horizontalAdvance(QStringLiteral("00/00/0000")) + 4);
    return hint;
}

QSize DatePicker::minimumSizeHint() const {
    // The same size as minimum keeps a layout from squeezing the date until it is cut.
    return sizeHint();
}
