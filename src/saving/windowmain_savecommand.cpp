// The save command: the check of the book-wide tags, the save dialog, then the save loop.

#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/config.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"
#include "saving/windowsave.h"
#include "tracklist/trackrow.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"
#include "widgets/windowmsg.h"

#include <QPointer>

void WindowMain::AskSave()
{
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
    using Property = AudioFile::AudioFileProperties;
    // The book-wide tags, in the order in which they are named.
    const QList<QPair<Property, QString>> bookTags = {
        {Property::Genre, QStringLiteral("Genre")}, {Property::Narrator, kText_TagNarrator()},
        {Property::Album, QStringLiteral("Album")}, {Property::Publisher, kText_TagPublisher()},
        {Property::Year, kText_TagYear()},          {Property::Artist, kText_TagAuthor()},
    };
    QList<QStringList> values;
    for (const auto &tag : bookTags)
        values.append(GetDistinctValues(tag.first));

    QStringList names;
    for (qsizetype i = 0; i < bookTags.size(); ++i) {
        if (values.at(i).size() >= 2)
            names.append(bookTags.at(i).second);
    }
    const QString trackMessage =
        GetDistinctValues(Property::Track).size() == listAudioFiles->topLevelItemCount()
            ? QString()
            : kText_TagValidation_TrackNumbersInconsistent();

    if (names.isEmpty() && trackMessage.isEmpty())
        return true;
    const QString status =
        names.isEmpty() ? StringUtils::Format2(QStringLiteral("{0}"), trackMessage)
                        : StringUtils::Format2(kText_TagValidation_DiffTags(),
                                               names.join(QStringLiteral(", ")), trackMessage);
    SetStatusText(status, true);
    return false;
}

QStringList WindowMain::GetDistinctValues(AudioFile::AudioFileProperties property)
{
    QStringList values;
    for (int row = 0; row <= listAudioFiles->topLevelItemCount() - 1; ++row) {
        const std::shared_ptr<AudioFile> track = TrackRow::TagOf(listAudioFiles->topLevelItem(row));
        if (!track)
            throw NilObjectException(
                QStringLiteral("Row %1 of the track list holds no track.").arg(row));
        const QString value = track->GetPropertyValue(property).toString().trimmed();
        // Compared as the picklists compare: the spelling met first stands for all.
        if (!values.contains(value, Qt::CaseInsensitive))
            values.append(value);
    }
    return values;
}

void WindowMain::CloseSaveDialog()
{
    if (WindowSave *dialog = existingInstance<WindowSave>())
        dialog->closeForGood();
}
