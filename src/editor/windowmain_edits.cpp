// Edits made in the tag fields go into the tracks in memory: into the selected row's track while
// the panel is unlocked, into every track while it is locked. A field's events hand its text on
// only when the user changed it: a value nobody touched stays each track's own. The comment can
// also be edited in the larger text editor.

#include "app/windowmain.h"
#include "foundation/stringutils.h"
#include "widgets/buttontextfield.h"
#include "widgets/flatbutton.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"
#include "widgets/windowedittext.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTextDocument>

namespace {

using Property = AudioFile::AudioFileProperties;
// The comment as it stands (toPlainText() would turn non-breaking spaces into blanks).
QString commentText(const MyTextArea *area)
{
    QString text = area->TheTextArea()->document()->toRawText();
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

} // namespace

void WindowMain::putFieldTexts(const QList<QWidget *> &fields, const std::function<void()> &put)
{
    {
        // Setting a text raises the same events as typing.
        const QScopedValueRollback<bool> putting(m_puttingFieldTexts, true);
        put();
    }
    // What the field shows, which need not be what was put (a comment's line ends).
    for (const QWidget *field : fields)
        m_fieldTexts.insert(field, fieldText(field));
}

bool WindowMain::isFieldEdit(const QWidget *field, const QString &text)
{
    // A cut value is never the track's.
    if (m_puttingFieldTexts || m_cutFields.contains(field) || m_fieldTexts.value(field) == text)
        return false;
    m_fieldTexts.insert(field, text);
    return true;
}

QString WindowMain::fieldText(const QWidget *field) const
{
    if (const auto *text = qobject_cast<const ButtonTextField *>(field))
        return text->AllText();
    if (const auto *area = qobject_cast<const MyTextArea *>(field))
        return commentText(area);
    if (const auto *box = qobject_cast<const QComboBox *>(field))
        return box->currentText();
    return QString();
}

void WindowMain::carryFieldEdit(const QWidget *field, AudioFile::AudioFileProperties property,
                                const QString &text, const QVariant &value)
{
    if (isFieldEdit(field, text))
        UpdateAudioFileProperty(property, value.isValid() ? value : QVariant(text));
}

void WindowMain::UpdateAudioFileProperty(AudioFile::AudioFileProperties property,
                                         const QVariant &value)
{
    // Filling the fields from a track raises the same events as typing.
    // Unlocked, the edit is the selected row's: with none selected it goes nowhere.
    if (!ListFilesUserRowChanged)
        m_book.updateProperty(property, value, selectedRowTrack());
}

void WindowMain::tbArtist_Change(PicklistComboBox *sender)
{
    carryFieldEdit(sender, Property::Artist, sender->currentText());
}

void WindowMain::tbArtist_KeyUp(PicklistComboBox *sender, const QString &key)
{
    Q_UNUSED(key)
    carryFieldEdit(sender, Property::Artist, sender->currentText());
}

void WindowMain::tbAlbum_LostFocus(ButtonTextField *sender)
{
    carryFieldEdit(sender, Property::Album, sender->AllText());
}

void WindowMain::tbAlbum_KeyPressed(ButtonTextField *sender, const QString &key)
{
    Q_UNUSED(key)
    carryFieldEdit(sender, Property::Album, sender->AllText());
}

void WindowMain::tbAlbum_ApplyToAll(ButtonTextField *sender, const QString &value)
{
    Q_UNUSED(value)
    // "Apply to all" means every track, whatever the lock says.
    if (!ListFilesUserRowChanged)
        m_book.applyToAll(Property::Album, sender->AllText());
}

void WindowMain::tbComment_TextChange(MyTextArea *sender)
{
    carryFieldEdit(sender, Property::Comment, commentText(sender));
}

void WindowMain::tbComment_LostFocus(MyTextArea *sender)
{
    carryFieldEdit(sender, Property::Comment, commentText(sender));
}

void WindowMain::tbComment_ApplyToAll(MyTextArea *sender, const QString &value)
{
    Q_UNUSED(value)
    if (!ListFilesUserRowChanged)
        m_book.applyToAll(Property::Comment, commentText(sender));
}

void WindowMain::tbNarrator_Change(PicklistComboBox *sender)
{
    carryFieldEdit(sender, Property::Narrator, sender->currentText());
}

void WindowMain::tbNarrator_KeyUp(PicklistComboBox *sender, const QString &key)
{
    Q_UNUSED(key)
    carryFieldEdit(sender, Property::Narrator, sender->currentText());
}

void WindowMain::tbGenre_KeyUp(PicklistComboBox *sender, const QString &key)
{
    Q_UNUSED(key)
    carryFieldEdit(sender, Property::Genre, sender->currentText());
}

void WindowMain::tbGenre_Change(PicklistComboBox *sender)
{
    carryFieldEdit(sender, Property::Genre, sender->currentText());
}

void WindowMain::tbPublisher_Change(PicklistComboBox *sender)
{
    carryFieldEdit(sender, Property::Publisher, sender->currentText());
}

void WindowMain::tbPublisher_KeyUp(PicklistComboBox *sender, const QString &key)
{
    Q_UNUSED(key)
    carryFieldEdit(sender, Property::Publisher, sender->currentText());
}

void WindowMain::tbReading_Change(QComboBox *sender)
{
    carryFieldEdit(sender, Property::Reading, sender->currentText());
}

void WindowMain::tbReading_KeyUp(QComboBox *sender, const QString &key)
{
    Q_UNUSED(key)
    carryFieldEdit(sender, Property::Reading, sender->currentText());
}

void WindowMain::tbYear_KeyPressed(ButtonTextField *sender, const QString &key)
{
    Q_UNUSED(key)
    const QString text = sender->AllText();
    // The number the text begins with ("2001b" gives 2001), 0 when it begins with none.
    carryFieldEdit(sender, Property::Year, text, StringUtils::Val(text));
}

void WindowMain::btnEditComment_Action(FlatButton *sender)
{
    Q_UNUSED(sender)
    QPointer<WindowEditText> editor = sharedInstance<WindowEditText>();
    editor->SetText(commentText(tbComment));
    // The new text travels to the tracks through the comment field's own change event.
    if (editor->ShowModalWithin(this) && editor)
        tbComment->TheTextArea()->setPlainText(editor->GetText());
    // Closed either way: the next use starts with a new editor.
    if (editor)
        editor->close();
}
