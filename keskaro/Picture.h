#pragma once

#include <QPixmap>

// The picture of the about box and the splash (400 by 271), dark enough for the
// white labels drawn over it.
QPixmap keskaroPicture();
