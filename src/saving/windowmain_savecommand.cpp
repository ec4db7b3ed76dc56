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

namespace {

// The name of a book-wide tag in the check's findings; "Genre" and "Album" read the same in
// every language.
QString tagName(AudioFile::AudioFileProperties tag)
{
    using Property = AudioFile::AudioFileProperties;
    switch (tag) {
    case Property::Genre:
        return QStringLiteral("Genre");
    case Property::Narrator:
        return WindowMain::kText_TagNarrator();
    case Property::Album:
        return QStringLiteral("Album");
    case Property::Publisher:
        return WindowMain::kText_TagPublisher();
    case Property::Year:
        return WindowMain::kText_TagYear();
    case Property::Artist:
        return WindowMain::kText_TagAuthor();
    default:
        return QString();
    }
}

QString yearsFinding(const QList<qint64> &years)
{
    QStringList texts;
    for (const qint64 year : years)
        texts.append(QString::number(year));
    return StringUtils::Format2(WindowMain::kText_TagValidation_YearUnwritable(),
                                WindowMain::kText_TagYear(), texts.join(QStringLiteral(", ")));
}

} // namespace

void WindowMain::AskSave()
{
    // Save stays on the toolbar after Clear; without tracks it must not report a save.
    if (!m_book.hasTracks()) {
        SetStatusText(kText_NothingToSave(), false);
        return;
    }
    if (!Validate()) {
        // A year no tag can hold is never saved, in no file of the book: nothing to confirm.
        if (!BookCheck::unwritableYears(m_book.tracks()).isEmpty()) {
            WindowMsg::Show(kText_TagValidationCannotSave() + QStringLiteral("\n-> ") +
                                FooterStatus->StatusText() + QLatin1Char('\n') +
                                kText_TagValidationCorrect(),
                            kText_TagValidationTitle(), kText_TagValidationTitle(), 0,
                            AppImages::imgMsgWarning(), this);
            return;
        }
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
    QStringList names;
    for (const AudioFile::AudioFileProperties tag : verdict.differingTags)
        names.append(tagName(tag));
    const QString trackMessage = verdict.trackNumbersInconsistent
                                     ? kText_TagValidation_TrackNumbersInconsistent()
                                     : QString();
    QStringList findings;
    // What cannot be saved comes first: the warning shows no more than the status bar keeps.
    if (!verdict.unwritableYears.isEmpty())
        findings.append(yearsFinding(verdict.unwritableYears));
    if (!names.isEmpty())
        findings.append(StringUtils::Format2(kText_TagValidation_DiffTags(),
                                             names.join(QStringLiteral(", ")), trackMessage));
    else if (!trackMessage.isEmpty())
        findings.append(StringUtils::Format2(QStringLiteral("{0}"), trackMessage));
    SetStatusText(findings.join(QLatin1Char(' ')), true);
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
