// Second process for the concurrency tests: appends batches of rows to an account
// through the engine, each batch in one transaction.
// Usage: keskaro_writer <program folder> <account> <batches> <rows per batch>
#include "Database.h"
#include "Paths.h"
#include "Table.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    engine::Paths::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    engine::Databases::registerDatabase(engine::DatabaseCompte, engine::Paths::compteFolder());
    const int batches = atoi(argv[3]);
    const int perBatch = atoi(argv[4]);
    try {
        engine::Table table(engine::DatabaseCompte, QString::fromLocal8Bit(argv[2]));
        table.open();
        for (int b = 0; b < batches; ++b) {
            engine::Transaction transaction(table.connection());
            for (int r = 0; r < perBatch; ++r) {
                table.append();
                table.setFieldValue(QStringLiteral("Date"), QDate(2005, 1, 1).addDays(r));
                table.setFieldValue(QStringLiteral("Prix"), 1.0);
                table.setFieldText(QStringLiteral("Type"), QStringLiteral("immédiat"));
                table.post();
            }
            transaction.commit();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
