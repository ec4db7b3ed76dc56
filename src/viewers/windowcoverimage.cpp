#include "viewers/windowcoverimage.h"

#include "widgets/edgelayout.h"
#include "widgets/imagecontrol.h"

#include <QCloseEvent>

WindowCoverImage::WindowCoverImage(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowCoverImage"));
    setWindowTitle(QStringLiteral("Cover"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    m_layout = new EdgeLayout(this, QSize(500, 500));
    cvImage = new ImageControl(this);
    cvImage->SetDisplayStyle(1);
    m_layout->add(cvImage, QRect(0, 0, 500, 500), EdgeLayout::AllEdges);
}

void WindowCoverImage::ShowImage(const QImage &picture)
{
    cvImage->SetImage(picture);
    cvImage->update();
    Visible = true;
}

void WindowCoverImage::closeEvent(QCloseEvent *event)
{
    WindowBase::closeEvent(event);
    if (event->isAccepted())
        Visible = false;
}
