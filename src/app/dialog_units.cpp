/*
 * Converts dialog units to pixels from a font's measured letter width and height, and chooses the
 * fonts those measurements start from. DialogUnits::of takes the two bases, x and y scale by them
 * through mulDiv, and rect and size build on x and y. fittingFont repeats that measurement at
 * smaller sizes until the client area fits the screen. Both font getters go through japaneseFont,
 * which fills up its list from the families installed.
 */
#include "app/dialog_units.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontMetrics>

namespace varn::app {
namespace {

// Multiplies and divides with rounding to nearest, as the platform's MulDiv does.
int mulDiv(int value, int numerator, int denominator)
{
    // The product is taken in 64 bits so that it cannot overflow. Half the denominator is added
    // away from zero: 7 units at base 6 over 4 give (42 + 2) / 4 = 11 for 10.5, and -7 units give
    // -11.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

bool isSerif(const QString& family)
{
    // "Serif" counts only without "Sans", since a name such as "Sans Serif" holds both words and
    // is not a serif face.
    return family.contains(QLatin1String("Mincho"), Qt::CaseInsensitive)
        || family.contains(QStringLiteral("明朝"))
        || (family.contains(QLatin1String("Serif"), Qt::CaseInsensitive)
            && !family.contains(QLatin1String("Sans"), Qt::CaseInsensitive));
}

bool isGothic(const QString& family)
{
    return family.contains(QLatin1String("Gothic"), Qt::CaseInsensitive)
        || family.contains(QStringLiteral("ゴシック"));
}

QFont japaneseFont(QStringList preferred, int pointSize)
{
    // Qt tries the families in list order, so the installed ones come last and serve only where
    // the named ones are absent.
    preferred << QStringLiteral("IPAPGothic");
    for (const QString& family : japaneseSansFamilies())
        if (!preferred.contains(family))
            preferred << family;
    QFont font;
    font.setFamilies(preferred);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

DialogUnits DialogUnits::of(const QFont& font, const QPaintDevice* device)
{
    const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
    const int letters
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 26, half of 52, rounds the average to nearest: a width of 340 gives 366 / 52 = 7,
    // where plain division would give 6.
    return { (letters + 26) / 52, metrics.height() };
}

int DialogUnits::x(int units) const
{
    return mulDiv(units, baseX, 4);
}

int DialogUnits::y(int units) const
{
    return mulDiv(units, baseY, 8);
}

// The -1 is there because QRect's corner points are inclusive. At base 6, a control at 1 with
// width 1 runs from x(1) = 2 to x(2) - 1 = 2, and its neighbour at 2 starts at pixel 3.
QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    // Edges are mapped, not sizes, so neighbouring controls meet exactly as in units.
    return QRect(QPoint(x(left), y(top)), QPoint(x(left + width) - 1, y(top + height) - 1));
}

QSize DialogUnits::size(DialogSize size) const
{
    return QSize(x(size.width), y(size.height));
}

QFont fittingFont(const QFont& font, DialogSize client, QSize available, const QPaintDevice* device)
{
    if (available.isEmpty())
        return font;
    const QSize room = available - QSize(FrameAllowance, FrameAllowance);
    QFont candidate = font;
    // Every proportion stays: only the size of the font the units come from changes.
    for (qreal size = font.pointSizeF(); size >= MinimumPointSize; size -= 0.5) {
        // The bases are measured anew for each size, as they are rounded and do not shrink evenly.
        // A 10 point font is tried at 10, 9.5, 9, 8.5 and 8.
        candidate.setPointSizeF(size);
        const QSize needed = DialogUnits::of(candidate, device).size(client);
        if (needed.width() <= room.width() && needed.height() <= room.height())
            return candidate;
    }
    candidate.setPointSizeF(MinimumPointSize);
    return candidate;
}

QFont mainWindowFont()
{
    return japaneseFont({ QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic") }, 10);
}

QFont aboutBoxFont()
{
    return japaneseFont({ QStringLiteral("MS UI Gothic") }, 9);
}

QStringList japaneseSansFamilies()
{
    QStringList gothic;
    QStringList other;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
        if (isSerif(family))
            continue;
        (isGothic(family) ? gothic : other) << family;
    }
    return gothic + other;
}

QPoint placedInside(QSize client, const QRect& available, QPoint at)
{
    const QSize frame = client + QSize(FrameAllowance, FrameAllowance);
    // QRect::right() is the last pixel inside, hence the + 1. With pixels 0 to 1919 and a frame
    // 500 wide, a wish for 1600 becomes 1420. The outer max comes last, so the left and top edges
    // win when the frame is too large.
    const int x = std::max(available.left(), std::min(at.x(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(at.y(), available.bottom() + 1 - frame.height()));
    return { x, y };
}

} // namespace varn::app
