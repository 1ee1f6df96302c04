/*
 * Builds a small modal dialog of fixed size that offers a list of categories minus one entry and
 * remembers the one picked. The caller hands over the list with setSource, then runs ShowModal,
 * which refills the combo before the dialog opens. Only the OK handler stores a choice, so a
 * closed dialog leaves the previous one in place.
 */
#include "CategoryReplacementDialog.h"

#include "Dialogs.h"
#include "Guard.h"
#include "MainContext.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

CategoryReplacementDialog::CategoryReplacementDialog(MainContext&, Dialogs& dialogs,
                                                     QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Choix d'une catégorie"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    Label1 = new QLabel(QStringLiteral("Dans quelle catégorie voulez vous transférer le"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(2, 4);
    Label1->adjustSize();
    Label2 = new QLabel(QStringLiteral("le solde du compte supprimé ?"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->adjustSize();
    // Label2 stands at 20 unless a tall font makes Label1 reach lower, and the excess moves the
    // controls below. With the bottom of Label1 at 22, Label2 goes to 23 and the combo from 34 to
    // 37.
    Label2->move(3, qMax(20, Label1->geometry().bottom() + 1));
    const int down = Label2->y() - 20;

    ComboChoix = new QComboBox(this);
    ComboChoix->setObjectName(QStringLiteral("ComboChoix"));
    ComboChoix->setEditable(false);
    ComboChoix->setGeometry(40, 34, 145, 21);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(67, 59, 75, 25);
    BitBtn1->setDefault(true);
    connectGuarded(BitBtn1, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn1Click(); });

    // The labels decide the size with this desktop's fonts; the combo and the button
    // stay centred under them.
    const int width = qMax(227, qMax(Label1->geometry().right(), Label2->geometry().right()) + 4);
    // With a width of 260 the shift is (260 - 227) / 2 = 16, so the combo moves from 40 to 56.
    const int shift = (width - 227) / 2;
    ComboChoix->move(ComboChoix->x() + shift, ComboChoix->y() + down);
    BitBtn1->move(BitBtn1->x() + shift, BitBtn1->y() + down);
    setFixedSize(width, BitBtn1->geometry().bottom() + 5);
}

void CategoryReplacementDialog::setSource(const QStringList& entries, int deletedRow) {
    m_entries = entries;
    m_deletedRow = deletedRow;
}

int CategoryReplacementDialog::ShowModal() {
    FormActivate();
    return m_dialogs.exec(*this);
}

void CategoryReplacementDialog::FormActivate() {
    QStringList offered = m_entries;
    // A row of -1 or past the end removes nothing, and the whole list is offered.
    if (m_deletedRow >= 0 && m_deletedRow < offered.size())
        offered.removeAt(m_deletedRow);
    ComboChoix->clear();
    ComboChoix->addItems(offered);
    ComboChoix->setCurrentIndex(offered.isEmpty() ? -1 : 0);
}

void CategoryReplacementDialog::BitBtn1Click() {
    m_chosen = ComboChoix->currentText();
    accept();
}
