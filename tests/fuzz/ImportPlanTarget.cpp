/*
 * Feeds arbitrary bytes through the statement reader and then through the import planner, against
 * one small fixed account. Each statement that can be read, up to the third, is planned with its
 * card setting off and on. The resulting plan is checked as built, altered through the calls that
 * make a user's choices, then checked again. The central rule is that one account operation is
 * never retained by two statement lines. A refusal by the engine is a normal outcome; a broken
 * property ends the process.
 */
#include "EngineError.h"
#include "FuzzTargets.h"
#include "ImportPlan.h"
#include "StatementChecks.h"

#include <QSet>
#include <algorithm>

namespace fuzz {

namespace {

// A small account: operations entered by hand, some ticked, one tied to an earlier import
// whose identities carry the bank's numbers of common test files.
engine::ImportSources smallAccount() {
    // Every date is counted from this fixed day, so a kept input meets the same account whenever
    // it is replayed.
    const QDate day(2022, 7, 13);
    std::vector<engine::AccountOperation> operations;
    const auto add = [&](qint64 rowId, int days, const char* description, qint64 cents,
                         const char* type, bool ticked, bool tied) {
        engine::AccountOperation op;
        op.rowId = rowId;
        op.date = day.addDays(days);
        op.description = QString::fromUtf8(description);
        op.categorie = QStringLiteral("Divers");
        op.type = QString::fromUtf8(type);
        op.val = ticked ? QStringLiteral("X") : QString();
        op.centimes = cents;
        op.liee = tied;
        operations.push_back(op);
    };
    add(1, -40, "Salaire", 250000, "virement", true, false);
    add(2, -3, "Courses Auchan", -7892, "carte bleue", false, false);
    add(3, 0, "CB CARREFOUR 12/07", -2150, "différé fin mois", false, false);
    add(4, 1, "Chèque 1234567", -5000, "chèque", false, false);
    add(5, 2, "PRLV EDF", -6543, "prélèvement", false, true);
    // Same date, label, amount and type as operation 5, but not tied: the planner has to tell
    // apart two operations that differ only by row and tie.
    add(6, 2, "PRLV EDF", -6543, "prélèvement", false, false);

    engine::ImportSources sources;
    engine::ImportIdentity identity;
    identity.operation = 5;
    identity.import = 1;
    identity.fitid = QStringLiteral("1");
    identity.compteBanque = QStringLiteral("99999999999 (CHECKING)");
    identity.centimes = -6543;
    identity.date = day.addDays(2);
    identity.libelle = QStringLiteral("PRLV EDF");
    // Agrees with the fields above: day + 2 is 2022-07-15 and the amount is -6543 cents. Keep them
    // in step when changing one.
    identity.cle = QStringLiteral("2022-07-15|-6543|PRLV EDF|1");
    identity.moment = QDateTime(day.addDays(3), QTime(10, 0));
    sources.identites.push_back(identity);
    sources.dernierImport = 1;
    sources.comptesBanque = {identity.compteBanque};
    sources.categories = {QStringLiteral("Divers"), QStringLiteral("Alimentation"),
                          QStringLiteral("Salaire")};
    // The vector is captured by copy because this function's own copy is gone when the planner
    // calls back. With all false, only operation 5 comes out.
    sources.operations = [operations](bool all) {
        if (all)
            return operations;
        std::vector<engine::AccountOperation> tied;
        std::copy_if(operations.cbegin(), operations.cend(), std::back_inserter(tied),
                     [](const engine::AccountOperation& op) { return op.liee; });
        return tied;
    };
    sources.soldePointe = [](const QDate&) { return 2500.0; };
    return sources;
}

void checkPlan(engine::ImportPlan& plan, const engine::AccountStatement& statement) {
    require(plan.lignes.size() <= statement.lignes.size(),
            "a plan holds no more lines than the statement");
    // Starts from an empty set at each call, so it judges the plan's present state and can be run
    // before and after the choices.
    const auto retainedOnce = [&plan]() {
        QSet<qint64> retained;
        for (const engine::PlanLine& line : plan.lignes) {
            if (!line.pointe())
                continue;
            require(line.choix < int(line.propositions.size()), "a retained proposal exists");
            for (const engine::AccountOperation& op : line.propositions[line.choix].operations) {
                require(!retained.contains(op.rowId), "no operation is retained by two lines");
                retained.insert(op.rowId);
            }
        }
    };
    retainedOnce();
    const engine::PlanTotals totals = plan.totaux();
    require(totals.ajouts + totals.ignorees <= int(plan.lignes.size()),
            "the totals count no more lines than the plan");
    // The user's choices keep the plan sound: every line takes its first proposal.
    for (int i = 0; i < int(plan.lignes.size()); ++i) {
        if (!plan.lignes[i].modifiable())
            continue;
        // Lines are reached by index at each step, with no reference kept across these calls,
        // which may alter the plan.
        plan.activer(i, true);
        if (!plan.lignes[i].propositions.empty())
            plan.choisir(i, 0);
    }
    // Forcing first proposals makes lines compete: if two lines both proposed operation 6 first,
    // only one may still retain it here.
    retainedOnce();
}

} // namespace

int importPlan(const std::uint8_t* data, std::size_t size) {
    // Built at the first call and shared by all later ones; being const, it gives each input the
    // same starting account.
    static const engine::ImportSources sources = smallAccount();
    engine::StatementFile file;
    try {
        file = engine::readStatementFrom(bytesOf(data, size), QStringLiteral("fuzz"));
    } catch (const engine::EngineError&) {
        return 0;
    }
    // The first statements are enough: each is planned alone.
    for (std::size_t i = 0; i < std::min<std::size_t>(file.releves.size(), 3); ++i) {
        // At most 3 statements times 2 settings, so 6 plans per input, each built afresh from the
        // same sources.
        for (const bool card : {false, true}) {
            try {
                engine::ImportPlan plan =
                    engine::planImport(file, i, QStringLiteral("Courant"), sources, {card});
                checkPlan(plan, file.releves[i]);
            } catch (const engine::EngineError& e) {
                // The try block covers checkPlan too, so a refusal while choosing must also carry
                // a message. The loop then goes on with the next setting.
                require(!e.message().isEmpty(), "a refused plan is told why");
            }
        }
    }
    return 0;
}

} // namespace fuzz
