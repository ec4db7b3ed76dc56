#pragma once

#include "foundation/texts.h"

#include <QUrl>

#include <functional>

// Opens web pages in the user's browser and folders in the file manager. Tests replace the opener
// to record what would open.
namespace DesktopOpener {

CORVELLA_TEXT(DesktopOpener, kNoProgramToOpen, "Cannot open {0}: no program was found to open it.")

using Opener = std::function<bool(const QUrl &url)>;
using FailureReporter = std::function<void(const QString &message)>;

// False when the system refused; the failure reporter is then told why.
bool open(const QUrl &url);

// Replaces the opener; an empty one restores the desktop's. Returns the previous one.
Opener setOpener(Opener opener);

// Replaces who shows a refusal to the user; an empty one shows nothing. Returns the previous one.
FailureReporter setFailureReporter(FailureReporter reporter);

} // namespace DesktopOpener
