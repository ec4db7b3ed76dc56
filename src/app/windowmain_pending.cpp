// PENDING: members of the main window that belong to the track list (tracklist/), the edit panel
// (editor/) and saving (saving/). Each area replaces its section with its own file; until then
// these stand-ins keep the shell working: they do the least the shell relies on, or nothing.

#include "app/canvas.h"
#include "app/filedrop.h"
#include "app/listbox.h"
#include "app/sound.h"
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/filetypes.h"
#include "foundation/logging.h"
#include "foundation/stringresources.h"
#include "model/taglib.h"
#include "widgets/buttontextfield.h"
#include "widgets/controlextensions.h"
#include "widgets/dropherepanel.h"
#include "widgets/edgelayout.h"
#include "widgets/footercontrol.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>

// ---- PENDING for saving/: the save command, the save loop and the save dialog -----------------

void WindowMain::AskSave()
{
    Logging::Info(QStringLiteral("Saving is not available yet."),
                  QStringLiteral("WindowMain.AskSave"));
}

QStringList WindowMain::GetDistinctValues(AudioFile::AudioFileProperties property)
{
    Q_UNUSED(property)
    return {};
}

void WindowMain::RenameAudioFile(const std::shared_ptr<AudioFile> &audioFile,
                                 const QString &fileMask)
{
    Q_UNUSED(audioFile)
    Q_UNUSED(fileMask)
}

void WindowMain::SaveAudioFileTags(const std::shared_ptr<AudioFile> &audioFile,
                                   const QString &coverFile)
{
    Q_UNUSED(audioFile)
    Q_UNUSED(coverFile)
}

QString WindowMain::SaveCoverImage(const std::shared_ptr<AudioFile> &audioFile,
                                   bool besideAudioFile)
{
    Q_UNUSED(audioFile)
    Q_UNUSED(besideAudioFile)
    return {};
}

void WindowMain::SaveFiles(const QString &fileMask, const QString &targetFolder,
                           bool writeCoverImage, bool writeIndexHtml)
{
    Q_UNUSED(fileMask)
    Q_UNUSED(targetFolder)
    Q_UNUSED(writeCoverImage)
    Q_UNUSED(writeIndexHtml)
}

bool WindowMain::Validate()
{
    return true;
}

void WindowMain::CloseSaveDialog() {}
