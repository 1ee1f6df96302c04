#pragma once

#include <QString>

namespace engine {

// The words that the Type column of an operation holds, as the files store them.
inline const QString TypeImmediat = QStringLiteral("immédiat");
inline const QString TypeDiffere = QStringLiteral("différé fin mois");
inline const QString TypeInterne = QStringLiteral("interne");
inline const QString VirAutoPrefix = QStringLiteral("VirAuto");

// Whether a Type text marks a row of an automatic-transfer series.
inline bool isSeriesType(const QString& type) {
    return type.left(7) == VirAutoPrefix;
}

} // namespace engine
