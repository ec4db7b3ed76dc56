#pragma once

#include <QDialog>
#include <QPointer>

class QPushButton;

// Placement of a window over the window it belongs to, shared by the dialogs (through
// WindowBase) and the main window. Coordinates are frame-less window geometry.
namespace WindowPlacement {

// Centred horizontally over the parent (the half difference is added in floating point and the
// sum truncated toward zero), its top 30 below the parent's top, pulled up so that it does not
// reach below `availableHeight` (a window taller than that gets a negative top). The left is not
// kept within any screen.
QPoint topLeftOver(const QRect &parentGeometry, const QSize &size, int availableHeight);

// The available height of the first screen (0 when there is none).
int availableHeightOfFirstScreen();

// Moves `window` over the window of `parent`. A nil parent throws NilObjectException.
void placeOver(QWidget *window, const QWidget *parent);

} // namespace WindowPlacement

// The base of the application's dialogs: the result `ReturnOk`, the background colour from the
// palette once per instance, placement over the asking window and a window-modal run within it.
//
// Opening: when the dialog is shown for the first time, Event_Open calls SetColors (virtual) and
// then emits Open, so an Open handler always finds the colours set.
//
// Modal runs: ShowModalWithin and showModalWithinNoResult both reset ReturnOk to false, place the
// dialog over the parent's window, make it a child of that window and run it window-modally;
// they return once the dialog has been hidden or closed. ShowModalWithin (virtual, so a dialog
// can prepare itself first) then returns ReturnOk; showModalWithinNoResult is for callers that
// read the result, or other properties of the dialog, themselves. A nil parent throws
// NilObjectException before anything changes.
//
// Ending: a dialog's buttons hide it (the instance and its fields stay) or close it (the
// instance ends). Hiding runs no code of the base; a dialog made through sharedInstance() is
// deleted once it has been closed and the modal run that it ended has returned, so its fields
// can still be read right after the run. A dialog made with `new` for one showing sets
// Qt::WA_DeleteOnClose itself when its close is to end it.
//
// Keys: Return goes to the default button, if any (QPushButton::setDefault). Escape clicks the
// button given to setCancelButton when that is visible and enabled, and does nothing otherwise:
// a dialog never ends without one of its handlers or its close box.
class WindowBase : public QDialog
{
    Q_OBJECT

public:
    explicit WindowBase(QWidget *parent = nullptr);

    // The dialog's result, true for confirmed; written by the dialog's own button handlers.
    bool ReturnOk = false;

    // Runs at the first showing; derived windows handle Open instead of replacing it.
    virtual void Event_Open();
    // An empty hook, callable on every window of the family.
    virtual void Flash();
    // Gives the window the palette's window background, once per instance, then emits
    // ColorModeChanged. Does nothing when the window has a background colour of its own
    // (autoFillBackground on, as after the first call).
    virtual void SetColors();
    virtual bool ShowModalWithin(QWidget *parent);
    void showModalWithinNoResult(QWidget *parent);

    // True once the window has been closed (hiding does not count).
    bool isClosed() const { return m_closed; }

    // The button that the Escape key clicks.
    void setCancelButton(QPushButton *button);

Q_SIGNALS:
    void ColorModeChanged();
    void Open();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SetPosition(QWidget *parent);
    void runModalWithin(QWidget *parent);

    bool m_opened = false;
    bool m_closed = false;
    QPointer<QPushButton> m_cancelButton;
};

// The one instance of a dialog class: the instance that exists and has not been closed, or else
// a new one. Closing a dialog ends its instance (it is deleted: WA_DeleteOnClose), so the next
// call makes a new one with every field at its initial value. The instance has no parent until
// it is run within one.
//
//     auto *editor = sharedInstance<WindowEditText>();
template <typename Dialog>
Dialog *sharedInstance();

// The shared instance when it exists and has not been closed; nullptr otherwise (makes none).
template <typename Dialog>
Dialog *existingInstance();

// Closes the shared instance when there is one.
template <typename Dialog>
void closeSharedInstance();

namespace WindowBaseDetail {
template <typename Dialog>
QPointer<Dialog> &current()
{
    static QPointer<Dialog> instance;
    return instance;
}
} // namespace WindowBaseDetail

template <typename Dialog>
Dialog *existingInstance()
{
    const QPointer<Dialog> &instance = WindowBaseDetail::current<Dialog>();
    return instance && !instance->isClosed() ? instance.data() : nullptr;
}

template <typename Dialog>
Dialog *sharedInstance()
{
    if (Dialog *dialog = existingInstance<Dialog>())
        return dialog;
    auto *dialog = new Dialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    WindowBaseDetail::current<Dialog>() = dialog;
    return dialog;
}

template <typename Dialog>
void closeSharedInstance()
{
    if (Dialog *dialog = existingInstance<Dialog>())
        dialog->close();
}
