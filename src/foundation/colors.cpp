/*
 * Supplies each theme colour as a light and dark pair and picks one at every call. DarkMode
 * decides which: a forced value set through SetDarkModeOverride wins; otherwise the window
 * colour's lightness in the application palette decides. ControlBackground and TextForeground take
 * the palette's own colours in the light appearance.
 */
#include "foundation/colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace Colors {

namespace {

std::optional<bool> &darkModeOverride()
{
    // This is process-wide and shared by every colour function; an empty optional means no
    // override is set.
    static std::optional<bool> forced;
    return forced;
}

QPalette systemPalette()
{
    // Without a QGuiApplication there is no GUI palette. The fallback palette's window colour has
    // lightness 236, which is at least 128, so DarkMode reports the light appearance.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette();
    return QPalette(QColor(0xEC, 0xEC, 0xEC));
}

QColor pick(QRgb dark, QRgb light)
{
    return QColor::fromRgb(DarkMode() ? dark : light);
}

} // namespace

bool DarkMode()
{
    if (darkModeOverride())
        return *darkModeOverride();
    // Qt 6.4 has no colour-scheme API: a dark window background means the dark appearance.
    return systemPalette().color(QPalette::Window).lightness() < 128;
}

void SetDarkModeOverride(std::optional<bool> dark)
{
    darkModeOverride() = dark;
}

QColor ControlBackground()
{
    return DarkMode() ? QColor(0x333333) : systemPalette().color(QPalette::Window);
}

QColor ControlDisabled()
{
    return pick(0x373737, 0xCCCCCC);
}
QColor ControlFrame()
{
    return pick(0x414141, 0xB3B3B3);
}
QColor ControlLightBackground()
{
    return pick(0x292929, 0xF0F0F2);
}
QColor Highlight()
{
    return pick(0x073F80, 0x93B5E6);
}
QColor ListRow()
{
    return pick(0x1D1D1D, 0xFFFFFF);
}
QColor ListRowAlternative()
{
    return pick(0x242424, 0xE6E6E6);
}
QColor TextAlternative()
{
    return pick(0x83BEFE, 0x1D4E80);
}
QColor TextBackgoundDisabled()
{
    return pick(0x2D2D2D, 0xF6F6F6);
}
QColor TextBackground()
{
    return pick(0x363636, 0xFFFEFE);
}

QColor TextForeground()
{
    return DarkMode() ? QColor(0xE6E6E6) : systemPalette().color(QPalette::WindowText);
}

QColor TextForegroundDisabled()
{
    return pick(0xE6E6E6, 0x676767);
}
QColor TextHeader()
{
    return pick(0x999999, 0x4C4C4C);
}
QColor TextHyperlink()
{
    // This is the same colour in both appearances.
    return QColor(0x073F80);
}
QColor TextWarning()
{
    return pick(0xFC6665, 0x800002);
}
QColor WindowBackground()
{
    return pick(0x333333, 0xF5F6F7);
}

} // namespace Colors
