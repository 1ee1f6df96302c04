#include "FakeMain.h"

#include "Money.h"
#include "Settings.h"

namespace {
// Names that only the test changes.
class ListeDonnee : public store::ModeleListe {
public:
    void recharger() override {}
};
} // namespace

FakeMain::FakeMain() : m_comptes(std::make_unique<ListeDonnee>()) {
    m_comptes->setNoms({QStringLiteral("Courant")});
}

FakeMain::~FakeMain() = default;

void FakeMain::setComptes(const QStringList& comptes) {
    m_comptes->setNoms(comptes);
}

QStringList FakeMain::accounts() const {
    return m_comptes->noms();
}

store::ModeleListe& FakeMain::modeleCategories() {
    // Made when a window first asks, in the program folder of the test.
    if (!m_categories)
        m_categories = std::make_unique<store::ModeleCategories>();
    else
        m_categories->recharger();
    return *m_categories;
}

QStringList FakeMain::categories() const {
    return store::Settings::categories();
}

QStringList FakeMain::debitKinds() const {
    return {store::TypeImmediat, store::TypeDiffere};
}
