#pragma once

#include <QColor>

#include <optional>

// The theme colours: each has a light and a dark value, chosen at every read by the appearance
// the application shows at that moment.
namespace Colors {

bool DarkMode();

// Tests force an appearance; nullopt follows the application's palette again.
void SetDarkModeOverride(std::optional<bool> dark);

QColor ControlBackground();
QColor ControlDisabled();
QColor ControlFrame();
QColor ControlLightBackground();
QColor Highlight();
QColor ListRow();
QColor ListRowAlternative();
QColor TextAlternative();
QColor TextBackgoundDisabled();
QColor TextBackground();
QColor TextForeground();
QColor TextForegroundDisabled();
QColor TextHeader();
QColor TextHyperlink();
QColor TextWarning();
QColor WindowBackground();

} // namespace Colors
