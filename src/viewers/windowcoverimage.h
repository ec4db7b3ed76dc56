#pragma once

#include "widgets/windowbase.h"

#include <QImage>

class EdgeLayout;
class ImageControl;

// The enlarged cover. Visible is the window's own flag: true once a picture has been handed to
// it, false again when the user closes it.
class WindowCoverImage : public WindowBase
{
    Q_OBJECT

public:
    explicit WindowCoverImage(QWidget *parent = nullptr);

    bool Visible = false;

    // Keeps the picture and repaints with it, fitted (it does not show the window).
    void ShowImage(const QImage &picture);

    ImageControl *cvImage = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    EdgeLayout *m_layout = nullptr;
};
