#pragma once

#include <QString>

#include <functional>

class QMimeData;
class QWidget;

// Drops of files (and pictures) on a control. The window wires each drop-capable control to its
// handler once; the control's own open handler then says what it accepts. Until then, and for
// anything else, a drag is refused. A list or other scroll area takes drops on its viewport;
// rows dragged inside a list are the list's own business and pass by.
namespace FileDrop {

using Handler = std::function<void(const QMimeData *obj, Qt::DropAction action)>;

// Sends every accepted drop on the control to the handler.
void setDropHandler(QWidget *control, Handler handler);

// Accepts files of these types (a filter text as AudioFileTypes::All() gives it).
void acceptFileDrop(QWidget *control, const QString &fileTypes);

// Accepts pictures dragged as image data.
void acceptPictureDrop(QWidget *control);

// Whether the control would take this drag now.
bool accepts(const QWidget *control, const QMimeData *obj);

} // namespace FileDrop
