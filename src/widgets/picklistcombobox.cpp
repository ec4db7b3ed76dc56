#include "widgets/picklistcombobox.h"

#include "foundation/appimages.h"
#include "foundation/folderitemextensions.h"
#include "foundation/regularfile.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringresources.h"
#include "widgets/controlextensions.h"
#include "widgets/windowmsg.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

namespace {

// One comparison for both the order and the duplicates.
int compareEntries(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

} // namespace

PicklistComboBox::PicklistComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // The rows are the picklist's; Return must not add rows of its own.
    setInsertPolicy(QComboBox::NoInsert);
    // No length limit: Qt's default of 32767 characters would cut a longer text put here.
    lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QComboBox::editTextChanged, this, &PicklistComboBox::Event_TextChanged);
    connect(lineEdit(), &QLineEdit::textEdited, this, &PicklistComboBox::textEdited);
    connect(this, &QComboBox::textActivated, this, &PicklistComboBox::textEdited);
    connect(this, &PicklistComboBox::textEdited, this,
            [this](const QString &text) { m_userText = text; });
}

void PicklistComboBox::SetPicklistFile(const QString &file)
{
    mPicklistFile = file;
    LoadPicklist();
}

void PicklistComboBox::LoadPicklist()
{
    // A link loop is no missing file: it is reported as unreadable and never written over.
    if (FileOps::isMissing(mPicklistFile)) {
        HasChanges = false;
        m_loadFailed = false;
        return;
    }
    QString text;
    try {
        text = FolderItemExtensions::ReadAllText(mPicklistFile);
    } catch (...) {
        m_loadFailed = true;
        throw;
    }
    mPickListItems = entriesOf(std::move(text));
    UpdateComboboxList();
    HasChanges = false;
    m_loadFailed = false;
}

QStringList PicklistComboBox::entriesOf(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd, Qt::SkipEmptyParts);
}

void PicklistComboBox::showFallbackEntries(const QStringList &entries)
{
    if ((!m_loadFailed && !mPicklistFile.isEmpty()) || !mPickListItems.isEmpty())
        return;
    mPickListItems = entries;
    UpdateComboboxList();
    HasChanges = false;
}

void PicklistComboBox::SavePicklist()
{
    // An unbound box has nowhere to write.
    if (mPickListItems.isEmpty() || !HasChanges || m_loadFailed || mPicklistFile.isEmpty()) {
        HasChanges = false;
        return;
    }
    QString content;
    for (const QString &entry : std::as_const(mPickListItems)) {
        content += entry;
        content += QLatin1Char('\n');
    }
    FolderItemExtensions::writeSettingsText(mPicklistFile, content);
    HasChanges = false;
}

void PicklistComboBox::focusOutEvent(QFocusEvent *event)
{
    // Leaving the box would snap a text that equals a row but for letter case to the row's
    // spelling; here the spelling in the box wins.
    const QString text = currentText();
    const int index = currentIndex();
    {
        const QSignalBlocker blocker(this);
        QComboBox::focusOutEvent(event);
        if (currentText() != text) {
            setCurrentIndex(index);
            setEditText(text);
        }
    }
    // Another window or the closing of this one counts as leaving the box, so that the entry
    // typed last is not lost; the box's own drop-down list does not.
    if (ControlExtensions::focusLeftForAPopup(event->reason()))
        return;
    // Only the user's own text is tidied in the box; a text the program put there stays as it is.
    AddToPicklist(currentText(), m_userText == currentText());
    try {
        SavePicklist();
    } catch (const RuntimeException &error) {
        // A file that cannot be written (a full disk) is the user's to mend: told why, with the
        // entry kept for the next focus loss.
        reportSaveFailure(error.Message());
        return;
    }
    Q_EMIT LostFocus();
}

void PicklistComboBox::reportSaveFailure(const QString &reason)
{
    // Once the focus has settled where it went: a modal run inside its change would take it.
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            WindowMsg::Show(reason, kText_PicklistNotSaved(), StringResources::kText_Failure(), 0,
                            AppImages::imgMsgWarning(), window());
        },
        Qt::QueuedConnection);
}

void PicklistComboBox::Event_TextChanged()
{
    if (m_rebuilding)
        return;
    if (m_userText != currentText())
        m_userText.reset();
    HasChanges = true;
    Q_EMIT TextHasChanged();
}

void PicklistComboBox::AddToPicklist(const QString &text, bool tidyBox)
{
    const QString entry = text.trimmed();
    if (entry.isEmpty())
        return;
    const auto same = std::find_if(
        mPickListItems.begin(), mPickListItems.end(),
        [&entry](const QString &existing) { return compareEntries(existing, entry) == 0; });
    if (same != mPickListItems.end())
        *same = entry;
    else
        mPickListItems.append(entry);
    UpdateComboboxList();
    if (tidyBox)
        setEditText(entry);
}

void PicklistComboBox::UpdateComboboxList()
{
    std::stable_sort(mPickListItems.begin(), mPickListItems.end(),
                     [](const QString &a, const QString &b) { return compareEntries(a, b) < 0; });

    // Replacing the rows would change the text; it stays as it was and no change is reported.
    const QString text = currentText();
    const int cursor = lineEdit()->cursorPosition();
    m_rebuilding = true;
    {
        const QSignalBlocker blocker(this);
        clear();
        addItems(mPickListItems);
        setCurrentIndex(-1);
        setEditText(text);
        lineEdit()->setCursorPosition(cursor);
    }
    m_rebuilding = false;
}
