/*
 * Keeps the column numbers of each CSV layout in the user's settings. ImportCsv holds the number
 * of profiles; ImportCsv1, ImportCsv2 and so on each hold a header line and one integer per
 * column. Reading and saving start from the same search by header line and go through the same
 * table of keys.
 */
#include "CsvProfiles.h"

#include "Paths.h"
#include "Profile.h"

#include <array>
#include <utility>

namespace engine {

namespace {
const QString Section = QStringLiteral("ImportCsv");
const QString Count = QStringLiteral("NbProfils");

QString sectionOf(int n) {
    return Section + QString::number(n);
}

// Member pointers let one loop read or write every column. The keys are what saved settings
// contain, so a renamed key no longer finds its old value.
std::array<std::pair<const char*, int CsvColumns::*>, 8> fields() {
    return {{{"Date", &CsvColumns::date},
             {"Libelle", &CsvColumns::libelle},
             {"Detail", &CsvColumns::detail},
             {"Montant", &CsvColumns::montant},
             {"Debit", &CsvColumns::debit},
             {"Credit", &CsvColumns::credit},
             {"Devise", &CsvColumns::devise},
             {"Compte", &CsvColumns::compte}}};
}

// Profiles are numbered from 1, which leaves 0 free for "not found".
int find(const Profile& perso, const QString& signature) {
    const int count = perso.readInteger(Section, Count, 0);
    for (int n = 1; n <= count; ++n) {
        if (perso.readString(sectionOf(n), QStringLiteral("Entete")) == signature)
            return n;
    }
    return 0;
}
} // namespace

std::optional<CsvColumns> CsvProfiles::trouver(const QString& signature) {
    const Profile perso(Paths::persoIni());
    const int n = find(perso, signature);
    if (n == 0)
        return std::nullopt;
    CsvColumns colonnes;
    // A column without a key reads as -1; valides() then judges the whole mapping.
    for (const auto& [key, member] : fields())
        colonnes.*member = perso.readInteger(sectionOf(n), QString::fromLatin1(key), -1);
    if (!colonnes.valides())
        return std::nullopt;
    return colonnes;
}

void CsvProfiles::enregistrer(const QString& signature, const CsvColumns& colonnes) {
    Profile perso(Paths::persoIni());
    int n = find(perso, signature);
    const bool added = n == 0;
    if (added)
        n = perso.readInteger(Section, Count, 0) + 1;
    perso.writeString(sectionOf(n), QStringLiteral("Entete"), signature);
    for (const auto& [key, member] : fields())
        perso.writeInteger(sectionOf(n), QString::fromLatin1(key), colonnes.*member);
    // Counted last: a profile cut short by a crash is never found.
    if (added)
        perso.writeInteger(Section, Count, n);
}

} // namespace engine
