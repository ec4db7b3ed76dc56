#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

#include <QSet>
#include <QStringList>

#include <exception>
#include <optional>

class EdgeLayout;
class ImageControl;
class LinkLabel;
class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The window that reports an error nothing else caught: its class, message and stack. It is
// shown beside the main window without waiting; the program goes on running. Closed with its
// Close button while its box is ticked, it sends what it shows to our error-report service;
// its close box sends nothing.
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

    // One call level of an error's stack.
    struct StackFrame
    {
        quintptr Address = 0;
        QString Name;
    };

    // What the window shows of one error.
    struct ErrorDetails
    {
        QString ClassName;
        QString Message;
        QString Reason;
        QStringList Stack;
        std::optional<QList<StackFrame>> Frames;
    };
    static ErrorDetails detailsOf(std::exception_ptr error);

    // One line per frame, "address: name", joined by the separator; none gives the empty text.
    virtual QString JoinStackFrames(const std::optional<QList<StackFrame>> &frames,
                                    const QString &separator) const;

    explicit WindowUnhandledError(QWidget *parent = nullptr);

    // Fills the window from the error and shows it; returns at once.
    virtual void Show(std::exception_ptr error);
    // Fills the window from the details of an error and shows it; returns at once.
    void showDetails(const ErrorDetails &details);

    // Shows the error in the one shared window; the application's hook for errors nothing else
    // caught (App::setUnhandledErrorViewer).
    static void showShared(std::exception_ptr error);

    ImageControl *ImageControl1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lbDetails = nullptr;
    QLabel *lbErrorStack = nullptr;
    QFrame *Rectangle1 = nullptr;
    QPlainTextEdit *tbErroStack = nullptr;
    QCheckBox *cbSendErrorInfo = nullptr;
    LinkLabel *lbPrivacyInfo = nullptr;
    QPushButton *btnClose = nullptr;

    // Sends the report when the box is ticked, then closes (the Close button and Return).
    void btnClose_Action();

protected:
    // Brings the window back in front of a main window that is shown after it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void bringToFront();
    void startSettled();

    EdgeLayout *m_layout = nullptr;
    // Shown while the program starts: until the start has settled, it comes back in front of
    // each window that the start activates.
    bool m_heldInFront = false;
    QSet<QObject *> m_activatedInStart;
};
