/*
 * Edits the settings of the start-up account check and keeps the log-on entry in line with them.
 * ShowModal() loads the stored values through FormActivate() each time, so edits left by a
 * cancelled visit are dropped. The OK button runs BitBtn1Click(), which checks the threshold,
 * writes the settings, then creates or removes the entry. The dialog closes through that button
 * only when all of this succeeded.
 */
#include "StartupCheckSetupWindow.h"
#include "EntryChecks.h"
#include "Geometry.h"
#include "Named.h"

#include "AmountField.h"
#include "AmountText.h"
#include "Autostart.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "Guard.h"
#include "MainContext.h"
#include "Paths.h"
#include "StartupCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

// Without an Autostart from the caller the default one is used; either way the window owns it and
// m_autostart is set from the start.
StartupCheckSetupWindow::StartupCheckSetupWindow(MainContext& main, Dialogs& dialogs,
                                                 QWidget* parent,
                                                 std::unique_ptr<engine::Autostart> autostart)
    : QDialog(parent), m_main(main), m_dialogs(dialogs),
      m_autostart(autostart ? std::move(autostart) : engine::defaultAutostart()) {
    setObjectName(QStringLiteral("Form17"));
    setWindowTitle(QStringLiteral("Configuration de la verification des comptes"));

    CheckBox1 = named(new QCheckBox(QStringLiteral("Controler au démarrage du PC l'état des "
                                                   "differents comptes"),
                                    this),
                      "CheckBox1");
    CheckBox1->move(8, 8);
    CheckBox1->adjustSize();

    Label1 =
        Geometry::label(this, "Label1", QStringLiteral("Vérifier les comptes à la date "), {8, 36});
    Label2 =
        Geometry::label(this, "Label2", QStringLiteral("Valeur de seuil limite autorisé"), {8, 62});
    // Both fields start 14 pixels after the wider of the two labels, so they line up whatever the
    // font. Label widths of 120 and 150 give 164.
    const int fieldX = std::max(Label1->width(), Label2->width()) + 14;

    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->addItems({QStringLiteral("du jour"), QStringLiteral("du lendemain"),
                         QStringLiteral("de la semaine suivante")});
    ComboBox1->adjustSize();
    ComboBox1->setGeometry(fieldX, 32, std::max(ComboBox1->width(), 150), 22);

    Edit1 = named(new AmountField(this), "Edit1");
    Edit1->setGeometry(fieldX, 58, 73, 22);
    Label3 = Geometry::label(this, "Label3", QStringLiteral("€"), {fieldX + 77, 62});
    LabelMontant =
        Geometry::label(this, "LabelMontant", QString(), {fieldX + 77 + Label3->width() + 6, 62});
    // The label is empty at this point, so room for a long franc text is reserved now: the
    // window's size is fixed below and cannot grow later.
    LabelMontant->setMinimumWidth(QFontMetrics(LabelMontant->font())
                                      .horizontalAdvance(QStringLiteral("(soit: 000000,00 FF)")));

    CheckBox2 = named(new QCheckBox(QStringLiteral("Afficher une fenêtre au démarrage de "
                                                   "l'ordinateur"),
                                    this),
                      "CheckBox2");
    CheckBox2->move(8, 86);
    CheckBox2->adjustSize();

    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                    QStringLiteral("   &Valider"), this),
                    "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);

    // The window is 345 by 126, wider when a text of this desktop's font needs it.
    const int width =
        std::max({345, CheckBox1->geometry().right() + 9, ComboBox1->geometry().right() + 9,
                  LabelMontant->x() + LabelMontant->minimumWidth() + 8});
    // The button is 81 wide and starts 89 before the right edge, which leaves a margin of 8. With
    // the minimum width of 345 it starts at 256.
    BitBtn1->setGeometry(width - 89, 96, 81, 25);
    // The second check box shares the bottom of the window with the button, so its right end plus
    // 97 may widen the window once more. A right end of 300 gives 397.
    setFixedSize(std::max(width, CheckBox2->geometry().right() + 97), 126);
    // Uses the final width, which may exceed the local one. With 397 the button moves to 308, just
    // past a check box that ends at 300.
    BitBtn1->move(this->width() - 89, 96);

    QWidget::setTabOrder(CheckBox1, ComboBox1);
    QWidget::setTabOrder(ComboBox1, Edit1);
    QWidget::setTabOrder(Edit1, CheckBox2);
    QWidget::setTabOrder(CheckBox2, BitBtn1);

    // Has the field call Edit1KeyUp(), which keeps the franc label in step with the amount.
    Edit1->setEcho(m_dialogs, this, [this] { Edit1KeyUp(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this]() {
        if (BitBtn1Click())
            accept();
    });
}

StartupCheckSetupWindow::~StartupCheckSetupWindow() = default;

int StartupCheckSetupWindow::ShowModal() {
    // Set before the dialog is shown, because changing window flags hides a visible window. It is
    // read at every opening, so a change of the main window's setting is followed.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_main.alwaysOnTop());
    // The result is ignored: when the settings cannot be read, the dialog still opens.
    guarded(m_dialogs, this, [this]() { FormActivate(); });
    ComboBox1->setFocus();
    return m_dialogs.exec(*this);
}

// Copies the stored settings into the controls. The list has three entries, so a stored date of 0
// to 2 selects one, while 3 or -1 leaves the box without a selection.
void StartupCheckSetupWindow::FormActivate() {
    const engine::StartupCheckSettings settings = engine::StartupCheckSettings::read();
    CheckBox1->setChecked(settings.verif);
    CheckBox2->setChecked(settings.ecran);
    // A stored value outside the list selects nothing.
    ComboBox1->setCurrentIndex(
        settings.date >= 0 && settings.date < ComboBox1->count() ? settings.date : -1);
    Edit1->setText(settings.seuil);
}

// Shows the franc equivalent of the typed amount, or empties the label when the main window does
// not display francs. The text is passed as typed, with the decimal separator in force.
void StartupCheckSetupWindow::Edit1KeyUp() {
    if (m_main.francDisplay())
        LabelMontant->setText(
            engine::francEcho(Edit1->text(), engine::conventions().decimalSeparator));
    else
        LabelMontant->clear();
}

// Everything runs inside guarded(), so an EngineError thrown by any step ends as a false result
// and the dialog stays open for another try.
bool StartupCheckSetupWindow::BitBtn1Click() {
    return guarded(m_dialogs, this, [this]() {
        // The threshold is read back at every log-on: a text that is no number would
        // stop every check, so it is refused here, before anything is written.
        const QString seuil = Edit1->text();
        // Only whether the text parses matters; the setting keeps the text as the user typed it,
        // not the number.
        double ignored = 0;
        if (!engine::tryParseAmount(seuil, engine::conventions().decimalSeparator, &ignored)) {
            // Focus moves before the throw, so the user is back on the refused field once the
            // message is closed.
            Edit1->setFocus();
            throw engine::EngineError(engine::notANumberMessage(seuil),
                                      engine::EngineError::Kind::RefusedInput);
        }
        engine::StartupCheckSettings settings;
        settings.seuil = seuil;
        settings.verif = CheckBox1->isChecked();
        settings.date = ComboBox1->currentIndex();
        settings.ecran = CheckBox2->isChecked();
        // The settings go first: if the entry step below fails, they are already stored, and
        // pressing the button again repeats both steps.
        settings.write();

        if (CheckBox1->isChecked())
            m_autostart->createEntry(engine::Paths::program(QStringLiteral("Veglinor")));
        else
            m_autostart->removeEntry();
    });
}
