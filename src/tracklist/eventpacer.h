#pragma once

// Paces the event-loop turns of a long loop over files. A turn repaints the window (the table
// with its new rows, the status bar) and takes a click on Cancel; after every file it would cost
// more than reading the file. So the loops ask before each turn: one every few hundredths of a
// second keeps the window live and a slow file still gets its own turn.
namespace EventPacer {

// True when no turn has run for kIntervalMs (or none ever ran); it then counts as run now, and
// the caller runs it.
bool due();

// The same without counting the turn as run: for what only a turn would show.
bool pending();

constexpr int kIntervalMs = 100;

} // namespace EventPacer
