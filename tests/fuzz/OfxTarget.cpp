/*
 * Decodes the bytes to text, reads them as OFX, and checks the statements against the number of
 * STMTTRN tags opened in that same text, so that the reader cannot yield more lines than there are
 * tags.
 */
#include "BankText.h"
#include "EngineError.h"
#include "FuzzTargets.h"
#include "StatementChecks.h"
#include "StatementReaders.h"

namespace fuzz {

int ofx(const std::uint8_t* data, std::size_t size) {
    const engine::BankText::DecodedText decoded = engine::BankText::decoder(bytesOf(data, size));
    engine::StatementFile file;
    try {
        engine::lecture::readOfx(decoded.texte, QStringLiteral("fuzz.ofx"), file);
    } catch (const engine::EngineError& e) {
        require(!e.message().isEmpty(), "a refused file is told why");
        return 0;
    }
    checkStatement(file, decoded.texte, countTag(decoded.texte, QStringLiteral("STMTTRN")));
    return 0;
}

} // namespace fuzz
