#include "ConverterWindow.h"

#include "AmountField.h"
#include "AmountText.h"
#include "BanknoteBackground.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "Guard.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {
// The result label before any conversion, and while the text reads as no amount.
const QString NoResult(12, u' ');

template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* boldLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = named(new QLabel(text, parent), name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// A radio button that shows its round button only; its label is a separate control.
QRadioButton* roundButton(QWidget* parent, const char* name, const QString& accessibleName) {
    auto* button = named(new QRadioButton(parent), name);
    button->setAccessibleName(accessibleName);
    button->setFixedSize(button->sizeHint());
    return button;
}
} // namespace

ConverterWindow::ConverterWindow(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Conver"));
    setWindowTitle(QStringLiteral("Convertisseur €/FF"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    setFixedSize(227, 82);

    GroupBox1 = named(new QFrame(this), "GroupBox1");
    GroupBox1->setFrameShape(QFrame::NoFrame);
    GroupBox1->setGeometry(rect());

    // The picture is a little larger than the window: centred, its edges are cut.
    Image1 = named(new QLabel(GroupBox1), "Image1");
    Image1->setPixmap(fondBillet());
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setGeometry(GroupBox1->rect());

    Edit1 = named(new AmountField(GroupBox1), "Edit1");
    Edit1->setGeometry(8, 8, 97, 22);
    Edit1->setKeyFilter([this](QChar key) { return Edit1KeyPress(key); });

    Label1 = boldLabel(GroupBox1, "Label1", NoResult);
    Label1->setGeometry(111, 8, 112, 22);

    EF = roundButton(GroupBox1, "EF", QStringLiteral("Euros->Francs"));
    Label2 = boldLabel(GroupBox1, "Label2", QStringLiteral("Euros->Francs"));
    FE = roundButton(GroupBox1, "FE", QStringLiteral("Francs->Euros"));
    Label3 = boldLabel(GroupBox1, "Label3", QStringLiteral("Francs->Euros"));
    const int rowHeight = std::max(EF->height(), Label2->sizeHint().height());
    const int labelLeft = 12 + EF->width();
    EF->move(8, 36 + (rowHeight - EF->height()) / 2);
    Label2->setGeometry(labelLeft, 36, Label2->sizeHint().width(), rowHeight);
    FE->move(8, 58 + (rowHeight - FE->height()) / 2);
    Label3->setGeometry(labelLeft, 58, Label3->sizeHint().width(), rowHeight);
    FE->setChecked(true);

    QWidget::setTabOrder(Edit1, EF);
    QWidget::setTabOrder(EF, FE);
    Edit1->setFocus();

    connect(Edit1, &AmountField::keyReleased, this, &ConverterWindow::Edit1KeyUp);
    // A change of direction by mouse or by the arrow keys converts again.
    connect(EF, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            EFClick();
    });
    connect(FE, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            FEClick();
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString ConverterWindow::euroToFranc(const QString& text) const {
    return engine::euroToFranc(text, engine::conventions().decimalSeparator);
}

QString ConverterWindow::francToEuro(const QString& text) const {
    return engine::francToEuro(text, engine::conventions().decimalSeparator);
}

QChar ConverterWindow::Edit1KeyPress(QChar key) {
    // Either mark types the desktop's separator, the only one the conversion reads.
    if (key == u',' || key == u'.')
        key = engine::conventions().decimalSeparator;
    if (key == u'\b') // Backspace erases the whole amount at once
        Edit1->clear();
    const char16_t c = key.unicode();
    if (c == u'\b' || c == u'\r' || c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'))
        return key;
    return QChar();
}

void ConverterWindow::Edit1KeyUp() {
    Conversion();
}

void ConverterWindow::EFClick() {
    Conversion();
}

void ConverterWindow::FEClick() {
    Conversion();
}

void ConverterWindow::Conversion() {
    guarded(m_dialogs, this, [this]() {
        const QString text = Edit1->text();
        try {
            if (EF->isChecked())
                Label1->setText(euroToFranc(text) + QStringLiteral(" FF"));
            else
                Label1->setText(francToEuro(text) + QStringLiteral(" €"));
        } catch (const engine::EngineError&) {
            // A text on its way to an amount ("1,2," before "1,2,3" is refused, "-,")
            // shows no result rather than a box in the middle of the typing.
            Label1->setText(NoResult);
        }
    });
}
