#include "app/app_icon.h"

namespace varn::app {
namespace {

// The XPM files are C source; compiling them in keeps the icon inside the static library
// without a resource initialiser that a linker could drop.
#include "app/icons/app_icon_16.xpm"
#include "app/icons/app_icon_32.xpm"

} // namespace

QPixmap applicationIconImage(int size)
{
    return QPixmap(size <= 16 ? app_icon_16_xpm : app_icon_32_xpm);
}

QIcon applicationIcon()
{
    QIcon icon;
    icon.addPixmap(applicationIconImage(16));
    icon.addPixmap(applicationIconImage(32));
    return icon;
}

} // namespace varn::app
