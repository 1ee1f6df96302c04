#include "ChoiceEditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <utility>

namespace {

// Lower case, without accents: "Santé" and "sante" read alike.
QString folded(const QString& text) {
    QString out;
    const QString parts = text.normalized(QString::NormalizationForm_D);
    out.reserve(parts.size());
    for (const QChar c : parts) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded();
}

bool printable(const QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

} // namespace

ChoiceEditor::ChoiceEditor(QWidget* parent) : QComboBox(parent) {
    view()->installEventFilter(this);
}

int ChoiceEditor::find(const QString& typed) const {
    const QString wanted = folded(typed);
    if (wanted.trimmed().isEmpty())
        return -1;
    int wordMatch = -1;
    for (int i = 0; i < count(); ++i) {
        const QString item = folded(itemText(i));
        if (item.startsWith(wanted))
            return i;
        if (wordMatch >= 0)
            continue;
        for (qsizetype at = item.indexOf(wanted); at > 0; at = item.indexOf(wanted, at + 1)) {
            if (!item[at - 1].isLetterOrNumber()) {
                wordMatch = i;
                break;
            }
        }
    }
    return wordMatch;
}

int ChoiceEditor::shown() const {
    return view()->isVisible() ? view()->currentIndex().row() : currentIndex();
}

// The list opens once the editor stands in its cell.
void ChoiceEditor::showEvent(QShowEvent* event) {
    QComboBox::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            if (!isVisible())
                return;
            open();
            if (!m_pending.isEmpty())
                type(std::exchange(m_pending, QString()));
        },
        Qt::QueuedConnection);
}

void ChoiceEditor::open() {
    if (!view()->isVisible())
        showPopup();
}

// The list closed (a click beside it): a letter or an arrow opens it again rather than
// taking the next item at once.
void ChoiceEditor::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            break;
        open();
        return;
    default:
        if (printable(event) && !(m_typed.isEmpty() && event->text().trimmed().isEmpty())) {
            open();
            type(event->text());
            return;
        }
        break;
    }
    QComboBox::keyPressEvent(event);
}

bool ChoiceEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view() || event->type() != QEvent::KeyPress)
        return QComboBox::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        hidePopup();
        emit cancelled();
        return true;
    case Qt::Key_Backspace:
        if (!m_typed.isEmpty()) {
            m_typed.chop(1);
            showItem(find(m_typed));
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return false;
    default:
        break;
    }
    if (printable(key)) {
        // A blank starts nothing: it only separates words of what is being typed.
        if (!(m_typed.isEmpty() && key->text().trimmed().isEmpty()))
            type(key->text());
        return true;
    }
    m_typed.clear(); // moving in the list starts the typing afresh
    return false;
}

// Typing on: the longer text when an item has it, else this letter alone starts again.
void ChoiceEditor::type(const QString& text) {
    int found = find(m_typed + text);
    if (found >= 0) {
        m_typed += text;
    } else if (found = find(text); found >= 0) {
        m_typed = text;
    } else {
        QApplication::beep();
        return;
    }
    showItem(found);
}

void ChoiceEditor::showItem(int item) {
    if (item < 0)
        return;
    if (view()->isVisible())
        view()->setCurrentIndex(model()->index(item, modelColumn(), rootModelIndex()));
    else
        setCurrentIndex(item);
}
