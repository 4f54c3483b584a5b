#pragma once

// Dialog units to pixels, computed from a dialog's font the way dialog templates are: the
// horizontal base is the average width of the 52 Latin letters, the vertical base the font's
// height; four horizontal units make one base width, eight vertical units one base height.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>

#include "app/control_table.h"

class QPaintDevice;

namespace varn::app {

struct DialogUnits {
    int baseX = 4;
    int baseY = 8;

    // Measured as on `device`; on the screen when there is none.
    static DialogUnits of(const QFont& font, const QPaintDevice* device = nullptr);

    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;
    QRect rect(const ControlEntry& entry) const { return rect(entry.x, entry.y, entry.width, entry.height); }
    QSize size(DialogSize size) const;
};

// Room for the window's frame and title bar, in pixels each way, while the frame is not known yet.
inline constexpr int FrameAllowance = 30;
// The smallest size a window's font is shrunk to for a small screen: Japanese text stays legible
// down to about 8 points at the usual pixel densities.
inline constexpr qreal MinimumPointSize = 8.0;

// `font` at the largest size, from its own down to MinimumPointSize in half-point steps, whose
// dialog units make a client area of `client` fit into `available` with the frame around it. A
// font that does not fit even at the minimum is returned at the minimum; an empty `available`
// (no screen known) leaves the font as it is.
QFont fittingFont(
    const QFont& font, DialogSize client, QSize available, const QPaintDevice* device = nullptr);

// Where a window of `client` size (its frame taken as FrameAllowance each way) goes so that it
// lies inside `available`: at `at` when it fits there, else moved in as little as it takes; a
// window larger than `available` keeps its title bar inside, at the top left.
QPoint placedInside(QSize client, const QRect& available, QPoint at);

// The main window's font: 10 pt, the Windows Japanese proportional Gothic where it exists, then
// IPAPGothic, then any Japanese sans-serif family on the system.
QFont mainWindowFont();

// The about box's font: 9 pt, the Windows UI Gothic with the same fallbacks.
QFont aboutBoxFont();

// Japanese families of the font database that are not serif (Mincho) faces, Gothic ones first.
QStringList japaneseSansFamilies();

} // namespace varn::app
