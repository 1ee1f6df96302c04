#pragma once

#include "Conventions.h"

#include <QChar>

// Sets the desktop's decimal separator for the life of the object, then restores the
// previous conventions.
class ScopedConventions {
public:
    explicit ScopedConventions(QChar decimalSeparator);
    ~ScopedConventions();
    ScopedConventions(const ScopedConventions&) = delete;
    ScopedConventions& operator=(const ScopedConventions&) = delete;

private:
    store::Conventions m_saved;
};
