#pragma once

#include "foundation/texts.h"

#include <QList>
#include <QPair>
#include <QString>

// The user's settings, kept as text in memory and persisted in "config.cfg" in the application's
// folder; a setter changes memory only, Save() writes the file. Also the locations of the other
// files of that folder.
// What a double-click on a track does (other stored values do nothing).
enum class TrackListDoubleclickAction { PlayTrack = 0, ShowID3TagsWindow = 1 };
// Sent with usage statistics and error reports; 0 when looking for it failed.
enum class Distribution { WinStore = 1, MacStore = 2, Other = 3 };

namespace Config {

// Search name -> URL template, in the order of the search menu.
using SearchUrlList = QList<QPair<QString, QString>>;

CORVELLA_TEXT(Config, kTextDefaultGenre, " \nAudiobook\nAudio Drama\nComedy\nReading\n")
CORVELLA_TEXT(Config, kTextNotWrittenOver,
              "{0}\nThe settings were not saved: the file could not be read when the program "
              "started, and writing it now would lose the settings it holds. Make it readable "
              "and start the program again.")
CORVELLA_TEXT(Config, kTextNoFolderThisRun,
              "{0}\nThe settings were not saved: the program's folder could not be had when it "
              "started, and nothing is written there until the next start.")

// The folder "Veltrano" in the user's application-data folder (not created here).
QString AppFolder();
// "config.cfg"; creates the application's folder when it is missing.
QString ConfigFile();

// A missing "config.cfg" (a symbolic link to nothing included) leaves every setting at its
// default. An application's folder that cannot be had throws "Cannot access config file." with
// the reason, after the defaults are in place. One that exists but cannot be read does too, and is
// then left as it is for the whole run: see readFailure(). Only a regular file of at most
// FileOps::kLargestSettingsFile bytes is read; a FIFO, a device, a link loop or a larger file
// counts as one that cannot be read.
void Read();
// Writes the settings. After a failed read it writes nothing: a change the user made throws
// (kTextNotWrittenOver), and without one there is nothing to keep.
void Save();

// Why "config.cfg" could not be read at the start ("Cannot read '…': …", or "Cannot access config
// file." when the application's folder could not be had); empty when it was read or is missing.
// The consent to usage statistics is then unknown and reads as false.
QString readFailure();
// The application's folder could not be had (or made) at the start: the settings are the
// defaults, and neither the settings nor the picklists are written in this run (their paths
// throw the failure as an IOException).
bool appFolderUnavailable();

bool SendUsageInfo();
void SetSendUsageInfo(bool value);
int TrackListDoubleclickAction();
void SetTrackListDoubleclickAction(int value);
bool WriteCombinedAuthorNarrator();
void SetWriteCombinedAuthorNarrator(bool value);
bool WriteComposer();
void SetWriteComposer(bool value);
bool WriteCoverImage();
void SetWriteCoverImage(bool value);
bool WriteIndexHtml();
void SetWriteIndexHtml(bool value);
SearchUrlList SearchUrls();
void SetSearchUrls(const SearchUrlList &urls);
QString InstallationGuid();

QString ArtistPicklistFile();
QString NarratorPickListFile();
QString PublisherPicklistFile();
// "genres.dat", written with the default genres when it is missing (a symbolic link to nothing
// included; a link loop is no missing file). A write that fails leaves no file and throws
// IOException ("Cannot write '…': …"), as every picklist's write does.
QString GenrePicklistFile();
// The same file's path, whether it is there or not.
QString GenrePicklistPath();
int Distribution();

} // namespace Config
