/*
 * Shows the balance of one account at a date, one line of totals per category and the value of a
 * formula typed over the categories, and prints that state. RaffEtat reads the totals, rebuilds
 * the line labels and fills m_soldes; CalCategori evaluates the formula on m_soldes, so it has to
 * run second. A new account or date runs both, while typing in the formula runs only CalCategori.
 * Printing takes its category lines from the labels on screen, and the layout is worked out again
 * from the number of lines at each refresh.
 */
#include "AccountStateWindow.h"
#include "DatePicker.h"
#include "Named.h"

#include "Accounts.h"
#include "AmountText.h"
#include "Balances.h"
#include "CategoryState.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "ExportCommands.h"
#include "Guard.h"
#include "MainContext.h"
#include "Paths.h"
#include "Periods.h"
#include "Settings.h"
#include "SharedListCombo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int DesignedWidth = 450;
constexpr int FirstLineTop = 88; // the first category line; the lines follow 16 apart
constexpr int LineStep = 16;
constexpr int LineLeft = 16;
// The layout gives outer heights: they count a dialog frame (caption and borders) of
// this height, which the window manager adds around the client area.
constexpr int FrameHeight = 25;

// A label that ends before the control on its right, starting at x when it fits there.
QLabel* labelBefore(QWidget* parent, const char* name, const QString& text, int x, int y,
                    int rightLimit) {
    auto* l = named(new QLabel(text, parent), name);
    l->adjustSize();
    // The width must be final here, hence adjustSize first. With x at 40 and a limit of 112, a
    // label 72 wide stays at 40, and one 90 wide starts at 22.
    l->move(std::min(x, rightLimit - l->width()), y);
    return l;
}

DatePicker* datePicker(QWidget* parent, const char* name, int x, int y) {
    auto* d = named(new DatePicker(parent), name);
    // 81 is a minimum: a font or style that asks for more gets a wider picker.
    d->setGeometry(x, y, std::max(81, d->sizeHint().width()), 21);
    return d;
}

QString money(double value) {
    return engine::formatFixed2(value, engine::conventions().decimalSeparator);
}

// Works from the euro text already formatted, not from the number, so the echo belongs to the
// amount the user reads. The separator has to be the one money() wrote with.
QString francs(const QString& euros) {
    return engine::francEcho(euros, engine::conventions().decimalSeparator);
}

QString balanceLine(const QString& nom, const engine::CategoryTotal& t, bool withFrancs) {
    const QString v = money(t.solde);
    if (withFrancs)
        return QStringLiteral("- ") + nom + QStringLiteral(": ") + v + QStringLiteral(" € ") +
               francs(v) + QStringLiteral("  debit: ") + money(t.debit) +
               QStringLiteral("€,  credit: ") + money(t.credit) + QStringLiteral("€.");
    return QStringLiteral("- ") + nom + QStringLiteral(": ") + v + QStringLiteral(" €   (debit: ") +
           money(t.debit) + QStringLiteral("€,  credit: ") + money(t.credit) +
           QStringLiteral("€).");
}

// The balance of an account at a date; with no account at all there is no table to
// read, and the balance shows zero.
double soldeCompte(const QString& compte, const QDate& etat) {
    if (compte.isEmpty())
        return 0;
    // The sum runs from DebutSoldes, not from the start date chosen in the window: that date
    // concerns only the debits and credits of the categories.
    return engine::totalsUpTo(engine::accountTable(compte), engine::DebutSoldes, etat).solde;
}

} // namespace

AccountStateWindow::AccountStateWindow(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Etat du compte"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildControls();
    // Puts the controls in place for an empty list before FormCreate, whose CalCategori reads the
    // position of Label6 and adjusts the width.
    placeControls(0);
    FormCreate();
}

void AccountStateWindow::buildControls() {
    ComboCompte = named(new QComboBox(this), "ComboCompte");
    montrerListe(ComboCompte, m_main.modeleComptes());
    ComboCompte->setGeometry(116, 8, 161, 21);
    Label1 = labelBefore(this, "Label1", QStringLiteral("Etat du compte"), 40, 12, 112);
    DateTime1 = datePicker(this, "DateTime1", 312, 8);
    Label2 = labelBefore(this, "Label2", QStringLiteral("au:"), 291, 12, 309);

    LabelEtat = named(new QLabel(this), "LabelEtat");
    QFont bold = font();
    bold.setBold(true);
    LabelEtat->setFont(bold);
    LabelEtat->move(8, 35);
    Label3 = named(new QLabel(QStringLiteral("Etat des categories des différents comptes:"), this),
                   "Label3");
    Label3->setFont(bold);
    Label3->move(8, 56);
    Label3->adjustSize();
    DateTimeDebut = datePicker(this, "DateTimeDebut", 312, 69);
    Label4 = labelBefore(this, "Label4",
                         QStringLiteral("Calcul des débits et crédits à partir du:"), 128, 72, 308);

    ListeCategories = named(new QScrollArea(this), "ListeCategories");
    ListeCategories->setFrameShape(QFrame::NoFrame);
    ListeCategories->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListeCategories->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of this widget. It has no layout: RaffEtat places the line
    // labels in it as direct children and sets its size by hand.
    ListeCategories->setWidget(new QWidget);
    ListeCategories->widget()->setObjectName(QStringLiteral("LignesCategories"));

    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setGeometry(8, 88, 265, 21);
    Label6 = named(new QLabel(this), "Label6");
    Label6->setGeometry(280, 93, 217, 21);
    Label6->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    BtnImprimer =
        named(new QPushButton(QIcon::fromTheme(QStringLiteral("document-print"),
                                               style()->standardIcon(QStyle::SP_FileIcon)),
                              QStringLiteral("  &Imprimer"), this),
              "BtnImprimer");
    BtnImprimer->setGeometry(176, 114, 97, 25);
    BtnImprimer->setAutoDefault(false);
    BtnExporter = named(new QPushButton(QStringLiteral("E&xporter..."), this), "BtnExporter");
    BtnExporter->setGeometry(281, 114, std::max(97, BtnExporter->sizeHint().width()), 25);
    BtnExporter->setAutoDefault(false);

    RichEdit1 = named(new QTextEdit(this), "RichEdit1");
    RichEdit1->hide();
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    // composePrint takes this default font as its regular format and derives the bold one from it,
    // so the two differ only in weight.
    RichEdit1->document()->setDefaultFont(PrintedDocument::font(12));

    QWidget::setTabOrder(ComboCompte, DateTime1);
    QWidget::setTabOrder(DateTime1, DateTimeDebut);
    QWidget::setTabOrder(DateTimeDebut, Edit1);
    QWidget::setTabOrder(Edit1, BtnImprimer);
    QWidget::setTabOrder(BtnImprimer, BtnExporter);
    QWidget::setTabOrder(BtnExporter, RichEdit1);

    // The activated signal comes from a choice made by the user, not from an index set by code, so
    // selecting an account in FormActivate does not start a refresh of its own.
    connectGuarded(ComboCompte, &QComboBox::activated, this, m_dialogs,
                   &AccountStateWindow::ComboCompteChange);
    connectGuarded(DateTime1, &DatePicker::dateChanged, this, m_dialogs,
                   &AccountStateWindow::DateTime1Change);
    connectGuarded(DateTimeDebut, &DatePicker::dateChanged, this, m_dialogs,
                   &AccountStateWindow::DateTime1Change);
    connectGuarded(Edit1, &QLineEdit::textChanged, this, m_dialogs,
                   &AccountStateWindow::Edit1Change);
    connectGuarded(BtnImprimer, &QPushButton::clicked, this, m_dialogs,
                   &AccountStateWindow::BtnImprimerClick);
    connectGuarded(BtnExporter, &QPushButton::clicked, this, m_dialogs,
                   [this] { exporterEtatCompte(*this, m_dialogs); });
}

int AccountStateWindow::ShowModal() {
    FormActivate();
    return m_dialogs.exec(*this);
}

void AccountStateWindow::FormCreate() {
    const QDate today = engine::Clock::today();
    {
        // The signals are already connected. Unblocked, each setDate would read the tables for a
        // window not yet shown, and setText would evaluate and save the formula before the
        // explicit call below.
        const QSignalBlocker b1(DateTime1), b2(DateTimeDebut), b3(Edit1);
        DateTime1->setDate(today);
        DateTimeDebut->setDate(engine::sameDayPreviousMonth(today));
        QString text = engine::Settings::categoryFormula();
        // With no stored formula the default is the sum of all categories: A, B and C give
        // "A+B+C+", and the last sign is removed below. A stored formula that ends with a plus
        // loses it the same way.
        if (text.isEmpty()) {
            for (const QString& categorie : engine::Settings::categories())
                text += categorie + u'+';
        }
        if (text.endsWith(u'+'))
            text.chop(1);
        Edit1->setText(text);
    }
    // The balances are not computed yet: the value shows zero until the window is shown.
    guarded(m_dialogs, this, [this]() { CalCategori(); });
}

// Runs at each ShowModal, before the dialog opens, so that the figures follow what changed in the
// accounts since the last time. RaffEtat comes first because it fills the balances that
// CalCategori reads.
void AccountStateWindow::FormActivate() {
    selectFirst(ComboCompte);
    guarded(m_dialogs, this, [this]() {
        RaffEtat();
        CalCategori();
    });
}

void AccountStateWindow::ComboCompteChange() {
    RaffEtat();
    CalCategori();
}

void AccountStateWindow::DateTime1Change() {
    RaffEtat();
    CalCategori();
}

void AccountStateWindow::Edit1Change() {
    CalCategori();
}

void AccountStateWindow::RaffEtat() {
    const bool withFrancs = m_main.francDisplay();
    const QDate etat = DateTime1->date();
    // Only the date of the state counts for this balance; the start date plays no part in it.
    const QString b = money(soldeCompte(ComboCompte->currentText(), etat));
    QString text = QStringLiteral("Vous avez ") + b + QStringLiteral(" € sur ce compte.");
    if (withFrancs)
        text += u' ' + francs(b);
    LabelEtat->setText(text);
    LabelEtat->adjustSize();

    // Every line of the previous refresh goes, however many there were.
    QWidget* lines = ListeCategories->widget();
    // Deleted at once rather than later: composePrint finds these labels by name, and an old
    // LabelCateg1 still alive could be found in place of the new one.
    qDeleteAll(lines->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^LabelCateg\\d+$")),
                                            Qt::FindDirectChildrenOnly));
    // This line exists only when the last refresh had operations without a category; otherwise
    // findChild gives null, and deleting null does nothing.
    delete lines->findChild<QLabel*>(QStringLiteral("LabelSansCategorie"),
                                     Qt::FindDirectChildrenOnly);
    m_soldes.clear();
    // Balances, labels and layout are all brought back to the empty state before the tables are
    // read. If that reading fails, the window does not keep old lines beside a new date.
    placeControls(0);

    const QStringList categories = engine::Settings::categories();
    QStringList comptes;
    for (int i = 0; i < ComboCompte->count(); ++i)
        comptes << ComboCompte->itemText(i);
    // Stays empty unless categoryTotals fills it, and then one more line is added after the
    // categories.
    std::optional<engine::CategoryTotal> sansCategorie;
    const std::vector<engine::CategoryTotal> totals =
        engine::categoryTotals(categories, etat, DateTimeDebut->date(), comptes, &sansCategorie);

    int widest = 0;
    int count = 0;
    // The counter gives the vertical place and then moves on: the third line is at 2 * 16 = 32.
    // The widest line is kept to size the container afterwards.
    const auto addLine = [&](const QString& nom, const engine::CategoryTotal& total,
                             const QString& objectName) {
        auto* line = new QLabel(balanceLine(nom, total, withFrancs), lines);
        line->setObjectName(objectName);
        line->move(LineLeft, count++ * LineStep);
        line->adjustSize();
        // A child created when its parent is already visible stays hidden until it is shown.
        line->show();
        widest = std::max(widest, line->width());
    };
    // The totals are read by the index of the category, so both lists must have the same order and
    // length. Label names count from 1, as composePrint expects: index 0 is LabelCateg1.
    for (int i = 0; i < categories.size(); ++i) {
        m_soldes.push_back({categories[i], totals[i].solde});
        addLine(categories[i], totals[i], QStringLiteral("LabelCateg%1").arg(i + 1));
    }
    // The operations without a category, so that the lines add up.
    if (sansCategorie)
        addLine(engine::LibelleSansCategorie, *sansCategorie, QStringLiteral("LabelSansCategorie"));
    // Must come before placeControls, because fitWidth reads the width of this container.
    lines->resize(LineLeft + widest + 8, count * LineStep);
    placeControls(count);
}

// P = 72 + 16 per line shown: the expression and its value at P + 16, the button at
// P + 37, the outer height P + 92. Lines that would take the window past the screen
// scroll inside it.
void AccountStateWindow::placeControls(int lineCount) {
    int shown = lineCount * LineStep;
    // 72 + 92 - 25 = 139. With 5 lines, shown is 80 and p is 152: the formula goes to 168, the
    // buttons to 189, and the client height is 152 + 67 = 219, which is 139 + 80.
    const int fixedHeight = 72 + 92 - FrameHeight; // the client height with no line
    if (const QScreen* s = screen()) {
        // The real frame is known only once the window manager has added it; before that the
        // difference is 0, and the designed 25 is used.
        const int frame = std::max(FrameHeight, frameGeometry().height() - height());
        const int room = s->availableGeometry().height() - frame - fixedHeight;
        // Cut down to whole lines so that none is shown in part: a room of 250 gives 15 lines, or
        // 240. At least one line stays, even on a very low screen.
        if (shown > room)
            shown = std::max(LineStep, room / LineStep * LineStep);
    }
    const int p = 72 + shown;
    ListeCategories->setGeometry(0, FirstLineTop, width(), shown);
    // The policy is set to on or off, never left automatic, because fitWidth reads it to know
    // whether to count the width of the bar.
    ListeCategories->setVerticalScrollBarPolicy(
        shown < lineCount * LineStep ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    ListeCategories->setVisible(shown > 0);
    Edit1->move(Edit1->x(), p + 16);
    Label6->move(Label6->x(), p + 16);
    BtnImprimer->move(BtnImprimer->x(), p + 37);
    BtnExporter->move(BtnExporter->x(), p + 37);
    // The height is fixed, so the user cannot stretch the window and every change of the line
    // count has to pass here.
    setFixedHeight(p + 92 - FrameHeight);
    fitWidth();
}

// Widens the window where a text would not fit in its designed width.
void AccountStateWindow::fitWidth() {
    // Starts again from the designed width each time, so the window also narrows when a long text
    // has gone.
    int needed = DesignedWidth;
    needed = std::max(needed, LabelEtat->geometry().right() + 8);
    needed = std::max(needed, Label3->geometry().right() + 8);
    // The size hint is used because the label itself is kept at least 217 wide. At 273 with a hint
    // of 200, the window needs 273 + 200 + 8 = 481, more than the designed 450.
    needed = std::max(needed, Label6->x() + Label6->sizeHint().width() + 8);
    int linesWidth = ListeCategories->widget()->width();
    if (ListeCategories->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        linesWidth += ListeCategories->verticalScrollBar()->sizeHint().width();
    needed = std::max(needed, linesWidth);
    setFixedWidth(needed);
    // The list was given the old width in placeControls; it follows the new one, keeping its
    // height.
    ListeCategories->resize(needed, ListeCategories->height());
}

// Reads m_soldes as the last RaffEtat left it and does not go back to the tables, which keeps it
// light enough to run at each keystroke.
void AccountStateWindow::CalCategori() {
    const double resultat = engine::CalculCategories(Edit1->text(), m_soldes);
    Label6->setText(engine::calculationResultText(resultat, engine::conventions().decimalSeparator,
                                                  m_main.francDisplay()));
    // The label starts 8 after the formula field and grows with its text, which is why the window
    // width is checked again just after.
    Label6->setGeometry(Edit1->width() + 8, Label6->y(), std::max(217, Label6->sizeHint().width()),
                        Label6->height());
    fitWidth();
    // Saved at every evaluation, not when the window closes, so the next window built starts with
    // the last text typed, even an unfinished one.
    engine::Settings::setCategoryFormula(Edit1->text());
}

void AccountStateWindow::BtnImprimerClick() {
    QPrinter printer(QPrinter::HighResolution);
    // Giving up in the printer dialog ends here, without a message.
    if (!m_dialogs.choosePrinter(this, printer))
        return;
    printer.setDocName(QString());
    // Either sign of failure counts: the result of print, or an error state left on the printer.
    // The message names the output file when there is one, and the printer otherwise.
    if (!documentImprime().print(printer) || printer.printerState() == QPrinter::Error)
        m_dialogs.error(this,
                        QStringLiteral("L'impression sur « %1 » n'a pas pu se faire.")
                            .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                                    : printer.outputFileName()));
}

PrintedDocument AccountStateWindow::documentImprime() {
    composePrint(soldeCompte(ComboCompte->currentText(), DateTime1->date()));
    // The lines as composed, bold where they are, on the pages of every printed document.
    PrintedDocument pages(QString(), 12);
    // Each block of the composed text becomes one printed line, and its first fragment decides
    // whether it is bold. An empty block has no fragment to look at, so it is tested first and
    // counts as plain.
    for (QTextBlock block = RichEdit1->document()->begin(); block.isValid(); block = block.next()) {
        const bool bold =
            block.begin() != block.end() && block.begin().fragment().charFormat().font().bold();
        pages.addLine(block.text(),
                      bold ? PrintedDocument::Style::Bold : PrintedDocument::Style::Plain);
    }
    return pages;
}

void AccountStateWindow::composePrint(double solde) {
    QTextDocument* document = RichEdit1->document();
    document->clear();
    QTextCharFormat regular;
    regular.setFont(document->defaultFont());
    QTextCharFormat bold = regular;
    bold.setFontWeight(QFont::Bold);
    QTextCursor cursor(document);
    bool first = true;
    auto line = [&](const QString& text, const QTextCharFormat& format) {
        // A cleared document still holds one empty block, which takes the first line. A block
        // inserted before it would leave an extra blank line at the top.
        if (!first)
            cursor.insertBlock(QTextBlockFormat(), format);
        first = false;
        cursor.setCharFormat(format);
        cursor.insertText(text, format);
    };

    const QString date = engine::shortDateText(DateTime1->date());
    const QString b = money(solde);
    QString soldeLine = QStringLiteral("Solde du compte '") + ComboCompte->currentText() +
                        QStringLiteral("' le ") + date + QStringLiteral(": ") + b +
                        QStringLiteral(" €");
    if (m_main.francDisplay())
        soldeLine += u' ' + francs(b);

    for (int i = 0; i < 3; ++i)
        line(QString(), regular);
    line(soldeLine, bold);
    line(QString(), regular);
    line(QStringLiteral("Etat des catégories des differents comptes:"), bold);
    const int nbCat = engine::Settings::categoryCount();
    // The labels sit inside the scroll area, so this search goes through all descendants, unlike
    // the one in RaffEtat. The count is read now while the labels date from the last refresh: a
    // number without a label prints nothing.
    for (int i = 1; i <= nbCat; ++i) {
        if (const auto* label = findChild<QLabel*>(QStringLiteral("LabelCateg%1").arg(i)))
            line(QStringLiteral("        ") + label->text(), regular);
    }
    if (const auto* label = findChild<QLabel*>(QStringLiteral("LabelSansCategorie")))
        line(QStringLiteral("        ") + label->text(), regular);
    line(QStringLiteral("Le calcul des débits et crédits des catégories s'est fait entre le ") +
             engine::shortDateText(DateTimeDebut->date()) + QStringLiteral(" et le ") + date + u'.',
         regular);
}

QString AccountStateWindow::compte() const {
    return ComboCompte->currentText();
}

QDate AccountStateWindow::date() const {
    return DateTime1->date();
}

QDate AccountStateWindow::debut() const {
    return DateTimeDebut->date();
}

QStringList AccountStateWindow::comptes() const {
    return m_main.accounts();
}
