#include "DatePicker.h"
#include "FixedToday.h"
#include "MainWindow.h"
#include "ScriptedDialogs.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

class TestDatePicker : public QObject {
    Q_OBJECT
private slots:
    void typing_data();
    void typing();
    void separatorsStayInTheField();
    void refusedDateSaysWhyUnderTheField();
    void leavingWithARefusedDate();
    void enterReachesTheDefaultButtonOnlyWithADate();
    void calendarPopup();
    void everyWindowUsesTheSharedField_data();
    void everyWindowUsesTheSharedField();
    void refusedDateCoversNoButton_data();
    void refusedDateCoversNoButton();
};

namespace {
const QDate Today(2026, 12, 15);

// A dialog with the field, a default button and another field after it.
struct Host {
    FixedToday today{Today};
    QDialog dialog;
    DatePicker* picker = new DatePicker(&dialog);
    QLineEdit* next = new QLineEdit(&dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);

    Host() {
        picker->setObjectName(QStringLiteral("Date"));
        picker->setMinimumDate(QDate(2001, 1, 1));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(picker);
        layout->addWidget(next);
        layout->addWidget(ok);
        layout->addStretch();
        ok->setDefault(true);
        dialog.resize(400, 200);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        picker->setDate(Today);
    }
    bool ready() { return QTest::qWaitForWindowActive(&dialog); }
    void type(const QString& keys) {
        picker->setFocus(Qt::TabFocusReason);
        picker->selectAll();
        QTest::keyClicks(picker, keys);
    }
};
} // namespace

void TestDatePicker::typing_data() {
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("expected"); // the date kept when the text is refused
    QTest::addColumn<QString>("error");

    const QDate june(2026, 6, 15);
    QTest::newRow("en entier") << Today << "13/07/2022" << QDate(2022, 7, 13) << "";
    QTest::newRow("court") << Today << "13/7/22" << QDate(2022, 7, 13) << "";
    QTest::newRow("chiffres seuls") << Today << "13072022" << QDate(2022, 7, 13) << "";
    QTest::newRow("six chiffres") << Today << "130722" << QDate(2022, 7, 13) << "";
    QTest::newRow("jour et mois") << Today << "13/07" << QDate(2026, 7, 13) << "";
    QTest::newRow("jour seul") << Today << "3" << QDate(2026, 12, 3) << "";
    QTest::newRow("points") << Today << "1.2.2024" << QDate(2024, 2, 1) << "";
    QTest::newRow("tirets") << Today << "13-07-2022" << QDate(2022, 7, 13) << "";
    QTest::newRow("séparateur doublé") << Today << "13//07//2022" << QDate(2022, 7, 13) << "";
    QTest::newRow("lettres ignorées") << Today << "13a/07b/22" << QDate(2022, 7, 13) << "";
    QTest::newRow("année lointaine") << Today << "1/1/45" << QDate(2045, 1, 1) << "";
    QTest::newRow("29 février bissextile") << Today << "29/02/2024" << QDate(2024, 2, 29) << "";
    QTest::newRow("31 juin") << june << "31/06" << june << "Le 31/06/2026 n'existe pas.";
    QTest::newRow("jour seul, ce mois-ci") << june << "31" << QDate(2026, 12, 31) << "";
    QTest::newRow("29 février") << Today << "29/02/2026" << Today << "Le 29/02/2026 n'existe pas.";
    QTest::newRow("mois 13") << Today << "12/13/2026" << Today << "Le 12/13/2026 n'existe pas.";
    QTest::newRow("année à trois chiffres")
        << Today << "13/07/202" << Today
        << "« 13/07/202 » n'est pas une date : tapez le jour, le mois et l'année, par exemple "
           "13/07/2022.";
    QTest::newRow("avant le plus tôt")
        << Today << "31/12/2000" << Today << "La date ne peut pas être avant le 01/01/2001.";
    QTest::newRow("plus") << Today << "+" << QDate(2026, 12, 16) << "";
    QTest::newRow("moins sur la date") << Today << "-" << QDate(2026, 12, 14) << "";
    QTest::newRow("plus plus") << QDate(2026, 12, 31) << "++" << QDate(2027, 1, 2) << "";
    QTest::newRow("plus après saisie") << Today << "13/07/2022+" << QDate(2022, 7, 14) << "";
    QTest::newRow("séparateur sur la date") << Today << "/07" << QDate(2026, 7, 15) << "";
}

void TestDatePicker::typing() {
    QFETCH(QDate, shown);
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    QFETCH(QString, error);
    Host host;
    QVERIFY(host.ready());
    host.picker->setDate(shown);
    QSignalSpy changed(host.picker, &DatePicker::dateChanged);
    host.type(keys);
    QTest::keyClick(host.picker, Qt::Key_Return);
    QCOMPARE(host.picker->date(), expected);
    QCOMPARE(host.picker->errorText(), error);
    QVERIFY(host.picker->hasFocus());
    if (error.isEmpty()) {
        QCOMPARE(host.picker->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(changed.isEmpty(), expected == shown);
        if (!changed.isEmpty())
            QCOMPARE(changed.last().at(0).toDate(), expected);
    } else {
        QCOMPARE(changed.count(), 0);
    }
}

void TestDatePicker::separatorsStayInTheField() {
    Host host;
    QVERIFY(host.ready());
    for (const QString& keys : {QStringLiteral("13/"), QStringLiteral("13."), QStringLiteral("13-"),
                                QStringLiteral("13/07/")}) {
        host.type(keys);
        QVERIFY2(host.picker->hasFocus(), qPrintable(keys));
        QCOMPARE(host.picker->text(), QString(keys).replace(u'.', u'/').replace(u'-', u'/'));
        QTest::keyClick(host.picker, Qt::Key_Escape);
    }
    // On the date as shown, a separator selects the next part.
    host.type(QStringLiteral("//"));
    QVERIFY(host.picker->hasFocus());
    QCOMPARE(host.picker->selectedText(), QStringLiteral("2026"));
    QTest::keyClicks(host.picker, QStringLiteral("2024"));
    QTest::keyClick(host.picker, Qt::Key_Tab);
    QCOMPARE(host.picker->date(), QDate(2024, 12, 15));
    QVERIFY(host.next->hasFocus());
}

void TestDatePicker::refusedDateSaysWhyUnderTheField() {
    Host host;
    QVERIFY(host.ready());
    host.type(QStringLiteral("31/06"));
    QTest::keyClick(host.picker, Qt::Key_Return);
    auto* label = host.dialog.findChild<QLabel*>(QStringLiteral("DateErreur"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("Le 31/06/2026 n'existe pas."));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xC0, 0x00, 0x00));
    QCOMPARE(label->y(), host.picker->geometry().bottom() + 1);
    // The text stays for mending; mended, the message goes.
    QCOMPARE(host.picker->text(), QStringLiteral("31/06"));
    QTest::keyClick(host.picker, Qt::Key_Backspace);
    QTest::keyClicks(host.picker, QStringLiteral("7"));
    QTest::keyClick(host.picker, Qt::Key_Return);
    QCOMPARE(host.picker->date(), QDate(2026, 7, 31));
    QVERIFY(!label->isVisible());
    // Escape gives up a refused text and shows the date again.
    host.type(QStringLiteral("32"));
    QTest::keyClick(host.picker, Qt::Key_Return);
    QVERIFY(label->isVisible());
    QTest::keyClick(host.picker, Qt::Key_Escape);
    QVERIFY(!label->isVisible());
    QCOMPARE(host.picker->text(), QStringLiteral("31/07/2026"));
    QVERIFY(host.dialog.isVisible());
    // Typed over the day alone, a day that the month lacks is refused as well.
    host.picker->setDate(QDate(2026, 2, 28));
    host.picker->setSelection(0, 2);
    QTest::keyClicks(host.picker, QStringLiteral("31"));
    QTest::keyClick(host.picker, Qt::Key_Return);
    QCOMPARE(host.picker->errorText(), QStringLiteral("Le 31/02/2026 n'existe pas."));
    QCOMPARE(host.picker->date(), QDate(2026, 2, 28));
}

void TestDatePicker::leavingWithARefusedDate() {
    Host host;
    QVERIFY(host.ready());
    QSignalSpy changed(host.picker, &DatePicker::dateChanged);
    host.type(QStringLiteral("29/02/2026"));
    QTest::keyClick(host.picker, Qt::Key_Tab);
    QVERIFY(host.next->hasFocus());
    QCOMPARE(host.picker->date(), Today);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(host.picker->text(), QStringLiteral("29/02/2026"));
    QCOMPARE(host.picker->errorText(), QStringLiteral("Le 29/02/2026 n'existe pas."));
    QVERIFY(!host.picker->interpretText());
    // Closing the window gives up the typing.
    host.dialog.hide();
    QCOMPARE(host.picker->text(), QStringLiteral("15/12/2026"));
    QCOMPARE(host.picker->errorText(), QString());
}

void TestDatePicker::enterReachesTheDefaultButtonOnlyWithADate() {
    Host host;
    QVERIFY(host.ready());
    QSignalSpy clicked(host.ok, &QPushButton::clicked);
    host.type(QStringLiteral("31/04/2025"));
    QTest::keyClick(host.picker, Qt::Key_Return);
    QCOMPARE(clicked.count(), 0);
    host.type(QStringLiteral("30/04/2025"));
    QTest::keyClick(host.picker, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(host.picker->date(), QDate(2025, 4, 30));
}

void TestDatePicker::calendarPopup() {
    Host host;
    QVERIFY(host.ready());
    host.picker->setFocus(Qt::TabFocusReason);
    QTest::keyClick(host.picker, Qt::Key_Down, Qt::AltModifier);
    auto* calendar = host.picker->findChild<QCalendarWidget*>();
    QVERIFY(calendar && calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), Today);
    QCOMPARE(calendar->minimumDate(), QDate(2001, 1, 1));
    emit calendar->clicked(QDate(2026, 11, 3));
    QVERIFY(!calendar->isVisible());
    QCOMPARE(host.picker->date(), QDate(2026, 11, 3));
    QCOMPARE(host.picker->text(), QStringLiteral("03/11/2026"));
}

void TestDatePicker::everyWindowUsesTheSharedField_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("fields");
    const QStringList period{QStringLiteral("DateTimeDebut"), QStringLiteral("DateTimeFin")};
    QTest::newRow("saisie") << "MainWindow" << QStringList{QStringLiteral("DateTime1")};
    QTest::newRow("modification") << "OperationEditor" << QStringList{QStringLiteral("DateTime1")};
    QTest::newRow("relevé") << "StatementWindow"
                            << QStringList{QStringLiteral("DateTimeDebut"),
                                           QStringLiteral("DateTimeFin"),
                                           QStringLiteral("DateSoldeBanque")};
    QTest::newRow("état du compte")
        << "AccountStateWindow"
        << QStringList{QStringLiteral("DateTime1"), QStringLiteral("DateTimeDebut")};
    QTest::newRow("virements automatiques entre catégories") << "CategorySeriesWindow" << period;
    QTest::newRow("virements automatiques") << "AccountSeriesWindow" << period;
    QTest::newRow("suppression des virements") << "CategoryTransferRemovalDialog" << period;
    QTest::newRow("recherche") << "SearchWindow" << period;
    QTest::newRow("graphiques") << "ChartWindow"
                                << QStringList{QStringLiteral("DateDebut"),
                                               QStringLiteral("DateFin")};
}

void TestDatePicker::everyWindowUsesTheSharedField() {
    QFETCH(QString, window);
    QFETCH(QStringList, fields);
    TempProgramFolder folder;
    FixedToday today(Today);
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    createWindows(main, dialogs);
    // No window keeps a date field of its own.
    QVERIFY(main.findChildren<QDateTimeEdit*>().isEmpty());
    QObject* form = &main;
    if (window != QLatin1String("MainWindow")) {
        form = nullptr;
        for (QWidget* w : main.findChildren<QWidget*>())
            if (w->isWindow() && window == QLatin1String(w->metaObject()->className()))
                form = w;
    }
    QVERIFY2(form, qPrintable(window));
    for (const QString& field : fields)
        QVERIFY2(form->findChild<DatePicker*>(field), qPrintable(field));
}

void TestDatePicker::refusedDateCoversNoButton_data() {
    everyWindowUsesTheSharedField_data();
}

// In every window the message of a refused date leaves the buttons free: the one under the
// field ("Ajouter cette opération" under the main window's date) stays in sight and clickable.
void TestDatePicker::refusedDateCoversNoButton() {
    QFETCH(QString, window);
    QFETCH(QStringList, fields);
    TempProgramFolder folder;
    FixedToday today(Today);
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    createWindows(main, dialogs);
    QWidget* form = &main;
    if (window != QLatin1String("MainWindow")) {
        form = nullptr;
        for (QWidget* w : main.findChildren<QWidget*>())
            if (w->isWindow() && window == QLatin1String(w->metaObject()->className()))
                form = w;
    }
    QVERIFY2(form, qPrintable(window));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QStringList covered;
    for (const QString& field : fields) {
        auto* picker = form->findChild<DatePicker*>(field);
        QVERIFY2(picker, qPrintable(field));
        for (const QString& typed : {QStringLiteral("31/12/1999"), QStringLiteral("31/02")}) {
            picker->setText(typed);
            if (picker->interpretText())
                continue; // a window that takes any date
            QVERIFY(!picker->errorText().isEmpty());
            auto* label = form->findChild<QLabel*>(field + QStringLiteral("Erreur"));
            QVERIFY(label && label->isVisible());
            for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
                if (picker->isAncestorOf(button) || !button->isVisibleTo(form))
                    continue;
                const QRect place(button->mapTo(form, QPoint(0, 0)), button->size());
                if (label->geometry().intersects(place))
                    covered << field + QStringLiteral(" covers ") + button->objectName();
            }
        }
        picker->setDate(Today);
    }
    covered.removeDuplicates();
    QCOMPARE(covered, QStringList());
    form->hide();
}

QTEST_MAIN(TestDatePicker)
#include "tst_DatePicker.moc"
