/*
 * Opens URLs through a replaceable opener, falling back to the desktop's default handler.
 */
#include "widgets/browser.h"

#include <QDesktopServices>

namespace Browser {

namespace {
Opener &current()
{
    static Opener opener;
    return opener;
}
} // namespace

bool open(const QUrl &url)
{
    // An empty opener falls back to QDesktopServices.
    if (current())
        return current()(url);
    return QDesktopServices::openUrl(url);
}

Opener setOpener(Opener opener)
{
    Opener previous = current();
    current() = std::move(opener);
    return previous;
}

} // namespace Browser
