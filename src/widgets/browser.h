#pragma once

#include <QUrl>

#include <functional>

// Opens web pages in the user's browser. Tests replace the opener to record what would open.
namespace Browser {

using Opener = std::function<bool(const QUrl &)>;

bool open(const QUrl &url);

// Replaces the opener; an empty one restores the desktop's. Returns the previous one.
Opener setOpener(Opener opener);

} // namespace Browser
