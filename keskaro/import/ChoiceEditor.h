#pragma once

#include <QComboBox>

// The drop-down list that edits a cell of a grid. Its list opens with it and stays open while
// the user types: each letter adds to the text typed so far, and the first item that begins
// with it, or has a word that does (case and accents aside), is shown. Backspace takes the
// last letter back, the arrows move in the list, Enter takes the item shown (activated) and
// Escape gives up (cancelled).
class ChoiceEditor : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceEditor(QWidget* parent = nullptr);

    // Text typed before the list was open (the key that started the edit).
    void typeWhenOpen(const QString& text) { m_pending = text; }
    // The item that the text typed so far finds (begin with it, or one of its words does),
    // -1 when none does.
    int find(const QString& typed) const;
    QString typed() const { return m_typed; }
    // The item shown in the open list.
    int shown() const;

signals:
    void cancelled();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open();
    void type(const QString& text);
    void showItem(int item);

    QString m_typed;
    QString m_pending;
    bool m_opened = false;
};
