/*
 * Changes the decimal separator in a copy of the current conventions, and puts the saved ones back
 * on destruction.
 */
#include "ScopedConventions.h"

ScopedConventions::ScopedConventions(QChar decimalSeparator) : m_saved(store::conventions()) {
    store::Conventions changed = m_saved;
    changed.decimalSeparator = decimalSeparator;
    store::setConventions(changed);
}

ScopedConventions::~ScopedConventions() {
    store::setConventions(m_saved);
}
