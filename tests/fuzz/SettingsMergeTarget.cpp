#include "FuzzTargets.h"
#include "SettingsMerge.h"
#include "StatementChecks.h"

#include <QList>

namespace fuzz {

// Three versions of a settings file, base, local and remote, separated by NUL bytes, as two
// computers and a sync service may leave them: the merge ends, keeps the local bytes when it
// changes nothing, and a merged file merged with itself is left as it is.
int settingsMerge(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> parts = bytesOf(data, size).split('\0');
    engine::SettingsMergeInput input;
    input.base = parts.value(0);
    input.local = parts.value(1);
    input.remote = parts.value(2);
    input.remoteNewer = size % 2 == 1;
    input.categoryRenames = {{QStringLiteral("Loyer"), QStringLiteral("Logement\r\n[x]")}};
    input.seriesCounters = {{QStringLiteral("VirAutomatique"), 12}};
    for (const engine::SettingsFile file :
         {engine::SettingsFile::Perso, engine::SettingsFile::Categories,
          engine::SettingsFile::Accounts}) {
        const engine::SettingsMergeResult merged = engine::mergeSettings(file, input);
        require(merged.localChanged || merged.bytes == input.local,
                "a merge that changes nothing keeps the local bytes");
        engine::SettingsMergeInput again;
        again.base = again.local = again.remote = merged.bytes;
        const engine::SettingsMergeResult same = engine::mergeSettings(file, again);
        require(!same.localChanged && same.bytes == merged.bytes && same.clashes.isEmpty(),
                "a file merged with itself is left as it is");
    }
    return 0;
}

} // namespace fuzz
