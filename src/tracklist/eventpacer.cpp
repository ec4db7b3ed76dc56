/*
 * One shared timer marks the last granted turn: due() restarts it, while pending() only reads it.
 */
#include "tracklist/eventpacer.h"

#include <QElapsedTimer>

namespace EventPacer {

namespace {
QElapsedTimer sinceLastTurn;
} // namespace

bool pending()
{
    // A never-started timer is invalid, so the first call finds a turn pending.
    return !sinceLastTurn.isValid() || sinceLastTurn.elapsed() >= kIntervalMs;
}

bool due()
{
    if (!pending())
        return false;
    sinceLastTurn.start();
    return true;
}

} // namespace EventPacer
