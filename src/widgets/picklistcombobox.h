#pragma once

#include "foundation/texts.h"

#include <QComboBox>
#include <QStringList>

#include <optional>

// An editable combo box that remembers what the user enters: its rows are the entries of one
// picklist file (UTF-8, one entry per line), and whenever it loses the focus the text in it joins
// the entries and the file is rewritten if the text changed since the last load or save.
class PicklistComboBox : public QComboBox
{
    Q_OBJECT

public:
    CORVELLA_TEXT(PicklistComboBox, kText_PicklistNotSaved, "The picklist could not be saved.")

    explicit PicklistComboBox(QWidget *parent = nullptr);

    QString PicklistFile() const { return mPicklistFile; }
    // Binds the box to the file and loads it at once (also when it is the same file again).
    void SetPicklistFile(const QString &file);

    // A missing file keeps the rows. A file that cannot be read (also a FIFO, a device, a link
    // loop or a file too large to be a picklist) keeps them too, throws an IOException and blocks
    // every save until the next load succeeds, so that the unread file is never replaced by rows
    // that did not come from it.
    virtual void LoadPicklist();
    // Writes the entries, sorted, when the text changed and there is at least one entry; a failed
    // write throws an IOException (the focus loss shows it in a message box), leaves the old
    // file whole and keeps the change pending for the next focus loss.
    virtual void SavePicklist();
    // Tells the user that the picklist's file could not be written, and why, once the focus has
    // settled where it went.
    void reportSaveFailure(const QString &reason);
    // The rows of a picklist file's text (UTF-8 decoded): one entry per line, blank lines left out.
    static QStringList entriesOf(QString text);
    // Rows to offer while the file could not be read, or the box has no file (the default
    // genres); the load stays failed, so they are never written over that file.
    void showFallbackEntries(const QStringList &entries);

Q_SIGNALS:
    // After the focus loss has added the text to the entries and saved them when due.
    void LostFocus();
    // On every change of the text, whatever made it.
    void TextHasChanged();
    // Only the user's own edits: typing or choosing a row.
    void textEdited(const QString &text);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void Event_TextChanged();
    // Adds the trimmed text to the entries; `tidyBox` puts it into the box too.
    void AddToPicklist(const QString &text, bool tidyBox);
    void UpdateComboboxList();

    QString mPicklistFile;
    QStringList mPickListItems;
    bool HasChanges = false;
    bool m_loadFailed = false;
    bool m_rebuilding = false;
    // The text of the user's last edit while the box still shows it.
    std::optional<QString> m_userText;
};
