// The main window's life cycle: the single instance, showing it, keys, the unsaved-changes
// question and Clear. Its opening and closing steps that involve the viewers are in
// viewers/windowmain_viewers.cpp, the close request's stop of the sound beside the player.

#include "app/windowmain.h"

#include "app/app.h"
#include "app/mainmenubar.h"
#include "app/toolbarmain.h"
#include "foundation/desktopopener.h"
#include "foundation/workerthread.h"
#include "model/taglib.h"
#include "widgets/dropherepanel.h"
#include "widgets/listbox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>

Q_LOGGING_CATEGORY(lcWindowMain, "corvella.windowmain", QtInfoMsg)

namespace {

QPointer<WindowMain> &current()
{
    static QPointer<WindowMain> window;
    return window;
}

} // namespace

WindowMain *WindowMain::instance()
{
    if (WindowMain *window = existing())
        return window;
    auto *window = new WindowMain();
    current() = window;
    window->openWindow();
    return window;
}

WindowMain *WindowMain::existing()
{
    WindowMain *window = current();
    return window && !window->m_closed ? window : nullptr;
}

WindowMain::WindowMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("WindowMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!existing())
        current() = this;
    // A page or folder the system would not open is named in the status bar, whichever window
    // asked for it.
    DesktopOpener::setFailureReporter([](const QString &message) {
        if (WindowMain *window = existing())
            window->SetStatusText(message, true);
    });
    Layout();
    CreateControls();
    bindMenuHandlers();
}

WindowMain::~WindowMain()
{
    // What the controls signal while they are destroyed must not reach a half-destroyed window.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    // The usage text may still be on its way; the thread must end before its owner.
    if (ThreadUsageInfo)
        ThreadUsageInfo->wait();
}

void WindowMain::openWindow()
{
    show();
    if (m_opened)
        return;
    m_opened = true;
    // Only a shown window has laid out its bars around the content area.
    placeAtDesignSize();
    openControls();
    SetColors();
    Event_Open();
}

bool WindowMain::isBusy() const
{
    return m_book.IsLoadingFiles || toolItem("tbCancelAction")->isEnabled();
}

bool WindowMain::isIdle() const
{
    return m_yieldingMethods == 0 && !isBusy();
}

WindowMain::YieldingMethod::YieldingMethod(WindowMain &window)
    : m_window(window)
{
    ++m_window.m_yieldingMethods;
}

WindowMain::YieldingMethod::~YieldingMethod()
{
    if (--m_window.m_yieldingMethods > 0)
        return;
    if (m_window.m_closeDeferred) {
        m_window.m_closeDeferred = false;
        // Asked again from the event loop, where no method of the window runs any more.
        QMetaObject::invokeMethod(
            &m_window, [window = &m_window] { window->close(); }, Qt::QueuedConnection);
    }
    if (!m_window.isBusy())
        Q_EMIT m_window.becameIdle();
}

bool WindowMain::Event_KeyDown(const QKeyEvent &key)
{
    Q_UNUSED(key)
    qCDebug(lcWindowMain) << "WindowMain.KeyDown";
    return false;
}

void WindowMain::closeEvent(QCloseEvent *event)
{
    // A long operation is asked to stop instead; the next request closes the window.
    if (isBusy()) {
        CancelAction = true;
        event->ignore();
        return;
    }
    // Closing deletes the window: not under a method that is still running on it.
    if (m_yieldingMethods > 0) {
        m_closeDeferred = true;
        event->ignore();
        return;
    }
    if (Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    event->accept();
    m_closed = true;
    Event_Close();
}

void WindowMain::keyPressEvent(QKeyEvent *event)
{
    if (!Event_KeyDown(*event))
        QMainWindow::keyPressEvent(event);
}

QMenu *WindowMain::createPopupMenu()
{
    return nullptr;
}

bool WindowMain::AskHasChanges()
{
    if (!m_book.HasChanges)
        return false;
    QMessageBox box(QMessageBox::Question, kText_QuitApplication(), kText_DismissUnsavedChanges(),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("AskHasChanges"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::WindowModal);
    return box.exec() != QMessageBox::Ok;
}

void WindowMain::Clear()
{
    if (AskHasChanges())
        return;
    listAudioFiles->clear();
    SetSelectedAudioFile(nullptr);
    ClearInputFields();
    EnableControls(false);
    update();
    m_book.forget();
    m_dropHerePanelOverlay->setVisible(true);
    SetStatusText(kStatusWelcome, false);
}

TagLib &WindowMain::CurrentTagLib()
{
    if (!mCurrentTagLib)
        mCurrentTagLib = std::make_unique<TagLib>();
    return *mCurrentTagLib;
}

QAction *WindowMain::toolItem(const char *name) const
{
    return ToolbarMain1->Item(QString::fromLatin1(name));
}

void WindowMain::repaintNow()
{
    repaint();
}
