#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace engine {

// Gives back a zip file with its part `name` replaced by what `change` makes of that part's
// bytes; the other parts are copied byte for byte. The file is one that a library wrote
// (parts stored or deflated, one disk, no zip64); anything else, a damaged part or a
// missing one raises EngineError.
QByteArray replaceZipPart(const QByteArray& zip, QByteArrayView name,
                          const std::function<QByteArray(const QByteArray&)>& change);

} // namespace engine
