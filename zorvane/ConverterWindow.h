#pragma once

#include <QWidget>

class AmountField;
class Dialogs;
class QFrame;
class QLabel;
class QRadioButton;

// The converter between euros and French francs: a small window that stays on top
// and converts while the user types.
class ConverterWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConverterWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    // The converter's own conversion: the text is read as typed, with the desktop's
    // decimal separator; a text that is no number raises EngineError.
    QString euroToFranc(const QString& text) const;
    QString francToEuro(const QString& text) const;

    // Handlers.
    QChar Edit1KeyPress(QChar key);
    void Edit1KeyUp();
    void EFClick();
    void FEClick();

private:
    // Controls, by their names.
    QFrame* GroupBox1 = nullptr;
    QLabel* Image1 = nullptr;
    AmountField* Edit1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* EF = nullptr;
    QLabel* Label2 = nullptr;
    QRadioButton* FE = nullptr;
    QLabel* Label3 = nullptr;

    void Conversion();
    Dialogs& m_dialogs;
};
