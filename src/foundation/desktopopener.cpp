/*
 * Opens addresses through a replaceable opener held in a function-local static, falling back to
 * QDesktopServices when that opener is empty, and reports refusals through a replaceable reporter
 * held the same way. Each setter returns what it replaced, so a caller can put it back.
 */
#include "foundation/desktopopener.h"

#include "foundation/stringutils.h"

#include <QDesktopServices>

namespace DesktopOpener {

namespace {
Opener &current()
{
    static Opener opener;
    return opener;
}

FailureReporter &currentReporter()
{
    static FailureReporter reporter;
    return reporter;
}

// A local file shows as its path rather than as a file: URL.
QString shownAddress(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
}
} // namespace

bool open(const QUrl &url)
{
    const bool opened = current() ? current()(url) : QDesktopServices::openUrl(url);
    // The desktop gives no reason; a refusal means no program took the address.
    if (!opened && currentReporter())
        currentReporter()(StringUtils::Format2(kNoProgramToOpen(), shownAddress(url)));
    return opened;
}

Opener setOpener(Opener opener)
{
    Opener previous = current();
    current() = std::move(opener);
    return previous;
}

FailureReporter setFailureReporter(FailureReporter reporter)
{
    FailureReporter previous = currentReporter();
    currentReporter() = std::move(reporter);
    return previous;
}

} // namespace DesktopOpener
