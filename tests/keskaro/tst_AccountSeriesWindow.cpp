/*
 * Checks the window that records a series of automatic transfers, by filling its fields, pressing
 * its button and reading the account tables back from disk. Setup fixes today's date, makes two
 * accounts and activates the window. Each recorded series writes one row per due date, marks its
 * rows VirAuto followed by a number, and moves on the counter kept in the settings file. The
 * refusal tests check the reverse: one message, no row and no number used.
 */
#include "Controls.h"
#include "DatePicker.h"
#include "FixedToday.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include "AccountSeriesWindow.h"
#include "AmountField.h"
#include "Conventions.h"
#include "MainWindow.h"
#include "MonthSpinBox.h"
#include "Paths.h"
#include "Profile.h"
#include "Transfers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
// Takes day, month, year with leading zeros; text in another form gives a null date.
QDate d(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), "dd/MM/yyyy");
}

// The order of the members matters: the folder and the fixed date must be in place before the
// windows are built, because the form takes its first start date from today. The form refers to
// main and dialogs, so it comes last and is destroyed first.
struct Setup {
    TempProgramFolder folder;
    FixedToday today{QDate(2003, 1, 1)};
    ScriptedDialogs dialogs;
    MainWindow main{dialogs, MainWindow::Options{false}};
    AccountSeriesWindow form{main, dialogs, &main};

    Setup() {
        folder.createAccount("Livret");
        // Livret is created after the main window was built, so the accounts have to be reloaded.
        // FormActivate comes last, since it fills the form's lists from the main window.
        main.reloadAccounts();
        main.setCategories({"Logement", "Salaire"});
        form.FormActivate();
    }
    // Sets the dates and the amount. The account, category, interval and description keep the
    // values they had, which the tests rely on for the defaults.
    void fill(const char* debut, const char* fin, const QString& montant) {
        controlOf<DatePicker>(form, "DateTimeDebut")->setDate(d(debut));
        controlOf<DatePicker>(form, "DateTimeFin")->setDate(d(fin));
        controlOf<AmountField>(form, "EditVal")->setText(montant);
    }
    // Reads the table file itself, so the tests check what was written and not what the window
    // shows. Each row becomes one text, its fields joined by a bar, with NULL for a missing value.
    QStringList rows(const char* account, const char* columns) const {
        return dumpTable(folder.file(QStringLiteral("Data/Compte/%1.DB").arg(account)), columns);
    }
    // The number the next series will take, as stored; empty as long as no series has been
    // recorded.
    QString counter() const {
        return engine::Profile(engine::Paths::compteIni())
            .readString(engine::SectionVirementsCompte, "PNumero");
    }
};
} // namespace

class TestAccountSeriesWindow : public QObject {
    Q_OBJECT
private slots:
    void creditOrDebit_data() {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("prix");
        QTest::newRow("debit") << QChar(u',') << false << "50"
                               << "-50.0";
        QTest::newRow("credit, comma") << QChar(u',') << true << "12,5"
                                       << "12.5";
        QTest::newRow("credit, point") << QChar(u'.') << true << "12.5"
                                       << "12.5";
        // A debit reverses the sign of the amount entered, so debiting -50 records 50.0. A credit
        // keeps the sign.
        QTest::newRow("debit of a negative") << QChar(u',') << false << "-50"
                                             << "50.0";
    }
    void creditOrDebit() {
        QFETCH(QChar, sep);
        QFETCH(bool, credit);
        QFETCH(QString, montant);
        QFETCH(QString, prix);
        // Set before the window is built, so that the amount is read with the separator of the
        // row.
        ScopedConventions conventions(sep);
        Setup s;
        (credit ? controlOf<QRadioButton>(s.form, "CreditBox")
                : controlOf<QRadioButton>(s.form, "RadioButton2"))
            ->click();
        // Index 1 is Salaire, the second category given by Setup.
        controlOf<QComboBox>(s.form, "ComboCategorie")->setCurrentIndex(1);
        s.fill("05/01/2003", "31/12/2003", montant);
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QVERIFY(s.dialogs.boxes.isEmpty());
        const QStringList rows = s.rows("Courant", "Val, Date, Description, Categorie, Prix, Type");
        // One row a month on the 5th, from 05/01 to 05/12, makes 12. The end date of 31/12 is a
        // limit and gets no row of its own.
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows.first(),
                 "NULL|2003-01-05|Virement automatique|Salaire|" + prix + "|VirAuto0");
        QCOMPARE(rows.last(), "NULL|2003-12-05|Virement automatique|Salaire|" + prix + "|VirAuto0");
        // The series took number 0, seen in VirAuto0, and the counter now holds the next one.
        QCOMPARE(s.counter(), QStringLiteral("1"));
        // The amount is emptied after a recorded series, so another one needs a new amount.
        QVERIFY(controlOf<AmountField>(s.form, "EditVal")->text().isEmpty());
    }

    void labelFollowsTheChoice() {
        Setup s;
        // Credit is the choice at the start. Going to debit and back shows that the label follows
        // both ways.
        QCOMPARE(controlOf<QLabel>(s.form, "Label2")->text(), QStringLiteral("Compte à créditer"));
        controlOf<QRadioButton>(s.form, "RadioButton2")->click();
        QCOMPARE(controlOf<QLabel>(s.form, "Label2")->text(), QStringLiteral("Compte à débiter"));
        controlOf<QRadioButton>(s.form, "CreditBox")->click();
        QCOMPARE(controlOf<QLabel>(s.form, "Label2")->text(), QStringLiteral("Compte à créditer"));
    }

    void secondSeriesOnAnotherAccount() {
        Setup s;
        controlOf<QLineEdit>(s.form, "EditDescription")->setText("Loyer");
        s.fill("01/02/2003", "01/08/2003", "400");
        // Every 3 months from 01/02 gives 01/02, 01/05 and 01/08. The last date equals the end
        // date, which is included.
        controlOf<MonthSpinBox>(s.form, "SpinEdit1")->setValue(3);
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        // The description returns to its default once the series is recorded, while the rows
        // already written keep Loyer.
        QCOMPARE(controlOf<QLineEdit>(s.form, "EditDescription")->text(),
                 QStringLiteral("Virement automatique"));
        QCOMPARE(s.rows("Courant", "Date, Description, Type"),
                 QStringList({"2003-02-01|Loyer|VirAuto0", "2003-05-01|Loyer|VirAuto0",
                              "2003-08-01|Loyer|VirAuto0"}));
        // The dates are not entered again: the second series reuses those still in the window.
        controlOf<QComboBox>(s.form, "ComboCompte")->setCurrentText("Livret");
        controlOf<AmountField>(s.form, "EditVal")->setText("10");
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        // The number goes up from one series to the next whatever the account, so the first series
        // of Livret is number 1. value(0) gives an empty text instead of failing when there is no
        // row.
        QCOMPARE(s.rows("Livret", "Type").value(0), QStringLiteral("VirAuto1"));
        QCOMPARE(s.counter(), QStringLiteral("2"));
    }

    void refused_data() {
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("message");
        const QString sameDay = "La date de debut est la même que la\n\rdate fin.";
        // Both faults are present and the date message is expected, so the dates are checked
        // before the amount.
        QTest::newRow("no amount, same day") << "01/03/2003"
                                             << "" << sameDay;
        QTest::newRow("no amount") << "01/06/2003"
                                   << ""
                                   << "Vous n'avez pas indiqué de montant.";
        QTest::newRow("same day") << "01/03/2003"
                                  << "5" << sameDay;
        QTest::newRow("no number") << "01/06/2003"
                                   << "1,2,3"
                                   << "'1,2,3' n'est pas une valeur en virgule flottante correcte";
        // Three decimals are refused and not rounded.
        QTest::newRow("fraction of a cent")
            << "01/06/2003"
            << "12,345"
            << "'12,345' n'est pas un montant correct : deux décimales au plus.";
    }
    void refused() {
        QFETCH(QString, fin);
        QFETCH(QString, montant);
        QFETCH(QString, message);
        ScopedConventions conventions(u',');
        Setup s;
        // The pointer from qPrintable lasts until the end of this statement, which is enough
        // because fill parses the text before it returns.
        s.fill("01/03/2003", qPrintable(fin), montant);
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QCOMPARE(s.dialogs.texts("error"), QStringList{message});
        QCOMPARE(s.folder.rowCount("Courant"), 0);
        // A refused series must not use up a number, or the next one would leave a gap.
        QVERIFY(s.counter().isEmpty());
    }

    // A start after the end: a warning, nothing written, no number used, fields kept.
    void startAfterEnd_data() {
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("montant");
        QTest::newRow("one day") << "02/03/2003"
                                 << "01/03/2003"
                                 << "5";
        QTest::newRow("one year") << "01/03/2004"
                                  << "01/03/2003"
                                  << "-12,5";
        // The amount is not a number either, yet the warning about the dates is expected: the
        // order of the dates is checked first.
        QTest::newRow("months apart, no number") << "01/09/2003"
                                                 << "01/03/2003"
                                                 << "1,2,3";
    }
    void startAfterEnd() {
        QFETCH(QString, debut);
        QFETCH(QString, fin);
        QFETCH(QString, montant);
        ScopedConventions conventions(u',');
        Setup s;
        controlOf<QLineEdit>(s.form, "EditDescription")->setText("Loyer");
        s.fill(qPrintable(debut), qPrintable(fin), montant);
        // Placed by hand as a marker, to show that the refusal does not clear the label as a
        // recorded series clears other fields.
        controlOf<QLabel>(s.form, "LabelMontant")->setText("(soit: 32,80 FF)");
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QCOMPARE(s.dialogs.texts("warning"),
                 QStringList{"La date de début est postérieure à la date de fin.\n"
                             "Aucun virement n'a été enregistré."});
        // The warning must be the only box, with no error about the amount after it.
        QCOMPARE(s.dialogs.boxes.size(), 1);
        QCOMPARE(s.folder.rowCount("Courant"), 0);
        QVERIFY(s.counter().isEmpty());
        QCOMPARE(controlOf<AmountField>(s.form, "EditVal")->text(), montant);
        QCOMPARE(controlOf<QLabel>(s.form, "LabelMontant")->text(),
                 QStringLiteral("(soit: 32,80 FF)"));
        QCOMPARE(controlOf<QLineEdit>(s.form, "EditDescription")->text(), QStringLiteral("Loyer"));

        // Once the dates are put right, the series takes the first number.
        s.dialogs.clear();
        // Replaced in each row, since one of them holds an amount that is not a number.
        controlOf<AmountField>(s.form, "EditVal")->setText("5");
        controlOf<DatePicker>(s.form, "DateTimeFin")
            ->setDate(controlOf<DatePicker>(s.form, "DateTimeDebut")->date().addMonths(1));
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QVERIFY(s.dialogs.boxes.isEmpty());
        QCOMPARE(s.rows("Courant", "Description, Type").value(0), QStringLiteral("Loyer|VirAuto0"));
    }

    void monthsBroughtIntoRangeOnEnter() {
        Setup s;
        // Shown so that the spin box can take the focus and the keys.
        s.form.show();
        s.fill("01/01/2003", "01/01/2007", "5");
        controlOf<MonthSpinBox>(s.form, "SpinEdit1")->setFocus();
        // Selecting the old value makes the typed digits replace it instead of being added to it.
        controlOf<MonthSpinBox>(s.form, "SpinEdit1")->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(controlOf<MonthSpinBox>(s.form, "SpinEdit1"), "30");
        QTest::keyClick(controlOf<MonthSpinBox>(s.form, "SpinEdit1"), Qt::Key_Enter);
        // 30 can be typed and is brought down to the maximum of 24 on Enter. The same key also
        // records the series: the button is not pressed, yet rows spaced 24 months apart are
        // there.
        QCOMPARE(controlOf<MonthSpinBox>(s.form, "SpinEdit1")->value(), 24);
        QCOMPARE(s.rows("Courant", "Date"),
                 QStringList({"2003-01-01", "2005-01-01", "2007-01-01"}));
    }

    void activationKeepsTheSettings() {
        Setup s;
        QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeDebut")->date(), QDate(2003, 1, 1));
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboCompte")->count(), 2);
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboCompte")->currentText(),
                 QStringLiteral("Courant"));
        controlOf<QRadioButton>(s.form, "RadioButton2")->click();
        s.fill("05/02/2003", "05/08/2003", "3");
        controlOf<MonthSpinBox>(s.form, "SpinEdit1")->setValue(2);
        controlOf<QLineEdit>(s.form, "EditDescription")->setText("Loyer");
        controlOf<QComboBox>(s.form, "ComboCompte")->setCurrentIndex(1);
        // A second activation, as when the window is opened again. The choice of debit, the dates,
        // the interval and the description stay, while the account goes back to the first one and
        // the amount is emptied.
        s.form.FormActivate();
        QVERIFY(controlOf<QRadioButton>(s.form, "RadioButton2")->isChecked());
        QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeDebut")->date(), d("05/02/2003"));
        QCOMPARE(controlOf<MonthSpinBox>(s.form, "SpinEdit1")->value(), 2);
        QCOMPARE(controlOf<QLineEdit>(s.form, "EditDescription")->text(), QStringLiteral("Loyer"));
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboCompte")->currentIndex(), 0);
        QVERIFY(controlOf<AmountField>(s.form, "EditVal")->text().isEmpty());
    }
};

QTEST_MAIN(TestAccountSeriesWindow)
#include "tst_AccountSeriesWindow.moc"
