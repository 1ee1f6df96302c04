#pragma once

#include <QDate>

// Sets the store's clock for the life of the object.
class FixedToday {
public:
    explicit FixedToday(const QDate& date);
    ~FixedToday();
};
