#pragma once

#include <QByteArray>
#include <QString>

namespace engine::Windows1252 {

QString decode(const QByteArray& bytes);
// Whether every character of text has a Windows-1252 byte.
bool canEncode(const QString& text);
// Characters without a byte become "?"; call canEncode first where that matters.
QByteArray encode(const QString& text);

} // namespace engine::Windows1252
