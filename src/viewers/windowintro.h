#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

class EdgeLayout;
class ImageControl;
class QPushButton;
class QTextBrowser;

// The intro and help page viewer: one page of the application's help folder, shown modally over
// the main window, with or without the donation button. The page is display only.
class WindowIntro : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowIntro, kIntroPage, "intro.html")
    CORVELLA_TEXT(WindowIntro, kUrl_HomePage, "https://www.corvella.invalid/")
    CORVELLA_TEXT(WindowIntro, kUrl_Donate,
                  "https://donate.corvella.invalid/cgi-bin/"
                  "webscr?cmd=_s-xclick&hosted_button_id=CORVELLA-BOOKS&source=url")

    explicit WindowIntro(QWidget *parent = nullptr);

    using WindowBase::ShowModalWithin;
    // Shows the intro page over the parent and returns when the user has closed it.
    void ShowModalWithin(QWidget *parent, bool showDonate);

    // The resource of a page name: ".html" appended unless the name ends so (in any case); empty
    // for a name that is not a bare file name.
    static QString pagePath(const QString &page);

    QPushButton *PushButton1 = nullptr;
    QTextBrowser *HTMLViewer1 = nullptr;
    ImageControl *btnDonate = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Loads a page of the help folder; a page that is not there leaves the viewer empty and
    // writes a warning to the log.
    void Load(const QString &page);
    void HTMLViewer1_Open();
    void HTMLViewer1_NewWindow();
    bool btnDonate_MouseDown();
    void PushButton1_Action();
    void openColors();

    EdgeLayout *m_layout = nullptr;
};
