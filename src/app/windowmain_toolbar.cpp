// The toolbar's commands: one dispatcher by item name.

#include "app/openfilechooser.h"
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/stringresources.h"
#include "foundation/stringutils.h"
#include "widgets/listbox.h"

#include <QAction>

void WindowMain::ToolbarMain1_Action(ToolbarMain *sender, QAction *item)
{
    Q_UNUSED(sender)
    if (item)
        HandleToolbarActions(item, QString());
}

// A pick in the drop-down passes its entry's data as the tag (a search address set up by
// SetupSearchButton); with no picked entry the tag is empty, and SearchOnline opens nothing.
void WindowMain::ToolbarMain1_DropDownMenuAction(ToolbarMain *sender, QAction *item,
                                                 QAction *hitItem)
{
    Q_UNUSED(sender)
    if (item)
        HandleToolbarActions(item, hitItem ? hitItem->data().toString() : QString());
}

// The search menu is built again each time the toolbar opens, so it reflects the configured
// addresses of that moment.
void WindowMain::ToolbarMain1_Open(ToolbarMain *sender)
{
    Q_UNUSED(sender)
    SetupSearchButton();
}

// A name matched by no branch does nothing; only tbSearch uses the tag.
void WindowMain::HandleToolbarActions(QAction *item, const QString &tag)
{
    const QString name = item->objectName();
    // Commands that would start a second long operation or change the book wait for its end.
    const bool busy = isBusy();
    if (name == QLatin1String("tbOpen")) {
        if (!busy)
            toolbarOpen();
    } else if (name == QLatin1String("tbSave")) {
        if (!busy)
            AskSave();
    } else if (name == QLatin1String("tbClear")) {
        if (!busy)
            Clear();
    } else if (name == QLatin1String("tbSearch")) {
        SearchOnline(tag);
    } else if (name == QLatin1String("tbPlay")) {
        // The argument is true only while the item's caption is the Play caption.
        PlaySelectedFile(item->text() == StringResources::kToolbar_Caption_Play());
    } else if (name == QLatin1String("tbReload")) {
        if (!busy)
            Reload();
    } else if (name == QLatin1String("tbCancelAction")) {
        // Unlike Open, Save, Clear and Reload, this is not held back while busy.
        CancelAction = true;
    } else if (name == QLatin1String("tbHelp")) {
        ShowHelp();
    } else if (name == QLatin1String("tbUnlock")) {
        toolbarUnlock(item);
    } else if (name == QLatin1String("tbUpdate")) {
        AskOpenDownloadPage();
    }
}

void WindowMain::toolbarOpen()
{
    if (AskHasChanges())
        return;
    const QString chosen = ChooseAudioFileOrFolder(this);
    // An empty result from a cancelled chooser leaves the current book untouched.
    if (chosen.isEmpty())
        return;
    SetSelectedAudioFile(nullptr);
    m_book.CurrentParentFolder.clear();
    ResetAll();
    OpenFolder(chosen, false);
    // The file count is the list's row count after OpenFolder has filled it.
    PostUsageInfo(StringUtils::Format2(QStringLiteral("OpenFiles, fileCount:{0};"),
                                       listAudioFiles->topLevelItemCount()));
}

void WindowMain::toolbarUnlock(QAction *item)
{
    // Read after the toggle, so it is the new lock state.
    const bool pushed = item->isChecked();
    SetUnlocked(pushed);
    PostUsageInfo(QStringLiteral("HandleToolbarActions, Unlock=") +
                  (pushed ? QStringLiteral("True") : QStringLiteral("False")));
}
