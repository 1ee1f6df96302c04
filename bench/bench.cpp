// Keskaro's benchmark: a lifetime of generated data, each figure the median of several
// runs in one process, held against the bare scan of the same tables.
//
//   keskaro-bench generate <program folder> <N> <seed>
//   keskaro-bench run <program folder> [--runs R] [--tsv file] [--only key,key]
//   keskaro-bench scaling <results.tsv>...
//   keskaro-bench start|memory <program folder>   (child processes of "run")

#include "DatePicker.h"
#include "Registry.h"
#include "generate.h"

#include "BenchBackups.h"
#include "BenchImport.h"
#include "BenchPublish.h"
#include "BenchSync.h"

#include "Accounts.h"
#include "AmountText.h"
#include "Application.h"
#include "Backups.h"
#include "Balances.h"
#include "CategoryReplacement.h"
#include "CategoryState.h"
#include "ChartFigures.h"
#include "ChartWindow.h"
#include "Conventions.h"
#include "CsvExport.h"
#include "DataTree.h"
#include "Database.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "GapFinder.h"
#include "MainWindow.h"
#include "OperationTypes.h"
#include "Operations.h"
#include "Paths.h"
#include "Periods.h"
#include "Profile.h"
#include "RowByRow.h"
#include "Search.h"
#include "SearchResultsModel.h"
#include "Selection.h"
#include "Settings.h"
#include "StartupCheck.h"
#include "Table.h"
#include "TableModel.h"
#include "Transfers.h"
#include "WindowSet.h"
#include "XlsxExport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTableView>
#include <QTextStream>
#include <QThread>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>
#include <optional>

namespace {

using bench::Floor;
using bench::Measurement;

// Answers nothing and shows nothing: the start must not wait on a box.
class SilentDialogs : public Dialogs {
public:
    void information(QWidget*, const QString&) override {}
    void warning(QWidget*, const QString&) override {}
    void error(QWidget*, const QString&) override {}
    Answer question(QWidget*, const QString&) override { return Answer::No; }
    Answer confirm(QWidget*, const QString&) override { return Answer::Cancel; }
    QString input(QWidget*, const QString&, const QString&, const QString&, bool* ok) override {
        if (ok)
            *ok = false;
        return {};
    }
    int exec(QDialog&) override { return 0; }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
};

std::function<double()> timed(std::function<void()> work) {
    return [work = std::move(work)]() {
        QElapsedTimer timer;
        timer.start();
        work();
        return timer.nsecsElapsed() / 1e6;
    };
}

void useProgramFolder(const QString& folder) {
    engine::Paths::setProgramFolder(folder);
    engine::Databases::registerDatabase(engine::DatabaseCompte, engine::Paths::compteFolder());
}

// The dates the statement opens on when today is the last generated day: the same
// day a month before (the 28th at most) up to today.
struct Statement {
    QDate today = bench::GenerateOptions().last;
    QDate debut = engine::sameDayPreviousMonth(today);
    QDate fin = today;
    QDate origin = engine::DebutSoldes;
};

const QList<engine::Field> GridColumns = {engine::Field::Val,         engine::Field::Date,
                                          engine::Field::Description, engine::Field::Categorie,
                                          engine::Field::Prix,        engine::Field::Type};

// The statement's cursor as its window sets it up: the rows of the period by date.
void setUpStatement(engine::Table& compteAff, const QDate& debut, const QDate& fin) {
    compteAff.setSelection(engine::Selection::periodeHorsInternes(debut, fin));
    compteAff.setSortKey(engine::Field::Date);
    compteAff.open();
}

// Reads every field of the current row as the grid shows it.
qsizetype readRow(const engine::Table& table) {
    qsizetype size = 0;
    for (const engine::Field champ : GridColumns)
        size += table.fieldText(engine::fieldNameOf(champ)).size();
    return size;
}

double sumEveryTable(const QStringList& files) {
    double total = 0;
    for (const QString& file : files) {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        total += db.execAndGet("SELECT sum(Prix) FROM Operations").getDouble();
    }
    return total;
}

// Keskaro's main window and every other window, as its main block makes them, less the
// pause; shown offscreen.
struct KeskaroWindows {
    SilentDialogs dialogs;
    MainWindow main{dialogs, MainWindow::Options{false}};
    KeskaroWindows() {
        createWindows(main, dialogs);
        main.show();
        QCoreApplication::processEvents();
    }
};

// A child process: runs this program again in one of its child modes and reads the
// figure it prints; or, with timeToLine, the time until its first line.
double child(const QString& mode, const QString& folder, bool timeToLine) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(), {mode, folder});
    while (!process.canReadLine() && process.waitForReadyRead(60000)) {
    }
    const double elapsed = timer.nsecsElapsed() / 1e6;
    const QString line = QString::fromUtf8(process.readLine()).trimmed();
    process.waitForFinished(60000);
    if (line.isEmpty())
        throw engine::EngineError(QStringLiteral("%1: the child process gave no figure").arg(mode));
    return timeToLine ? elapsed : line.toDouble();
}

int runStart(const QString& folder) {
    useProgramFolder(folder);
    KeskaroWindows windows;
    QTextStream(stdout) << "shown" << Qt::endl;
    return 0;
}

// Peak memory of Keskaro with a statement grid showing every row of the largest account.
int runMemory(const QString& folder) {
    useProgramFolder(folder);
    KeskaroWindows windows;
    const Statement s;
    auto compteAff =
        std::make_unique<engine::Table>(engine::DatabaseCompte, bench::benchAccounts().first());
    setUpStatement(*compteAff, s.origin, s.fin);
    QDialog statement(&windows.main);
    statement.resize(559, 552);
    QStringList titles;
    for (const engine::Field champ : GridColumns)
        titles << engine::fieldNameOf(champ);
    auto* model = new engine::TableModel(std::move(compteAff), GridColumns, titles, &statement);
    auto* grid = new QTableView(&statement);
    grid->setGeometry(0, 40, 559, 440);
    grid->setModel(model);
    statement.show();
    QCoreApplication::processEvents();
    grid->scrollToBottom();
    QCoreApplication::processEvents();
    // The peak of this process's own memory. getrusage's maximum would not do: it keeps the
    // resident size of the forked copy of the benchmark, which the exec replaced.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        throw engine::EngineError(QStringLiteral("/proc/self/status cannot be read"));
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            const double kilobytes = line.mid(6).trimmed().split(' ').value(0).toDouble();
            QTextStream(stdout) << kilobytes / 1024.0 << Qt::endl;
            return 0;
        }
    }
    throw engine::EngineError(QStringLiteral("/proc/self/status gives no peak memory"));
}

// An account of its own for the gap search, in a sub-folder of the accounts so that no
// other figure (and no account list) sees it, filled with the rows that `row` gives for
// 0 .. count-1: whether it is ticked, its day, its amount in cents.
struct GapRow {
    bool validee;
    QDate date;
    engine::Cents cents;
};
void gapAccount(const QString& name, int count, const std::function<GapRow(int)>& row) {
    const QString file = QDir(engine::Paths::compteFolder()).filePath(name + QStringLiteral(".DB"));
    QDir().mkpath(QFileInfo(file).path());
    QFile::remove(file);
    engine::createAccountTable(file);
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO Operations (Val, Date, Description, Categorie, "
                                 "Prix, Type) VALUES (?, ?, ?, 'Divers', ?, 'immédiat')");
    for (int k = 0; k < count; ++k) {
        const GapRow r = row(k);
        if (r.validee)
            insert.bind(1, "X");
        else
            insert.bind(1);
        insert.bind(2, engine::isoDate(r.date).toStdString());
        insert.bind(3, QStringLiteral("Opération %1").arg(k).toStdString());
        insert.bind(4, r.cents / 100.0);
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

int runBench(const QString& folder, int runs, const QString& tsv, const QStringList& only) {
    useProgramFolder(folder);
    const QStringList accounts = engine::accountNames(engine::Paths::compteFolder());
    QStringList files;
    for (const QString& name : engine::accountFiles(engine::Paths::compteFolder()))
        files << QDir(engine::Paths::compteFolder()).filePath(name);
    const QString largest = bench::benchAccounts().first();
    const QString largestTable = engine::accountTable(largest);
    const QString largestFile =
        engine::resolveTableFile(engine::Paths::compteFolder(), largestTable);
    const Statement s;
    int operations = 0;
    int largestRows = 0;
    for (const QString& file : files) {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        const int rows = db.execAndGet("SELECT count(*) FROM Operations").getInt();
        operations += rows;
        if (file == largestFile)
            largestRows = rows;
    }

    bench::Registry registry(runs, 20);
    volatile double sink = 0; // keeps the work from being optimised away

    registry.add({.key = QStringLiteral("floor-all"),
                  .label = QStringLiteral("floor: sum(Prix) over every account table"),
                  .sample = timed([&] { sink = sink + sumEveryTable(files); })});
    registry.add({.key = QStringLiteral("floor-account"),
                  .label = QStringLiteral("floor: sum(Prix) over %1").arg(largest),
                  .sample = timed([&] { sink = sink + sumEveryTable({largestFile}); })});

    // The statement as it opens: the grid's table opened on the month, both balances
    // (RaffTotal, in one pass over the table), then the month's rows read as the grid
    // shows them.
    registry.add(
        {.key = QStringLiteral("statement"),
         .label = QStringLiteral("statement refresh (balances + month rows)"),
         .target = 30,
         .floor = Floor::Account,
         .sample = timed([&] {
             engine::Table compteAff(engine::DatabaseCompte, largest);
             setUpStatement(compteAff, s.debut, s.fin);
             sink = sink + engine::totalsUpTo(largest, s.origin, {s.debut, s.fin})[1].solde;
             for (compteAff.first(); !compteAff.eof(); compteAff.next())
                 sink = sink + readRow(compteAff);
         })});
    registry.add({.key = QStringLiteral("balances"),
                  .label = QStringLiteral("statement balances as 2 x CalculTotalDuAu"),
                  .floor = Floor::Account,
                  .versus = QStringLiteral("balances-rows"),
                  .sample = timed([&] {
                      sink = sink + engine::totalsUpTo(largest, s.origin, s.debut).solde;
                      sink = sink + engine::totalsUpTo(largest, s.origin, s.fin).solde;
                  })});
    registry.add({.key = QStringLiteral("balances-rows"),
                  .label = QStringLiteral("the same balances, row by row"),
                  .floor = Floor::Account,
                  .floorLimit = 1e9, // the rule as written; only the ratio above matters
                  .runs = 3,
                  .sample = timed([&] {
                      sink = sink + rowbyrow::totalsUpTo(largestTable, s.origin, s.debut).solde;
                      sink = sink + rowbyrow::totalsUpTo(largestTable, s.origin, s.fin).solde;
                  })});
    // The statement from 01/01/2000 to today: open, count, show the first screenful.
    registry.add({.key = QStringLiteral("list"),
                  .label = QStringLiteral("all-time list (open, count, first 50 rows)"),
                  .floor = Floor::Account,
                  .sample = timed([&] {
                      engine::Table compteAff(engine::DatabaseCompte, largest);
                      setUpStatement(compteAff, s.origin, s.fin);
                      sink = sink + compteAff.recordCount();
                      compteAff.first();
                      for (int i = 0; i < 50 && !compteAff.eof(); ++i, compteAff.next())
                          sink = sink + readRow(compteAff);
                  })});

    // Finding the gap between the validated balance and the bank's, reading the account
    // included: three operations left unticked among 300 of the last two months (the
    // search must find them); and the worst case, ten thousand unticked and ten thousand
    // ticked operations and a gap of one cent that nothing explains, so that every size
    // is searched as far as the bound allows.
    {
        const QString name300 = QStringLiteral("Ecart/Ecart300");
        const QString name10000 = QStringLiteral("Ecart/Ecart10000");
        // 300 unticked operations over the last two months, mostly small debits and now
        // and then a large credit, the three most recent making the gap; then 2000 ticked
        // older ones.
        QRandomGenerator random(19);
        engine::Cents gap300 = 0;
        gapAccount(name300, 2300, [&](int k) -> GapRow {
            if (k >= 300)
                return {true, s.today.addDays(-60 - k / 5), -random.bounded(100, 25000)};
            const engine::Cents cents = random.bounded(10) == 0 ? random.bounded(50000, 300000)
                                                                : -random.bounded(100, 25000);
            if (k < 3)
                gap300 += cents;
            return {false, s.today.addDays(-k / 5), cents};
        });
        // Whole euros up to 10000 €: nearly every pair has a sum of its own, the most
        // work for the search, and no set can make a gap of one cent.
        gapAccount(name10000, 20000, [&](int k) -> GapRow {
            return {k % 2 == 1, s.today.addDays(-k / 20), -100 * random.bounded(1, 1000000)};
        });
        const engine::Cents valide300 = engine::tickedBalanceCents(name300, s.today);
        const engine::Cents valide10000 = engine::tickedBalanceCents(name10000, s.today);
        registry.add({.key = QStringLiteral("ecart"),
                      .label = QStringLiteral("gap of 3 operations among 300 unticked"),
                      .target = 50,
                      .sample = timed([&, name300, gap300, valide300] {
                          const engine::GapSearch r =
                              engine::explainGap(name300, s.today, valide300 + gap300);
                          // The three most recent rows, the first written.
                          bool found = false;
                          for (const engine::Explanation& e : r.explications) {
                              std::vector<qint64> ids;
                              for (const engine::GapCandidate& op : e.operations)
                                  ids.push_back(op.rowId);
                              std::sort(ids.begin(), ids.end());
                              found = found || ids == std::vector<qint64>{1, 2, 3};
                          }
                          if (!found)
                              throw engine::EngineError(QStringLiteral("gap not found"));
                          sink = sink + r.explications.size();
                      })});
        registry.add({.key = QStringLiteral("ecart-worst"),
                      .label = QStringLiteral("gap search, 10000 + 10000 candidates, none"),
                      .target = 300,
                      .sample = timed([&, name10000, valide10000] {
                          const engine::GapSearch r =
                              engine::explainGap(name10000, s.today, valide10000 + 1);
                          if (!r.explications.empty() || r.limites.empty())
                              throw engine::EngineError(QStringLiteral("unexpected gap search"));
                          sink = sink + r.limites.size();
                      })});
    }

    // The search window: a text typed without its accents ("peage" finds "Péage autoroute")
    // over every account, read to the end into the grid's model and sorted by date, with
    // the files of the previous search still open as the window keeps them from one key to
    // the next; the time to its first rows; an amount range; and the text again with every
    // file opened afresh, as on the first key after the window is shown.
    std::unique_ptr<engine::OperationSearch> previousSearch;
    const auto searchToTheEnd = [&](const engine::SearchCriteria& criteres) {
        auto search = std::make_unique<engine::OperationSearch>(criteres);
        previousSearch = std::move(search); // the files of the search before are let go now
        engine::SearchResultsModel model;
        while (!previousSearch->terminee())
            model.ajouter(previousSearch->suite());
        model.trier();
        sink = sink + model.total();
    };
    engine::SearchCriteria texte;
    texte.texte = QStringLiteral("peage");
    engine::SearchCriteria montants;
    montants.montantMin = 45;
    montants.montantMax = 46;
    registry.add({.key = QStringLiteral("search-text"),
                  .label = QStringLiteral("search a text over every account, to the end"),
                  .target = 40,
                  .floor = Floor::AllAccounts,
                  .sample = timed([&] { searchToTheEnd(texte); })});
    registry.add({.key = QStringLiteral("search-first"),
                  .label = QStringLiteral("the same search, to its first rows"),
                  .target = 10,
                  .sample = timed([&] {
                      auto search = std::make_unique<engine::OperationSearch>(texte);
                      previousSearch = std::move(search);
                      std::vector<engine::FoundOperation> rows;
                      while (rows.empty() && !previousSearch->terminee())
                          rows = previousSearch->suite();
                      sink = sink + static_cast<double>(rows.size());
                  })});
    registry.add({.key = QStringLiteral("search-amount"),
                  .label = QStringLiteral("search an amount range over every account"),
                  .target = 40,
                  .floor = Floor::AllAccounts,
                  .sample = timed([&] { searchToTheEnd(montants); })});
    registry.add({.key = QStringLiteral("search-cold"),
                  .label = QStringLiteral("the text search, files opened afresh"),
                  .target = 40,
                  .floor = Floor::AllAccounts,
                  .sample = timed([&] {
                      previousSearch.reset();
                      searchToTheEnd(texte);
                  })});
    // The first search since the program started: no file's descriptions in memory yet.
    registry.add({.key = QStringLiteral("search-unread"),
                  .label = QStringLiteral("the text search, nothing kept in memory"),
                  .floor = Floor::AllAccounts,
                  .sample = timed([&] {
                      previousSearch.reset();
                      engine::forgetDescriptions();
                      searchToTheEnd(texte);
                  })});
    // A whole account written as CSV, as the account list editor exports it.
    const QString exportFile = QDir(folder).filePath(QStringLiteral("export.csv"));
    registry.add(
        {.key = QStringLiteral("export-csv"),
         .label = QStringLiteral("export %1 to CSV (%2 rows)").arg(largest).arg(largestRows),
         .target = 300,
         .floor = Floor::Account,
         .floorLimit = 1e9, // formatting and writing the file; only the target matters
         .sample = timed([&] { engine::writeUserFile(exportFile, engine::accountCsv(largest)); })});
    // The same account as a spreadsheet file (.xlsx).
    const QString spreadsheetFile = QDir(folder).filePath(QStringLiteral("export.xlsx"));
    registry.add(
        {.key = QStringLiteral("export-xlsx"),
         .label = QStringLiteral("export %1 to .xlsx (%2 rows)").arg(largest).arg(largestRows),
         .target = 600,
         .floor = Floor::Account,
         .floorLimit = 1e9,
         .sample =
             timed([&] { engine::writeUserFile(spreadsheetFile, engine::accountXlsx(largest)); })});

    // ---- Slots for the features built in other branches. Each is filled by giving its
    // ---- measurement a sample, e.g. .sample = timed([&] { ... }), and nothing else.
    // Account state: every category's balance at a date over all accounts and the
    // internal-transfer table; and the same walked row by row once per category.
    // Account state as its window refreshes it: the account's balance, then every
    // category's balance over all accounts and the internal-transfer table.
    const QStringList categories = engine::Settings::categories();
    registry.add({.key = QStringLiteral("state"),
                  .label = QStringLiteral("account state refresh, 40 categories"),
                  .target = 50,
                  .floor = Floor::AllAccounts,
                  .versus = QStringLiteral("state-rows"),
                  .minFactor = 20,
                  .sample = timed([&] {
                      sink = sink + engine::totalsUpTo(largest, s.origin, s.today).solde;
                      const std::vector<engine::CategoryTotal> totals =
                          engine::categoryTotals(categories, s.today, s.debut, accounts);
                      sink = sink + totals.back().solde;
                  })});
    // The row-by-row rule walks every table once per category, the same work for each:
    // one category in ten is walked and the time multiplied by ten, which keeps a run
    // of it within minutes at two million rows.
    constexpr int categoryStride = 10;
    registry.add(
        {.key = QStringLiteral("state-rows"),
         .label =
             QStringLiteral("the same, row by row (1 category in %1, x%1)").arg(categoryStride),
         .floor = Floor::AllAccounts,
         .floorLimit = 1e9,
         .runs = 1,
         .sample = [&] {
             QElapsedTimer timer;
             timer.start();
             sink = sink + rowbyrow::totalsUpTo(largestTable, s.origin, s.today).solde;
             const double account = timer.nsecsElapsed() / 1e6;
             timer.restart();
             for (qsizetype i = 0; i < categories.size(); i += categoryStride)
                 sink = sink +
                        rowbyrow::CalculTotalCatAu(categories[i], s.today, s.debut, accounts).solde;
             return account + timer.nsecsElapsed() / 1e6 * categoryStride;
         }});
    // Veglinor's whole process on the data, from start to its decision, no window shown:
    // a copy of the program in the folder (it reads the data next to itself) and a
    // threshold so low that no account falls below it, the picture turned off, so that it
    // decides "nothing to show" and ends.
#ifdef VEGLINOR_PROGRAM
    const QString veglinor = QDir(folder).filePath(QStringLiteral("Veglinor"));
    {
        engine::StartupCheckSettings settings = engine::StartupCheckSettings::read();
        settings.ecran = false;
        settings.seuil = QStringLiteral("-1000000000");
        settings.write();
        QFile::remove(veglinor);
        if (!QFile::copy(QStringLiteral(VEGLINOR_PROGRAM), veglinor))
            throw engine::EngineError(QStringLiteral("cannot copy %1").arg(VEGLINOR_PROGRAM));
    }
    registry.add({.key = QStringLiteral("veglinor"),
                  .label = QStringLiteral("Veglinor, start to decision"),
                  .target = 150,
                  .floor = Floor::AllAccounts,
                  .floorLimit = 1e9, // a whole process; only the target matters
                  .cpu = false,
                  .sample = [&] {
                      QProcess process;
                      QElapsedTimer timer;
                      timer.start();
                      process.start(veglinor, {});
                      process.waitForFinished(60000);
                      const double elapsed = timer.nsecsElapsed() / 1e6;
                      if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                          throw engine::EngineError(QStringLiteral("Veglinor failed"));
                      return elapsed;
                  }});
#else
    registry.add({.key = QStringLiteral("veglinor"),
                  .label = QStringLiteral("Veglinor, start to decision"),
                  .target = 150});
#endif

    registry.add({.key = QStringLiteral("start"),
                  .label = QStringLiteral("Keskaro start to main window (in process)"),
                  .target = 400,
                  .sample = [] {
                      QElapsedTimer timer;
                      timer.start();
                      KeskaroWindows windows;
                      return timer.nsecsElapsed() / 1e6;
                  }});
    registry.add({.key = QStringLiteral("start-process"),
                  .label = QStringLiteral("Keskaro start to main window (new process)"),
                  .target = 400,
                  .runs = 5,
                  .cpu = false,
                  .sample = [&] { return child(QStringLiteral("start"), folder, true); }});
    registry.add({.key = QStringLiteral("memory"),
                  .label = QStringLiteral("peak memory, statement showing all rows"),
                  .unit = QStringLiteral("MB"),
                  .target = 150,
                  .runs = 3,
                  .cpu = false,
                  .sample = [&] { return child(QStringLiteral("memory"), folder, false); }});

    // Writes come last: they change the data that the reads above measured.
    registry.add({.key = QStringLiteral("add"),
                  .label = QStringLiteral("add one operation (durable commit)"),
                  .target = 15,
                  .sample = timed([&] {
                      engine::addOperation(largest, {QStringLiteral("Boulangerie"), -4.35,
                                                     engine::TypeImmediat,
                                                     QStringLiteral("Alimentation"), s.today});
                  })});
    // A 10-year monthly series written on the largest account, then removed again as
    // "remove the whole series" does; each removal takes the series written just before.
    const QString seriesCategory = categories.value(0);
    std::optional<int> written;
    const auto writeSeries = [&] {
        written = engine::addAccountSeries(largest, QStringLiteral("Loyer"), -650.0, seriesCategory,
                                           QDate(2016, 1, 5), QDate(2025, 12, 5), 1);
    };
    registry.add({.key = QStringLiteral("series-write"),
                  .label = QStringLiteral("write a 10-year monthly series"),
                  .target = 50,
                  .sample = [&] {
                      if (written) // a write without its removal: put the data back first
                          engine::removeSeries(largest, engine::seriesMark(*written), {});
                      return timed(writeSeries)();
                  }});
    registry.add({.key = QStringLiteral("series-remove"),
                  .label = QStringLiteral("remove that series"),
                  .target = 50,
                  .sample = [&] {
                      if (!written)
                          writeSeries();
                      const QString marque = engine::seriesMark(*written);
                      written.reset();
                      return timed([&] {
                          if (engine::removeSeries(largest, marque, {}) != 120)
                              throw engine::EngineError(QStringLiteral("series not removed"));
                      })();
                  }});
    // One category renamed as the category list editor saves it: the record of the
    // change, Categorie.ini, the internal transfers and every account; the next run gives
    // the name back, so each run changes the same rows.
    const QString renamed = categories.value(1);
    const QString newName = renamed + QStringLiteral(" (2)");
    QStringList renamedList = categories;
    renamedList[1] = newName;
    bool isRenamed = false;
    registry.add({.key = QStringLiteral("rename"),
                  .label = QStringLiteral("rename a category over all accounts"),
                  .target = 200,
                  .sample = timed([&] {
                      if (isRenamed)
                          engine::saveCategoryReplacement(categories, {{newName, renamed}});
                      else
                          engine::saveCategoryReplacement(renamedList, {{renamed, newName}});
                      sink = sink + engine::finishCategoryReplacement();
                      isRenamed = !isRenamed;
                  })});

    // A backup as Keskaro makes it before a bulk command: every table copied through
    // SQLite's online backup, the settings files, the check of the copy (quick check,
    // row counts, settings compared) and the retention rule over the backups made so far.
    registry.add({.key = QStringLiteral("backup"),
                  .label = QStringLiteral("full backup with its check"),
                  .target = 400,
                  .sample = timed([&] {
                      sink =
                          sink +
                          engine::Backups::sauvegarder(QStringLiteral("banc d'essai")).operations();
                  })});
    // A restore of the newest backup as the window runs it: the copies made beside the
    // data and checked, the backup "avant restauration", then the switch of the files.
    registry.add({.key = QStringLiteral("restore"),
                  .label = QStringLiteral("restore a backup (its own backup first)"),
                  .target = 600,
                  .sample = [&] {
                      const QList<engine::Backups::Backup> backups = engine::Backups::liste();
                      const QString name =
                          backups.isEmpty()
                              ? engine::Backups::sauvegarder(QStringLiteral("banc d'essai")).nom
                              : backups.first().nom;
                      return timed([&] {
                          if (!engine::Backups::restaurer(name, {}))
                              throw engine::EngineError(QStringLiteral("restore refused"));
                      })();
                  }});

    // Publishing the data for the other computers of an exchange, on a copy of the data.
    bench::addPublishMeasurements(registry, folder);

    // The bank statement import on the largest account; each run undoes its import.
    bench::addImportMeasurements(registry, folder, largest);

    // Taking in the other computer's data: the three data sets read, the merge planned.
    bench::addSyncMeasurements(registry, folder, operations);

    // Charts: twenty years of days of the busiest account, and twenty years of months of
    // every category over all accounts and the internal-transfer table.
    const bench::GenerateOptions span;
    registry.add(
        {.key = QStringLiteral("chart-balance"),
         .label = QStringLiteral("chart: 20 years of daily balances, %1").arg(largest),
         .target = 50,
         .floor = Floor::Account,
         .sample = timed([&] {
             sink =
                 sink + engine::dailyBalances({largestTable}, span.first, span.last).soldes.back();
         })});
    QStringList accountTables;
    for (const QString& account : accounts)
        accountTables << engine::accountTable(account);
    registry.add({.key = QStringLiteral("chart-months"),
                  .label = QStringLiteral("chart: 20 years of monthly category sums"),
                  .target = 80,
                  .floor = Floor::AllAccounts,
                  .sample = timed([&] {
                      sink = sink +
                             engine::monthlyCategorySums(accountTables, true, span.first, span.last)
                                 .sommes.size();
                  })});
    // The window as the user sees it: the three charts computed and drawn offscreen.
    std::optional<KeskaroWindows> windows;
    std::optional<ChartWindow> charts;
    bool longPeriod = false;
    registry.add({.key = QStringLiteral("chart-window"),
                  .label = QStringLiteral("chart window: 3 charts over 20 years, drawn"),
                  .sample = [&] {
                      if (!windows) {
                          windows.emplace();
                          charts.emplace(windows->main, windows->dialogs);
                          charts->resize(1000, 650);
                          charts->FormActivate();
                          charts->findChild<QComboBox*>(QStringLiteral("ComboCompte"))
                              ->setCurrentText(largest);
                      }
                      // Alternating between two periods makes each run compute and draw again.
                      longPeriod = !longPeriod;
                      QElapsedTimer timer;
                      timer.start();
                      auto* debut = charts->findChild<DatePicker*>(QStringLiteral("DateDebut"));
                      auto* fin = charts->findChild<DatePicker*>(QStringLiteral("DateFin"));
                      const QSignalBlocker blockDebut(debut), blockFin(fin);
                      debut->setDate(longPeriod ? span.first : span.first.addDays(1));
                      fin->setDate(span.last);
                      charts->Actualiser();
                      sink = sink + charts->grab().width();
                      return timer.nsecsElapsed() / 1e6;
                  }});

    if (!only.isEmpty())
        registry.keepOnly(only);
    QTextStream out(stdout);
    out << "Measuring (" << runs << " runs per figure, median) ..." << Qt::endl;
    registry.run(out);
    out << "\n";
    const QString title =
        QStringLiteral("Keskaro benchmark: N = %1 operations in %2 accounts (%3: %4 rows), "
                       "%5 cores, Qt %6, SQLite %7")
            .arg(operations)
            .arg(accounts.size())
            .arg(largest)
            .arg(largestRows)
            .arg(QThread::idealThreadCount())
            .arg(QString::fromLatin1(qVersion()), QString::fromLatin1(SQLite::VERSION));
    registry.printTable(out, title);
    out << "\n"
        << registry.summary({QStringLiteral("statement"),     QStringLiteral("list"),
                             QStringLiteral("state"),         QStringLiteral("search-text"),
                             QStringLiteral("search-first"),  QStringLiteral("search-amount"),
                             QStringLiteral("export-csv"),    QStringLiteral("export-xlsx"),
                             QStringLiteral("add"),           QStringLiteral("series-write"),
                             QStringLiteral("rename"),        QStringLiteral("backup"),
                             QStringLiteral("restore"),       QStringLiteral("veglinor"),
                             QStringLiteral("start-process"), QStringLiteral("memory"),
                             QStringLiteral("ecart"),         QStringLiteral("ecart-worst"),
                             QStringLiteral("import-plan"),   QStringLiteral("import-apply"),
                             QStringLiteral("import-again"),  QStringLiteral("chart-balance"),
                             QStringLiteral("chart-months")},
                            QStringLiteral("summary N=%1: ").arg(operations))
        << Qt::endl;
    if (!tsv.isEmpty())
        registry.writeTsv(tsv, operations);
    return 0;
}

int usage() {
    QTextStream(stderr)
        << "usage: keskaro-bench generate <folder> <N> <seed>\n"
           "       keskaro-bench run <folder> [--runs R] [--tsv file] [--only key,key]\n"
           "       keskaro-bench scaling <results.tsv>...\n"
           "       keskaro-bench exchanges <folder> [count]\n";
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setUpApplication(app);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString mode = args.takeFirst();
    try {
        if (mode == QStringLiteral("generate") && args.size() == 3) {
            bench::GenerateOptions options;
            options.operations = args[1].toInt();
            options.seed = args[2].toULongLong();
            QElapsedTimer timer;
            timer.start();
            const bench::GeneratedData data = bench::generate(args[0], options);
            QTextStream(stdout) << "Generated " << options.operations << " operations in "
                                << data.accounts.size() << " accounts, " << options.transfers
                                << " internal transfers, in " << timer.elapsed() / 1000.0 << " s\n";
            return 0;
        }
        if (mode == QStringLiteral("run") && !args.isEmpty()) {
            int runs = 7;
            QString tsv;
            QStringList only;
            for (int i = 1; i + 1 < args.size(); i += 2) {
                if (args[i] == QStringLiteral("--runs"))
                    runs = std::max(1, args[i + 1].toInt());
                else if (args[i] == QStringLiteral("--tsv"))
                    tsv = args[i + 1];
                else if (args[i] == QStringLiteral("--only"))
                    only = args[i + 1].split(u',');
            }
            return runBench(args[0], runs, tsv, only);
        }
        if (mode == QStringLiteral("start") && args.size() == 1)
            return runStart(args[0]);
        if (mode == QStringLiteral("memory") && args.size() == 1)
            return runMemory(args[0]);
        if (mode == QStringLiteral("exchanges") && (args.size() == 1 || args.size() == 2))
            return bench::runExchangeBackups(args[0], args.size() == 2 ? args[1].toInt() : 100);
        if (mode == QStringLiteral("scaling") && !args.isEmpty()) {
            QTextStream out(stdout);
            bench::printScaling(out, args);
            return 0;
        }
    } catch (const engine::EngineError& e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    } catch (const SQLite::Exception& e) {
        QTextStream(stderr) << e.what() << Qt::endl;
        return 1;
    }
    return usage();
}
