#include "BankText.h"
#include "EngineError.h"
#include "FuzzTargets.h"
#include "StatementChecks.h"

namespace fuzz {

// The whole reading of a file as the import does it: the encoding and the format found
// from the bytes, then the reader of that format.
int encoding(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    const engine::BankText::DecodedText decoded = engine::BankText::decoder(bytes);
    require(!decoded.encodage.isEmpty(), "every text has an encoding");
    // No encoding Keskaro reads gives more characters than bytes.
    require(decoded.texte.size() <= bytes.size(), "decoding gives no more characters than bytes");
    if (decoded.encodage == QStringLiteral("UTF-8") && !bytes.startsWith("\xEF\xBB\xBF"))
        require(decoded.texte == QString::fromUtf8(bytes), "UTF-8 is read as it is written");
    try {
        const engine::StatementFile file = engine::readStatementFrom(bytes, QStringLiteral("fuzz"));
        require(file.encodage == decoded.encodage, "the file's encoding is the one found");
        checkStatement(file, decoded.texte, decoded.texte.size() + 1);
    } catch (const engine::EngineError& e) {
        require(!e.message().isEmpty(), "a refused file is told why");
    }
    return 0;
}

} // namespace fuzz
