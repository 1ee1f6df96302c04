#pragma once

#include <QPixmap>

// The converter's background: a pale banknote with euro signs and the word EURO.
QPixmap fondBillet();
