// The Search URLs page of the preferences window: the table of search templates and the two
// fields that edit its selected row.

#include "foundation/config.h"
#include "preferences/windowsettings.h"
#include "widgets/flatbutton.h"
#include "widgets/windowedittext.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace {

QTreeWidgetItem *newRow(const QString &name, const QString &url)
{
    auto *row = new QTreeWidgetItem({name, url});
    // Editable so that editItem after Add can open the delegate's editor; NoEditTriggers on the
    // table stops every other way of opening it.
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    return row;
}

} // namespace

bool WindowSettings::fitsSearchEntry(const QString &text)
{
    // "{title}" fits, and "A|B" or "A^B" does not.
    return !text.contains(QLatin1Char('|')) && !text.contains(QLatin1Char('^'));
}

void WindowSettings::lbSearchUrls_Open()
{
    // Cleared first, so the table holds exactly the stored entries in their stored order.
    lbSearchUrls->clear();
    for (const auto &[name, url] : Config::SearchUrls())
        lbSearchUrls->addTopLevelItem(newRow(name, url));
    // No row starts selected, so the fields stay empty and disabled.
    lbSearchUrls->clearSelection();
}

int WindowSettings::selectedUrlRow() const
{
    const QList<QTreeWidgetItem *> selected = lbSearchUrls->selectedItems();
    // -1 when nothing is selected; with single selection there is at most one selected item.
    return selected.isEmpty() ? -1 : lbSearchUrls->indexOfTopLevelItem(selected.first());
}

void WindowSettings::lbSearchUrls_Change()
{
    const int row = selectedUrlRow();
    if (row < 0) {
        tbUrlsName->setText(QString());
        tbUrlsUrl->setText(QString());
    } else {
        const QTreeWidgetItem *item = lbSearchUrls->topLevelItem(row);
        // Setting a field fires its textChanged, which writes the same text back into this row and
        // changes nothing.
        tbUrlsName->setText(item->text(0));
        tbUrlsUrl->setText(item->text(1));
    }
    // The first row is never removable; btnUrlsRemove_Action checks this again.
    btnUrlsRemove->setEnabled(row > 0);
    tbUrlsName->setEnabled(row >= 0);
    tbUrlsUrl->setEnabled(row >= 0);
    btnUrlsPlaceholder->setEnabled(row >= 0);
}

void WindowSettings::writeSelectedCell(int column, const QString &text)
{
    const int row = selectedUrlRow();
    // A no-op without a selection, as when the fields are cleared after a row is deselected.
    if (row >= 0)
        lbSearchUrls->topLevelItem(row)->setText(column, text);
}

void WindowSettings::tbUrlsName_TextChange()
{
    writeSelectedCell(0, tbUrlsName->text());
}

void WindowSettings::tbUrlsUrl_TextChange()
{
    writeSelectedCell(1, tbUrlsUrl->text());
}

void WindowSettings::btnUrlsAdd_Action()
{
    QTreeWidgetItem *row = newRow(QString(), QString());
    lbSearchUrls->addTopLevelItem(row);
    // Focus goes to the table first, so the in-place editor for the new row's name opens in a view
    // that has focus.
    lbSearchUrls->setFocus();
    lbSearchUrls->editItem(row, 0);
}

void WindowSettings::btnUrlsRemove_Action()
{
    const int row = selectedUrlRow();
    if (row < 1)
        return;
    // takeTopLevelItem only detaches the row; the delete frees it.
    delete lbSearchUrls->takeTopLevelItem(row);
    // No row stays selected; the fields and buttons show that state.
    lbSearchUrls->clearSelection();
    // Called directly, so the fields and buttons are reset even if no selection signal follows.
    lbSearchUrls_Change();
}

void WindowSettings::btnUrlsPlaceholder_Action()
{
    WindowEditText *editor = sharedInstance<WindowEditText>();
    editor->SetText(tbUrlsUrl->text());
    const bool confirmed = editor->ShowModalWithin(this);
    const QString edited = editor->GetText();
    editor->close();
    if (!confirmed)
        return;
    // setText bypasses the field's validator, so text returned by the editor is checked here
    // instead.
    if (!fitsSearchEntry(edited)) {
        showFailure(kText_UrlNotChanged(), kText_SeparatorInUrl());
        return;
    }
    // Through tbUrlsUrl_TextChange this also writes the selected row's URL cell.
    tbUrlsUrl->setText(edited);
}

int WindowSettings::firstUnfitUrlRow() const
{
    // The result counts from 1, so a bad second row gives 2 and 0 can mean that every row fits.
    for (int row = 0; row < lbSearchUrls->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = lbSearchUrls->topLevelItem(row);
        if (!fitsSearchEntry(item->text(0)) || !fitsSearchEntry(item->text(1)))
            return row + 1;
    }
    return 0;
}

Config::SearchUrlList WindowSettings::searchUrlsFromRows() const
{
    Config::SearchUrlList urls;
    for (int row = 0; row < lbSearchUrls->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = lbSearchUrls->topLevelItem(row);
        const QString name = item->text(0);
        // A later row of the same name gives its template to the first row's place.
        auto same = std::find_if(urls.begin(), urls.end(),
                                 [&](const auto &entry) { return entry.first == name; });
        // Rows ("Web", "a") and then ("Web", "b") give one entry, ("Web", "b"), at the first row's
        // position.
        if (same != urls.end())
            same->second = item->text(1);
        else
            urls.append({name, item->text(1)});
    }
    return urls;
}
