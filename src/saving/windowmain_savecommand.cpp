// The save command: the check of the book-wide tags, the save dialog, then the save loop.

#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/config.h"
#include "foundation/stringutils.h"
#include "saving/bookcheck.h"
#include "saving/windowsave.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"
#include "widgets/windowmsg.h"

#include <QPointer>

void WindowMain::AskSave()
{
    // Save stays on the toolbar after Clear; without tracks it must not report a save.
    if (!m_book.hasTracks()) {
        SetStatusText(kText_NothingToSave(), false);
        return;
    }
    if (!Validate()) {
        const QString warning = kText_TagValidationDiffTags() + QStringLiteral("\n-> ") +
                                FooterStatus->StatusText() + QLatin1Char('\n') +
                                kText_TagValidationConfirm();
        if (!WindowMsg::Show(warning, kText_TagValidationTitle(), kText_TagValidationTitle(), 1,
                             AppImages::imgMsgWarning(), this))
            return;
    }
    QPointer<WindowSave> dialog = sharedInstance<WindowSave>();
    if (!dialog->ShowModalWithin(this) || !dialog)
        return;
    const QString fileMask = dialog->FileMask;
    const QString targetFolder = dialog->MoveToFolder;
    SaveFiles(fileMask, targetFolder, Config::WriteCoverImage(), Config::WriteIndexHtml());
}

bool WindowMain::Validate()
{
    const BookCheck::Verdict verdict = BookCheck::check(m_book.tracks());
    if (verdict.passed())
        return true;
    using Property = AudioFile::AudioFileProperties;
    // "Genre" and "Album" read the same in every language.
    const auto nameOf = [](Property tag) {
        switch (tag) {
        case Property::Genre:
            return QStringLiteral("Genre");
        case Property::Narrator:
            return kText_TagNarrator();
        case Property::Album:
            return QStringLiteral("Album");
        case Property::Publisher:
            return kText_TagPublisher();
        case Property::Year:
            return kText_TagYear();
        case Property::Artist:
            return kText_TagAuthor();
        default:
            return QString();
        }
    };
    QStringList names;
    for (const Property tag : verdict.differingTags)
        names.append(nameOf(tag));
    const QString trackMessage = verdict.trackNumbersInconsistent
                                     ? kText_TagValidation_TrackNumbersInconsistent()
                                     : QString();
    const QString status =
        names.isEmpty() ? StringUtils::Format2(QStringLiteral("{0}"), trackMessage)
                        : StringUtils::Format2(kText_TagValidation_DiffTags(),
                                               names.join(QStringLiteral(", ")), trackMessage);
    SetStatusText(status, true);
    return false;
}

QStringList WindowMain::GetDistinctValues(AudioFile::AudioFileProperties property)
{
    return BookCheck::distinctValues(m_book.tracks(), property);
}

void WindowMain::closeSaveDialog()
{
    if (WindowSave *dialog = existingInstance<WindowSave>())
        dialog->closeForGood();
}
