/*
 * Times the import of a bank statement from reading to undoing. A synthetic OFX file is first
 * written from the account's own operations, part of its lines made to resemble them and the rest
 * invented, so that matching has both cases to handle. The four measurements then share one state
 * that knows whether the file is currently imported. Each sample first brings that state to the
 * start it needs, outside its timed part, so the samples can run in any order and be repeated.
 */
#include "BenchImport.h"

#include "Registry.h"

#include "BankStatement.h"
#include "BankText.h"
#include "EngineError.h"
#include "ImportJournal.h"
#include "ImportPlan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <memory>

namespace bench {

namespace {

constexpr int Lines = 5000;

QString amount(qint64 cents) {
    // The sign is written apart because -5 / 100 is 0 and would lose it: -5 gives "-0.05" and
    // -1234 gives "-12.34".
    const qint64 magnitude = std::abs(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QChar(u'0'));
}

// Writes the file from the account's latest operations that no import holds.
QString writeStatement(const QString& folder, const QString& account) {
    std::vector<engine::AccountOperation> ops = engine::ImportJournal::operations(account);
    // Leaves out linked operations, those without a valid date and those of type "interne", before
    // the count is checked below.
    ops.erase(std::remove_if(ops.begin(), ops.end(),
                             [](const engine::AccountOperation& op) {
                                 return op.liee || !op.date.isValid() ||
                                        op.type == QStringLiteral("interne");
                             }),
              ops.end());
    // The row id settles equal dates, so the same account gives the same file each time.
    std::sort(ops.begin(), ops.end(), [](const auto& a, const auto& b) {
        return a.date != b.date ? a.date < b.date : a.rowId < b.rowId;
    });
    if (ops.size() < std::size_t(Lines))
        throw engine::EngineError(QStringLiteral("the account has too few operations"));
    // The sort put the oldest first, so this keeps the latest 5000.
    ops.erase(ops.begin(), ops.end() - Lines);

    const QString path = QDir(folder).filePath(QStringLiteral("releve-banque.ofx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw engine::EngineError(QStringLiteral("cannot write %1").arg(path));
    QTextStream out(&file);
    out << "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n<BANKMSGSRSV1>\n"
           "<STMTTRNRS>\n<STMTRS>\n<CURDEF>EUR\n<BANKACCTFROM>\n<BANKID>30004\n"
           "<ACCTID>00012345678\n<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n<BANKTRANLIST>\n";
    for (int i = 0; i < Lines; ++i) {
        const engine::AccountOperation& op = ops[i];
        QDate date = op.date;
        qint64 cents = op.centimes;
        QString name;
        // Three lines in five copy a real operation's amount, which makes 3000 of the 5000; the
        // other 2000 are invented below.
        if (i % 5 < 3) {
            // The posting date falls 0 to 2 days after the operation, while the label keeps the
            // operation's own date: i = 5 is posted two days later.
            date = op.date.addDays(i % 3);
            name = QStringLiteral("CB %1 FACT %2")
                       .arg(engine::BankText::normalizeLabel(op.description).left(20),
                            op.date.toString(QStringLiteral("ddMMyy")));
        } else {
            // Amounts run from -10.00 to -509.99: for i = 3, 23757 + 1000 gives -247.57. The
            // largest product, 4999 * 7919, still fits in an int.
            cents = -(1000 + (i * 7919) % 50000);
            name = QStringLiteral("PRLV SEPA FOURNISSEUR %1").arg(i % 97);
        }
        // The index makes each FITID unique within the file, even where dates, amounts and names
        // are alike.
        out << "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>" << date.toString(QStringLiteral("yyyyMMdd"))
            << "\n<TRNAMT>" << amount(cents) << "\n<FITID>B" << i << "\n<NAME>" << name
            << "\n</STMTTRN>\n";
    }
    out << "</BANKTRANLIST>\n</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
    // Empties the stream's buffer into the file first; the file's own flush then reports a failed
    // write, which would otherwise leave a truncated statement to be measured.
    out.flush();
    if (!file.flush())
        throw engine::EngineError(QStringLiteral("cannot write %1").arg(path));
    return path;
}

// The flag must follow what the journal holds: whoever applies or undoes the import has to update
// it, or the next sample starts from the wrong state.
struct ImportState {
    QString path;
    QString account;
    bool imported = false;

    // Reads the file again at each call, so that reading is part of what import-plan and
    // import-again measure.
    engine::ImportPlan plan() const {
        return engine::prepareImport(engine::readStatement(path), 0, account);
    }
    // The plan as a user takes it whole: the lines proposed "à vérifier" ticked too, so
    // that every line is imported.
    engine::ImportPlan wholePlan() const {
        engine::ImportPlan p = plan();
        for (int i = 0; i < int(p.lignes.size()); ++i)
            p.activer(i, true);
        return p;
    }
    void importIt() {
        // If this throws, the flag stays false and the next call tries again.
        if (!imported)
            engine::ImportJournal::appliquer(wholePlan(), {});
        imported = true;
    }
    void undo() {
        if (!imported)
            return;
        // Takes back the account's latest import, so no other import may be made on that account
        // between importIt and undo.
        const auto last = engine::ImportJournal::dernierImport({account});
        if (last)
            engine::ImportJournal::annuler(*last, {});
        imported = false;
    }
};

double elapsedMs(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

void addImportMeasurements(Registry& registry, const QString& programFolder,
                           const QString& account) {
    // Shared by the samples, which keep it alive after this function returns.
    auto state = std::make_shared<ImportState>();
    state->account = account;
    // Written once, at registration and before the samples import anything, as linked operations
    // are left out of the file.
    state->path = writeStatement(programFolder, account);

    registry.add({.key = QStringLiteral("import-plan"),
                  .label = QStringLiteral("import: read a %1-line OFX, match, plan").arg(Lines),
                  .target = 300,
                  .sample = [state] {
                      // With the import still in place the lines would be found as already
                      // imported, and matching would not be measured.
                      state->undo();
                      QElapsedTimer timer;
                      timer.start();
                      const engine::ImportPlan plan = state->plan();
                      const double ms = elapsedMs(timer);
                      // Checked after the clock is read. At least one match is required, so a plan
                      // that matched nothing cannot pass for a fast one.
                      if (plan.lignes.size() != std::size_t(Lines) || plan.totaux().pointages == 0)
                          throw engine::EngineError(QStringLiteral("import plan: unexpected"));
                      return ms;
                  }});
    registry.add({.key = QStringLiteral("import-apply"),
                  .label = QStringLiteral("import: apply that plan (durable)"),
                  .target = 300,
                  .sample = [state] {
                      state->undo();
                      // Prepared before the timer starts, so the figure covers applying alone.
                      const engine::ImportPlan plan = state->wholePlan();
                      QElapsedTimer timer;
                      timer.start();
                      engine::ImportJournal::appliquer(plan, {});
                      const double ms = elapsedMs(timer);
                      // The plan was applied without importIt, so the flag is set by hand;
                      // otherwise the next undo would do nothing.
                      state->imported = true;
                      return ms;
                  }});
    registry.add({.key = QStringLiteral("import-again"),
                  .label = QStringLiteral("import: the same file again, all skipped"),
                  .target = 200,
                  .sample = [state] {
                      state->importIt();
                      QElapsedTimer timer;
                      timer.start();
                      const engine::ImportPlan plan = state->plan();
                      const double ms = elapsedMs(timer);
                      // All 5000 lines must be recognised, otherwise the time would be that of
                      // another kind of plan.
                      if (plan.totaux().dejaImportees != Lines)
                          throw engine::EngineError(QStringLiteral("re-import: lines not skipped"));
                      return ms;
                  }});
    registry.add({.key = QStringLiteral("import-undo"),
                  .label = QStringLiteral("import: undo it (durable)"),
                  .sample = [state] {
                      // undo returns at once when nothing is imported, so the import has to be in
                      // place before the timer starts.
                      state->importIt();
                      QElapsedTimer timer;
                      timer.start();
                      state->undo();
                      return elapsedMs(timer);
                  }});
}

} // namespace bench
