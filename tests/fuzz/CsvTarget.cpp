#include "BankText.h"
#include "EngineError.h"
#include "FuzzTargets.h"
#include "StatementChecks.h"
#include "StatementReaders.h"

namespace fuzz {

// Without a mapping the reader detects the columns; an input that starts with "#"
// followed by six digits gives a mapping of its own, as a user choosing the columns would
// (date, label, detail, amount, debit, credit; 9 for none).
int csv(const std::uint8_t* data, std::size_t size) {
    engine::ReadOptions options;
    QByteArray bytes = bytesOf(data, size);
    if (bytes.size() >= 7 && bytes[0] == '#') {
        const auto column = [&](int i) {
            const char c = bytes[i];
            return c >= '0' && c <= '8' ? c - '0' : -1;
        };
        engine::CsvColumns columns;
        columns.date = column(1);
        columns.libelle = column(2);
        columns.detail = column(3);
        columns.montant = column(4);
        columns.debit = column(5);
        columns.credit = column(6);
        options.colonnes = columns;
        bytes.remove(0, 7);
    }
    const engine::BankText::DecodedText decoded = engine::BankText::decoder(bytes);
    engine::StatementFile file;
    try {
        engine::lecture::readCsv(decoded.texte, QStringLiteral("fuzz.csv"), options, file);
    } catch (const engine::EngineError& e) {
        require(!e.message().isEmpty(), "a refused file is told why");
        return 0;
    }
    if (!file.csv.erreurColonnes.isEmpty()) {
        for (const engine::AccountStatement& statement : file.releves)
            require(statement.lignes.empty(), "a CSV file without columns gives no line");
    }
    checkStatement(file, decoded.texte,
                   decoded.texte.count(u'\n') + decoded.texte.count(u'\r') + 1);
    return 0;
}

} // namespace fuzz
