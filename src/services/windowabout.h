#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

class EdgeLayout;
class ImageControl;
class QLabel;
class QPushButton;

// The About box: the application's icon, the main window's title, description, copyright notice,
// version and credits; a fixed-size dialog closed with OK.
class WindowAbout : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowAbout, kWindowAboutTitle, "About")
    // Two lines joined by CR LF: the icons, then the tag library.
    static QString kCredits();

    explicit WindowAbout(QWidget *parent = nullptr);

    void Event_Open() override;

    ImageControl *Canvas1 = nullptr;
    QLabel *lbAppTitle = nullptr;
    QLabel *lbCopyRight = nullptr;
    QLabel *lbVersion = nullptr;
    QLabel *lbDescription = nullptr;
    QLabel *lbAdditionalCopyRights = nullptr;
    QPushButton *PushButton1 = nullptr;

private:
    void CreateControls();
    void PushButton1_Action();

    EdgeLayout *m_layout = nullptr;
};
