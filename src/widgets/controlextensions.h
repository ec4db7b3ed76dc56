#pragma once

#include "widgets/listboxcolumn.h"

#include <QtCore/qnamespace.h>

#include <memory>

class QMenu;
class QPalette;
class QString;
class QTreeWidget;

// Helpers for the columns of a multi-column list, for menus and for the texts controls draw.
//
// The list is a QTreeWidget used as a table (one level of rows): its items hold the cell texts
// and a row tag in their data, its header item holds one tag per column, and it sorts by
// QTreeWidgetItem::operator<, which a row item can replace. That is the whole of what the track
// list asks of a list box, with less code than a QTableView and a model of our own.
//
// Building a list's columns:
//     list->setColumnCount(0);
//     ControlExtensions::AddColumn(list, std::make_shared<ListboxColumn>("track", "Track", "50"));
//     ...
//     ControlExtensions::CreateHeader(list);
// and later, to recognise a column: ControlExtensions::columnTag(list, i)->Name.
namespace ControlExtensions {

// The data role of the header item that holds a column's tag.
constexpr int kColumnTagRole = Qt::UserRole + 1;

// Makes a column for the description: the list's first column while that has no tag yet (or
// when the list has no column at all), otherwise a new last column. Sets the description's
// Index and stores it as the column's tag.
void AddColumn(QTreeWidget *listBox, std::shared_ptr<ListboxColumn> column);

// Sets the heading texts and the column widths from the descriptions of all columns, in column
// order. A width that is not a whole number of pixels, or a column without a description, leaves
// that column's width as it is.
void CreateHeader(QTreeWidget *listBox);

// Appends an item with the name (its objectName, by which handlers recognise it), the text and
// the check mark as the last item of the menu. The text "-" makes a separator.
void Append(QMenu *parent, const QString &name, const QString &text, bool checked);

// Whether a control lost the keyboard focus to a popup (a menu, a drop-down list) that hands it
// back when it closes: for that reason, or because the window system made the popup the active
// window.
bool focusLeftForAPopup(Qt::FocusReason reason);

// Makes a text control's selection invisible while the control has no focus (and while its
// window is inactive): no fill, and the selected text in the control's own text colour. Call it
// again after every change of the palette's text colour.
void hideSelectionWithoutFocus(QPalette &palette);

// The description stored as the tag of a column; null for a column without one.
std::shared_ptr<ListboxColumn> columnTag(const QTreeWidget *listBox, int column);

// The most characters of one tag value that a control is given to draw (a table cell, a label,
// a tooltip). A tag may hold megabytes, and laying a text out costs Qt tens of bytes per
// character, while no control shows more than a screen's width of it.
constexpr int kShownValueLength = 1000;

// The value as a control draws it: a value longer than kShownValueLength characters is cut there
// (never within a character) and ends in an ellipsis. The value itself stays whole.
QString shownValue(const QString &value);
// The value's beginning of at most that many characters, never cut within a character, and an
// ellipsis.
QString cutValue(const QString &value, qsizetype length);

} // namespace ControlExtensions
