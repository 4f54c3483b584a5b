#pragma once

// Dialog units to pixels, computed from a dialog's font the way dialog templates are: the
// horizontal base is the average width of the 52 Latin letters, the vertical base the font's
// height; four horizontal units make one base width, eight vertical units one base height.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>

#include "app/control_table.h"

namespace varn::app {

struct DialogUnits {
    int baseX = 4;
    int baseY = 8;

    static DialogUnits of(const QFont& font);

    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;
    QRect rect(const ControlEntry& entry) const { return rect(entry.x, entry.y, entry.width, entry.height); }
    QSize size(DialogSize size) const;
};

// The main window's font: 10 pt, the Windows Japanese proportional Gothic where it exists, then
// IPAPGothic, then any Japanese sans-serif family on the system.
QFont mainWindowFont();

// The about box's font: 9 pt, the Windows UI Gothic with the same fallbacks.
QFont aboutBoxFont();

// Japanese families of the font database that are not serif (Mincho) faces, Gothic ones first.
QStringList japaneseSansFamilies();

} // namespace varn::app
