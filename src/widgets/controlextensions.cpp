#include "widgets/controlextensions.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPalette>
#include <QTreeWidget>

namespace ControlExtensions {

namespace {

void setColumnTag(QTreeWidget *listBox, int column, std::shared_ptr<ListboxColumn> tag)
{
    listBox->headerItem()->setData(column, kColumnTagRole, QVariant::fromValue(std::move(tag)));
}

} // namespace

void AddColumn(QTreeWidget *listBox, std::shared_ptr<ListboxColumn> column)
{
    // A tree widget can have no column at all; the first call then makes the first column.
    if (listBox->columnCount() == 0)
        listBox->setColumnCount(1);
    else if (columnTag(listBox, 0))
        listBox->setColumnCount(listBox->columnCount() + 1);
    const int index = listBox->columnCount() - 1;
    column->Index = index;
    setColumnTag(listBox, index, std::move(column));
}

void CreateHeader(QTreeWidget *listBox)
{
    QStringList headings;
    QStringList widths;
    for (int i = 0; i < listBox->columnCount(); ++i) {
        // A column without a description would be a caller's fault; it gets no heading.
        const std::shared_ptr<ListboxColumn> column = columnTag(listBox, i);
        headings.append(column ? column->HeaderText : QString());
        widths.append(column ? column->Width : QString());
    }
    listBox->setHeaderLabels(headings);
    for (int i = 0; i < widths.size(); ++i) {
        bool isNumber = false;
        const int pixels = widths.at(i).trimmed().toInt(&isNumber);
        if (!isNumber || pixels < 0)
            continue;
        // The style's minimum would widen a narrow column such as the cover's.
        if (pixels < listBox->header()->minimumSectionSize())
            listBox->header()->setMinimumSectionSize(pixels);
        listBox->header()->resizeSection(i, pixels);
    }
}

void Append(QMenu *parent, const QString &name, const QString &text, bool checked)
{
    const bool separator = text == QLatin1String("-");
    // A separator keeps no text: some styles would draw it as a heading.
    auto *item = new QAction(separator ? QString() : text, parent);
    item->setObjectName(name);
    item->setSeparator(separator);
    // Only a checked item shows a mark (an unchecked checkable one would show an empty box).
    item->setCheckable(checked);
    item->setChecked(checked);
    parent->addAction(item);
}

bool focusLeftForAPopup(Qt::FocusReason reason)
{
    if (reason == Qt::PopupFocusReason)
        return true;
    if (reason != Qt::ActiveWindowFocusReason)
        return false;
    const QWidget *active = QApplication::activeWindow();
    return QApplication::activePopupWidget() || (active && active->windowType() == Qt::Popup);
}

void hideSelectionWithoutFocus(QPalette &palette)
{
    // Text controls paint a selection without the focus in the inactive colours, a disabled
    // line edit in the disabled ones.
    for (const QPalette::ColorGroup group : {QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
}

std::shared_ptr<ListboxColumn> columnTag(const QTreeWidget *listBox, int column)
{
    if (column < 0 || column >= listBox->columnCount())
        return nullptr;
    return listBox->headerItem()
        ->data(column, kColumnTagRole)
        .value<std::shared_ptr<ListboxColumn>>();
}

QString cutValue(const QString &value, qsizetype length)
{
    if (length > 0 && length <= value.size() && value.at(length - 1).isHighSurrogate())
        --length;
    return value.left(length) + QChar(0x2026);
}

QString shownValue(const QString &value)
{
    return value.size() <= kShownValueLength ? value : cutValue(value, kShownValueLength);
}

} // namespace ControlExtensions
