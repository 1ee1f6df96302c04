/*
 * Fills in the window that writes a dated series of transfers between two categories, validates
 * it, and checks the rows written, the stored series number and the messages shown. Setup fixes
 * today's date, gives the main window two categories and activates the form before a test enters
 * anything. Tests that validate set the decimal sign before building Setup, as amounts are read
 * with it. Each occurrence writes two rows, one per category, so row counts are twice the number
 * of dates.
 */
#include "Controls.h"
#include "DatePicker.h"
#include "FixedToday.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include "AmountField.h"
#include "CategorySeriesWindow.h"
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
#include <QtTest>

namespace {
// Text in any other form gives an invalid date, not an error.
QDate d(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), "dd/MM/yyyy");
}

struct Setup {
    TempProgramFolder folder;
    // Declared ahead of the windows so that they are already built under the fixed date, which
    // both date fields then show.
    FixedToday today{QDate(2002, 1, 1)};
    ScriptedDialogs dialogs;
    MainWindow main{dialogs, MainWindow::Options{false}};
    CategorySeriesWindow form{main, dialogs, &main};

    Setup() {
        // The categories must be set before the activation, which fills both combo boxes from the
        // main window.
        main.setCategories({"Loisirs", "Épargne"});
        form.FormActivate();
        // The first box stays on Loisirs, the giver, and this one moves to Épargne, the receiver.
        controlOf<QComboBox>(form, "ComboCategorie1")->setCurrentIndex(1);
    }
    void fill(const char* debut, const char* fin, const QString& montant) {
        controlOf<DatePicker>(form, "DateTimeDebut")->setDate(d(debut));
        controlOf<DatePicker>(form, "DateTimeFin")->setDate(d(fin));
        // The text is set directly, not typed, so entries such as "-" or "1,2,3" can be tried too.
        controlOf<AmountField>(form, "EditVal")->setText(montant);
    }
    // Values of several columns come joined by bars, one string per row.
    QStringList rows(const char* columns = "Date") const {
        return dumpTable(folder.file("Data/Compte/Categorie/Categorie.DB"), columns);
    }
    // Holds the number the next series will take: empty before any series, "1" once VirAuto0 is
    // written.
    QString counter() const {
        return engine::Profile(engine::Paths::compteIni())
            .readString(engine::SectionVirementsCategories, "PNumero");
    }
    QLineEdit* spinText() const {
        return controlOf<MonthSpinBox>(form, "SpinEdit1")->findChild<QLineEdit*>();
    }
};

// Doubles each date in place, as the two rows of an occurrence follow each other: a, b becomes a,
// a, b, b.
QStringList pairs(const QStringList& isoDates) {
    QStringList rows;
    for (const QString& date : isoDates)
        rows << date << date;
    return rows;
}
} // namespace

class TestCategorySeriesWindow : public QObject {
    Q_OBJECT
private slots:
    void series_data() {
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QStringList>("dates");
        // The end date counts: 15/04 is itself the fourth occurrence.
        QTest::newRow("15/01-15/04")
            << "15/01/2002"
            << "15/04/2002" << QStringList{"2002-01-15", "2002-02-15", "2002-03-15", "2002-04-15"};
        // The next date would be 10/04, after the end on 05/04, so the series stops at three.
        QTest::newRow("10/01-05/04")
            << "10/01/2002"
            << "05/04/2002" << QStringList{"2002-01-10", "2002-02-10", "2002-03-10"};
    }
    void series() {
        QFETCH(QString, debut);
        QFETCH(QString, fin);
        QFETCH(QStringList, dates);
        ScopedConventions conventions(u'.');
        Setup s;
        s.fill(qPrintable(debut), qPrintable(fin), "20.5");
        // Put there by hand so that the check for an empty label below has something to see
        // cleared.
        controlOf<QLabel>(s.form, "LabelMontant")->setText("(soit: 1 FF)");
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QVERIFY(s.dialogs.boxes.isEmpty());
        QCOMPARE(s.rows(), pairs(dates));
        const QString du = "Virement automatique du " + debut + " Loisirs";
        // The giving category's row comes first with the negative amount, then the receiver's with
        // the positive one.
        QCOMPARE(s.rows("Description, Prix, Type, Categorie").mid(0, 2),
                 QStringList({du + "->Épargne|-20.5|VirAuto0|Loisirs",
                              du + "<-Épargne|20.5|VirAuto0|Épargne"}));
        // Every occurrence carries the start date and the one series mark.
        QCOMPARE(s.rows("Description, Type").last(), du + "<-Épargne|VirAuto0");
        QVERIFY(controlOf<AmountField>(s.form, "EditVal")->text().isEmpty());
        QVERIFY(controlOf<QLabel>(s.form, "LabelMontant")->text().isEmpty());
        QCOMPARE(s.counter(), QStringLiteral("1"));
    }

    void refused_data() {
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("message");
        const QString sameDay = "La date de debut est la même que la\n\rdate fin.";
        // Both faults are present here, and the message about the dates must win over the missing
        // amount.
        QTest::newRow("same day, no amount") << "01/03/2002"
                                             << "" << sameDay;
        QTest::newRow("same day") << "01/03/2002"
                                  << "5" << sameDay;
        QTest::newRow("no amount") << "01/06/2002"
                                   << ""
                                   << "Vous n'avez pas indiqué de montant.";
        QTest::newRow("no number") << "01/06/2002"
                                   << "-"
                                   << "'-' n'est pas une valeur en virgule flottante correcte";
        // Read with the comma as decimal sign, this has three decimals, one more than allowed.
        QTest::newRow("fraction of a cent")
            << "01/06/2002"
            << "0,001"
            << "'0,001' n'est pas un montant correct : deux décimales au plus.";
    }
    void refused() {
        QFETCH(QString, fin);
        QFETCH(QString, montant);
        QFETCH(QString, message);
        ScopedConventions conventions(u',');
        Setup s;
        s.fill("01/03/2002", qPrintable(fin), montant);
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QCOMPARE(s.dialogs.texts("error"), QStringList{message});
        // A refusal writes no row and uses no series number, and the typed amount stays for
        // correction.
        QVERIFY(s.rows().isEmpty());
        QVERIFY(s.counter().isEmpty());
        QCOMPARE(controlOf<AmountField>(s.form, "EditVal")->text(), montant);
    }

    // A start after the end: a warning, nothing written, no number used, fields kept.
    void startAfterEnd_data() {
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("montant");
        QTest::newRow("one day") << "02/03/2002"
                                 << "01/03/2002"
                                 << "5";
        // This row and the next also have a bad amount, yet expect the same warning: the order of
        // the dates is checked first.
        QTest::newRow("one year, no amount") << "01/03/2003"
                                             << "01/03/2002"
                                             << "";
        QTest::newRow("months apart, no number") << "01/09/2002"
                                                 << "01/03/2002"
                                                 << "1,2,3";
    }
    void startAfterEnd() {
        QFETCH(QString, debut);
        QFETCH(QString, fin);
        QFETCH(QString, montant);
        ScopedConventions conventions(u',');
        Setup s;
        s.fill(qPrintable(debut), qPrintable(fin), montant);
        controlOf<QLabel>(s.form, "LabelMontant")->setText("(soit: 32,80 FF)");
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QCOMPARE(s.dialogs.texts("warning"),
                 QStringList{"La date de début est postérieure à la date de fin.\n"
                             "Aucun virement n'a été enregistré."});
        // The warning must be the only box, with no error about the amount after it.
        QCOMPARE(s.dialogs.boxes.size(), 1);
        QVERIFY(s.rows().isEmpty());
        QVERIFY(s.counter().isEmpty());
        QCOMPARE(controlOf<AmountField>(s.form, "EditVal")->text(), montant);
        QCOMPARE(controlOf<QLabel>(s.form, "LabelMontant")->text(),
                 QStringLiteral("(soit: 32,80 FF)"));

        // Once the dates are put right, the series takes the first number.
        s.dialogs.clear();
        controlOf<AmountField>(s.form, "EditVal")->setText("5");
        // Moves the end to one month after the start, which makes the dates valid whatever the
        // data row held.
        controlOf<DatePicker>(s.form, "DateTimeFin")
            ->setDate(controlOf<DatePicker>(s.form, "DateTimeDebut")->date().addMonths(1));
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QVERIFY(s.dialogs.boxes.isEmpty());
        // The refused attempt used no number, so this series is still number 0.
        QCOMPARE(s.rows("Type").value(0), QStringLiteral("VirAuto0"));
    }

    // Enter validates while the spin field still holds what was typed.
    void monthsBroughtIntoRangeOnEnter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("mois");
        QTest::addColumn<int>("occurrences");
        QTest::newRow("above") << "99" << 24 << 3; // 2002, 2004, 2006
        // Zero is raised to 1 month: from January 2002 to January 2006 that is 4 × 12 + 1 = 49
        // dates, both ends counted.
        QTest::newRow("zero") << "0" << 1 << 49;
        QTest::newRow("in range") << "12" << 12 << 5;
        QTest::newRow("minus") << "-5" << 1 << 49;
        // A decimal entry falls back to 1, not to its whole part 2.
        QTest::newRow("decimal") << "2,5" << 1 << 49;
    }
    void monthsBroughtIntoRangeOnEnter() {
        QFETCH(QString, typed);
        ScopedConventions conventions(u',');
        Setup s;
        // Shown because the spin box takes keyboard focus only in a visible window.
        s.form.show();
        s.fill("01/01/2002", "01/01/2006", "5");
        controlOf<MonthSpinBox>(s.form, "SpinEdit1")->setFocus();
        // Selects the present value so that the typed keys replace it instead of joining it.
        s.spinText()->selectAll();
        QTest::keyClicks(controlOf<MonthSpinBox>(s.form, "SpinEdit1"), typed);
        // The entry is still as typed, so the bringing into range happens on Enter and not during
        // typing.
        QCOMPARE(s.spinText()->text(), typed);
        QTest::keyClick(controlOf<MonthSpinBox>(s.form, "SpinEdit1"), Qt::Key_Return);
        // Compares with the "mois" column of the current data row, which is why it is not fetched
        // above.
        QTEST(controlOf<MonthSpinBox>(s.form, "SpinEdit1")->value(), "mois");
        QFETCH(int, occurrences);
        QCOMPARE(s.rows().size(), 2 * occurrences);
        QVERIFY(s.dialogs.boxes.isEmpty());
    }

    void datesAndMonthsKeptBetweenShowings() {
        Setup s;
        QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeDebut")->date(), QDate(2002, 1, 1));
        QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeFin")->date(), QDate(2002, 1, 1));
        s.fill("05/02/2002", "05/08/2002", "3");
        controlOf<MonthSpinBox>(s.form, "SpinEdit1")->setValue(3);
        // Other categories are set so that the second activation has to refill the boxes while
        // dates and months stay.
        s.main.setCategories({"A", "B", "C"});
        s.form.FormActivate();
        QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeDebut")->date(), d("05/02/2002"));
        QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeFin")->date(), d("05/08/2002"));
        QCOMPARE(controlOf<MonthSpinBox>(s.form, "SpinEdit1")->value(), 3);
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboCategorie")->count(), 3);
        // The earlier choice at index 1 is not kept: activation puts the box back on the first
        // category and empties the amount.
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboCategorie1")->currentText(),
                 QStringLiteral("A"));
        QVERIFY(controlOf<AmountField>(s.form, "EditVal")->text().isEmpty());
    }
};

QTEST_MAIN(TestCategorySeriesWindow)
#include "tst_CategorySeriesWindow.moc"
