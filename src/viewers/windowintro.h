#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

class EdgeLayout;
class QPushButton;
class QTextBrowser;

// The intro and help page viewer: one page of the application's help folder, shown modally over
// the main window, with or without the donation button.
class WindowIntro : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowIntro, kIntroPage, "intro.html")

    explicit WindowIntro(QWidget *parent = nullptr);

    using WindowBase::ShowModalWithin;
    // Shows the intro page over the parent and returns when the user has closed it.
    void ShowModalWithin(QWidget *parent, bool showDonate);

    // Loads a page of the help folder; a page that does not exist leaves the viewer empty.
    void Load(const QString &page);

    QTextBrowser *HTMLViewer1 = nullptr;
    QPushButton *btnDonate = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void btnClose_Action();

    EdgeLayout *m_layout = nullptr;
};
