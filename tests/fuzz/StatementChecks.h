#pragma once

#include "BankStatement.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

QByteArray bytesOf(const std::uint8_t* data, std::size_t size);

// What every statement read from a text must satisfy: each line has a valid date and a
// line number inside the text, the bank lines are no more than bound, and each amount
// reads back from the text that Keskaro writes for it.
void checkStatement(const engine::StatementFile& file, const QString& text, qsizetype bound);

// How many times a tag opens in an OFX text, whatever its case.
qsizetype countTag(const QString& text, const QString& tag);

} // namespace fuzz
