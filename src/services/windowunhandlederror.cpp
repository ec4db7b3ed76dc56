/*
 * Shows an error that reached the top of the program and, while the box stays checked, sends it as
 * an error report when the window is closed with its button. Show turns an exception_ptr into
 * ErrorDetails, and showDetails writes the message and stack into the controls and brings the
 * window forward. An application-wide event filter then keeps the window in front while the
 * windows of the start appear. btnClose_Action builds the report from what the controls show and
 * hands it to PostJson2Service. showShared goes through the shared instance of this window.
 */
#include "services/windowunhandlederror.h"

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/runtimeexception.h"
#include "services/serviceclient.h"
#include "services/servicemessage.h"
#include "widgets/edgelayout.h"
#include "widgets/heldkeyfilter.h"
#include "widgets/imagecontrol.h"
#include "widgets/linklabel.h"
#include "widgets/wrappinglabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {

// Gives a readable C++ name such as std::runtime_error, or the raw type_info name when demangling
// fails (a nonzero status or a null result). The buffer from __cxa_demangle comes from malloc and
// is released with free, which does nothing on null.
QString className(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

void setTextColor(QWidget *control, const QColor &color)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, color);
    control->setPalette(palette);
}

// Label is the class created, and the result is typed as QLabel, so a Label that does not derive
// from QLabel does not compile.
template <typename Label = QLabel>
QLabel *label(const QString &text, int pointSize, QWidget *parent)
{
    auto *item = new Label(text, parent);
    QFont font = item->font();
    font.setPointSize(pointSize);
    item->setFont(font);
    return item;
}

// The platform's line end.
const QString kLineEnd = QStringLiteral("\n");

} // namespace

// Rethrows to learn the exception's type. A RuntimeException gives its message and stack, another
// std::exception gives its what() text, and anything else gives only "unknown". The remaining
// fields stay empty in every case.
WindowUnhandledError::ErrorDetails WindowUnhandledError::detailsOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RuntimeException &e) {
        return {className(typeid(e)), e.Message(), {}, e.Stack(), {}};
    } catch (const std::exception &e) {
        return {className(typeid(e)), QString::fromUtf8(e.what()), {}, {}, {}};
    } catch (...) {
        return {QStringLiteral("unknown"), {}, {}, {}, {}};
    }
}

WindowUnhandledError::WindowUnhandledError(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowUnhandledError"));
    setWindowTitle(text_WindowTitle());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    m_layout = new EdgeLayout(this, QSize(600, 288));
    setFixedSize(600, 288);
    CreateControls();
    // It may come to the front while a key held on another window still repeats: Return would
    // close it, and send the report, before it is ever seen.
    new HeldKeyFilter(this);
}

void WindowUnhandledError::CreateControls()
{
    ImageControl1 = new ImageControl(this);
    ImageControl1->SetImage(AppImages::imgError());
    ImageControl1->SetDisplayStyle(1);
    m_layout->add(ImageControl1, QRect(26, 24, 50, 50));
    Label1 = label(Label1_Text(), 16, this);
    m_layout->add(Label1, QRect(100, 21, 463, 28));
    // A reason may name a path with a folder name longer than a line: it breaks, not cut.
    lbDetails = label<WrappingLabel>(QStringLiteral("Details"), 13, this);
    lbDetails->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_layout->add(lbDetails, QRect(107, 54, 440, 63));
    lbErrorStack = label(lbErrorStack_Text(), 11, this);
    setTextColor(lbErrorStack, QColor(0x4C4C4C));
    m_layout->add(lbErrorStack, QRect(100, 118, 463, 20));
    // The stack box keeps its light look in either appearance.
    Rectangle1 = new QFrame(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->setStyleSheet(
        QStringLiteral("QFrame#Rectangle1 { border: 1px solid #C0C0C0; background: #FFFFFF; }"));
    // The frame spans 100,139 to 563,207, and the text box below is placed one pixel inside it on
    // each side (101,140, 461 by 66), so the frame's one-pixel border shows around the box.
    m_layout->add(Rectangle1, QRect(100, 139, 463, 68), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    tbErroStack = new QPlainTextEdit(QStringLiteral("Error Stack"), this);
    tbErroStack->setReadOnly(true);
    tbErroStack->setLineWrapMode(QPlainTextEdit::NoWrap);
    tbErroStack->setFrameShape(QFrame::NoFrame);
    tbErroStack->setTabChangesFocus(true);
    // The TypeWriter hint lets Qt choose another monospace font where Courier New is not
    // installed.
    QFont mono(QStringLiteral("Courier New"), 11);
    mono.setStyleHint(QFont::TypeWriter);
    tbErroStack->setFont(mono);
    QPalette box = tbErroStack->palette();
    box.setColor(QPalette::Base, QColor(0xFFFFFF));
    box.setColor(QPalette::Text, QColor(0x4C4C4C));
    tbErroStack->setPalette(box);
    m_layout->add(tbErroStack, QRect(101, 140, 461, 66),
                  Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    cbSendErrorInfo = new QCheckBox(cbSendErrorInfo_Caption(), this);
    QFont small = cbSendErrorInfo->font();
    small.setPointSize(11);
    cbSendErrorInfo->setFont(small);
    // Checked from the start, so closing with the button sends the report unless the user unticks
    // it.
    cbSendErrorInfo->setChecked(true);
    m_layout->add(cbSendErrorInfo, QRect(100, 212, 323, 20));
    lbPrivacyInfo = new LinkLabel(lbPrivacyInfo_Text(), this);
    lbPrivacyInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbPrivacyInfo->setFont(small);
    lbPrivacyInfo->SetNavigationUrl(App::kUrl_PrivacyUrl());
    m_layout->add(lbPrivacyInfo, QRect(435, 212, 128, 20));
    btnClose = new QPushButton(btnClose_Caption(), this);
    btnClose->setDefault(true);
    m_layout->add(btnClose, QRect(250, 244, 100, 20), Qt::LeftEdge | Qt::BottomEdge);
    connect(btnClose, &QPushButton::clicked, this, &WindowUnhandledError::btnClose_Action);
}

// Returns an empty text when there are no frames. Otherwise it gives one line per frame, the
// address in decimal followed by the name, for example "4198400: main".
QString WindowUnhandledError::JoinStackFrames(const std::optional<QList<StackFrame>> &frames,
                                              const QString &separator) const
{
    if (!frames)
        return {};
    QStringList lines;
    for (const StackFrame &frame : *frames)
        lines << QString::number(frame.Address) + QStringLiteral(": ") + frame.Name;
    return lines.join(separator);
}

void WindowUnhandledError::Show(std::exception_ptr error)
{
    showDetails(detailsOf(error));
}

// The box holds the class name, then the stack lines, then the frames, each on its own line. The
// label shows the message, or else the reason, or else the fixed fault text, followed by the
// request to restart.
void WindowUnhandledError::showDetails(const ErrorDetails &details)
{
    tbErroStack->setPlainText(details.ClassName + kLineEnd + details.Stack.join(kLineEnd) +
                              kLineEnd + JoinStackFrames(details.Frames, kLineEnd));
    QPalette warning = lbDetails->palette();
    warning.setColor(QPalette::WindowText, Colors::TextWarning());
    lbDetails->setPalette(warning);
    QString shown = details.Message;
    if (shown.isEmpty())
        shown = details.Reason;
    if (shown.isEmpty())
        shown = kInternalApplicationFault();
    lbDetails->setText(shown + kLineEnd + kPleaseRestartTheApplicationAndTryAgain());
    m_layout->fitTexts();
    bringToFront();
    // The main window may come up after the error (at the start, or from a hidden one).
    qApp->installEventFilter(this);
    // An error of the start would end up behind the windows the start opens after it.
    if (App *app = App::instance(); app && app->isStarting() && !m_heldInFront) {
        m_heldInFront = true;
        connect(app, &App::startSettled, this, &WindowUnhandledError::startSettled,
                Qt::SingleShotConnection);
    }
}

void WindowUnhandledError::bringToFront()
{
    show();
    raise();
    activateWindow();
}

// Runs once the start is over. It clears the set of windows already seen and raises this window
// once more after the pending events, so it ends up above whatever the start left in front.
void WindowUnhandledError::startSettled()
{
    m_heldInFront = false;
    m_activatedInStart.clear();
    if (isVisible())
        QTimer::singleShot(0, this, &WindowUnhandledError::bringToFront);
}

bool WindowUnhandledError::eventFilter(QObject *watched, QEvent *event)
{
    // After the main window's own activation, which follows its showing.
    if (event->type() == QEvent::Show && isVisible() && qobject_cast<WindowMain *>(watched))
        QTimer::singleShot(0, this, &WindowUnhandledError::bringToFront);
    // Each window of the start (the main window, the intro) takes the front once, when the
    // window manager first activates it: the error comes back in front of it.
    if (event->type() == QEvent::WindowActivate && m_heldInFront && isVisible() &&
        watched != this && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow() &&
        !m_activatedInStart.contains(watched)) {
        // Remembered so that a later activation of the same window, such as a click by the user,
        // does not pull the error back over it.
        m_activatedInStart.insert(watched);
        QTimer::singleShot(0, this, &WindowUnhandledError::bringToFront);
    }
    return WindowBase::eventFilter(watched, event);
}

// Builds the report from the label and box texts exactly as shown, so it holds the same lines the
// user read; its own lines are joined by '\n', and the message's JSON lines by '\r'.
void WindowUnhandledError::btnClose_Action()
{
    if (cbSendErrorInfo->isChecked()) {
        try {
            const QString report =
                lbDetails->text() + kLineEnd + tbErroStack->toPlainText() + kLineEnd;
            Helpers::PostJson2Service(
                App::kUrl_PostErrorInfo(),
                Helpers::serviceMessage(report, App::Version(), QLatin1Char('\r')));
        } catch (const std::exception &e) {
            // A second error window over this one would only hide the first error.
            qCDebug(lcServices).noquote()
                << QStringLiteral("Error sending UsageInfo: ") + QString::fromUtf8(e.what());
        }
    }
    // The window closes whether or not the post could be started; PostJson2Service returns at once
    // either way.
    close();
}

// Every error goes to the same shared window, and each call to Show replaces the details it shows.
void WindowUnhandledError::showShared(std::exception_ptr error)
{
    sharedInstance<WindowUnhandledError>()->Show(error);
}
