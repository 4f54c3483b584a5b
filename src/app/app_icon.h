#pragma once

// The application icon, our own 16-colour shield in two sizes: the main window's large and small
// icon and the about box's picture.

#include <QIcon>
#include <QPixmap>

namespace varn::app {

QPixmap applicationIconImage(int size); // 16 or 32
QIcon applicationIcon();

} // namespace varn::app
