#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

class EdgeLayout;
class ImageControl;
class QLabel;
class QPushButton;

// The About box: the application's icon, the main window's title, description and version.
class WindowAbout : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowAbout, kWindowAboutTitle, "About")

    explicit WindowAbout(QWidget *parent = nullptr);

    void Event_Open() override;

    ImageControl *Canvas1 = nullptr;
    QLabel *lbAppTitle = nullptr;
    QLabel *lbDescription = nullptr;
    QLabel *lbVersion = nullptr;
    QPushButton *PushButton1 = nullptr;

private:
    void CreateControls();
    void PushButton1_Action();

    EdgeLayout *m_layout = nullptr;
};
