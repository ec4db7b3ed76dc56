#include "tracklist/eventpacer.h"

#include <QElapsedTimer>

namespace EventPacer {

bool due()
{
    static QElapsedTimer sinceLastTurn;
    if (sinceLastTurn.isValid() && sinceLastTurn.elapsed() < kIntervalMs)
        return false;
    sinceLastTurn.start();
    return true;
}

} // namespace EventPacer
