#pragma once

#include "widgets/windowbase.h"

#include <QImage>

class EdgeLayout;
class ImageControl;
class QTreeWidget;

// The read-only view of the tags of one MP3 file, read anew from the file through its own tag
// reader. Visible is the view's own flag: true once a file has been loaded into it, false again
// when the user closes it; the track list follows the selection only while it is true.
class WindowTags : public WindowBase
{
    Q_OBJECT

public:
    explicit WindowTags(QWidget *parent = nullptr);

    bool Visible = false;

    // Fills the view from the file (it does not show the window); an unreadable file changes
    // nothing.
    void LoadMp3File(const QString &path);

    QTreeWidget *lbTags = nullptr;
    ImageControl *canvasCoverImg = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    EdgeLayout *m_layout = nullptr;
};
