#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

namespace ControlExtensions {

// The description of one column of a multi-column list: the key by which code recognises the
// column, its heading and its width. ControlExtensions::AddColumn stores it as the column's tag
// (which keeps it alive) and sets its Index.
class ListboxColumn
{
public:
    ListboxColumn(const QString &name, const QString &headerText, const QString &width)
        : Name(name)
        , HeaderText(headerText)
        , Width(width)
    {
    }

    // The column's key; the keys of one list differ (nothing checks this).
    QString Name;
    // The heading text; may be empty.
    QString HeaderText;
    // The width expression, a count of pixels such as "160".
    QString Width;
    // The column's position in the list, from 0; 0 until the column is added.
    int Index = 0;
};

} // namespace ControlExtensions

Q_DECLARE_METATYPE(std::shared_ptr<ControlExtensions::ListboxColumn>)
