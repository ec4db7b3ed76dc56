#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

#include <QStringList>

#include <exception>

class EdgeLayout;
class ImageControl;
class LinkLabel;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The window that reports an error nothing else caught: its class, message and stack. It is
// shown beside the main window without waiting; the program goes on running.
class WindowUnhandledError : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowUnhandledError, text_WindowTitle, "Something went wrong")
    CORVELLA_TEXT(WindowUnhandledError, Label1_Text, "Sorry, but an unhandled error occured")
    CORVELLA_TEXT(WindowUnhandledError, lbErrorStack_Text, "Internal Error-Information")
    CORVELLA_TEXT(WindowUnhandledError, cbSendErrorInfo_Caption,
                  "Send error information to developer.")
    CORVELLA_TEXT(WindowUnhandledError, lbPrivacyInfo_Text, "Privacy Information")
    CORVELLA_TEXT(WindowUnhandledError, btnClose_Caption, "Close")
    CORVELLA_TEXT(WindowUnhandledError, kInternalApplicationFault, "Internal application fault.")
    CORVELLA_TEXT(WindowUnhandledError, kPleaseRestartTheApplicationAndTryAgain,
                  "Please restart the application and try again.")

    // What the window shows of one error.
    struct ErrorDetails
    {
        QString ClassName;
        QString Message;
        QStringList Stack;
    };
    static ErrorDetails DetailsOf(std::exception_ptr error);

    explicit WindowUnhandledError(QWidget *parent = nullptr);

    // Fills the window from the error and shows it; returns at once.
    virtual void Show(std::exception_ptr error);

    ImageControl *ImageControl1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lbDetails = nullptr;
    QLabel *lbErrorStack = nullptr;
    QPlainTextEdit *tbErroStack = nullptr;
    QCheckBox *cbSendErrorInfo = nullptr;
    LinkLabel *lbPrivacyInfo = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void CreateControls();
    void btnClose_Action();

    EdgeLayout *m_layout = nullptr;
};
