#include "BankText.h"
#include "EngineError.h"
#include "FuzzTargets.h"
#include "StatementChecks.h"
#include "StatementReaders.h"

#include <QRegularExpression>

namespace fuzz {

int qif(const std::uint8_t* data, std::size_t size) {
    const engine::BankText::DecodedText decoded = engine::BankText::decoder(bytesOf(data, size));
    engine::StatementFile file;
    try {
        engine::lecture::readQif(decoded.texte, QStringLiteral("fuzz.qif"), file);
    } catch (const engine::EngineError& e) {
        require(!e.message().isEmpty(), "a refused file is told why");
        return 0;
    }
    // A bank line is a record with a date: no more lines than "D" lines in the file.
    qsizetype dated = 0;
    for (const QString& line :
         decoded.texte.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")))) {
        if (!line.isEmpty() && line.front().toUpper() == u'D')
            ++dated;
    }
    checkStatement(file, decoded.texte, dated);
    return 0;
}

} // namespace fuzz
