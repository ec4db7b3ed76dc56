#include "widgets/windowbase.h"

#include "foundation/colors.h"
#include "foundation/runtimeexception.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace WindowPlacement {

QPoint topLeftOver(const QRect &parentGeometry, const QSize &size, int availableHeight)
{
    const int left = static_cast<int>(static_cast<double>(parentGeometry.x()) +
                                      (parentGeometry.width() - size.width()) * 0.5);
    int top = parentGeometry.y() + 30;
    if (availableHeight < top + size.height())
        top = availableHeight - size.height();
    return {left, top};
}

int availableHeightOfFirstScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? 0 : screens.at(0)->availableGeometry().height();
}

void placeOver(QWidget *window, const QWidget *parent)
{
    if (!parent)
        throw NilObjectException(QStringLiteral("The parent window of a dialog is nil."));
    const QPoint topLeft =
        topLeftOver(parent->window()->geometry(), window->size(), availableHeightOfFirstScreen());
    // geometry, not move(): a window's pos() includes its frame, the design does not.
    window->setGeometry(QRect(topLeft, window->size()));
}

} // namespace WindowPlacement

WindowBase::WindowBase(QWidget *parent)
    : QDialog(parent)
{
}

void WindowBase::Event_Open()
{
    SetColors();
    Q_EMIT Open();
}

void WindowBase::Flash() {}

void WindowBase::SetColors()
{
    if (autoFillBackground())
        return;
    setAutoFillBackground(true);
    QPalette own = palette();
    own.setColor(QPalette::Window, Colors::WindowBackground());
    setPalette(own);
    update();
    Q_EMIT ColorModeChanged();
}

bool WindowBase::ShowModalWithin(QWidget *parent)
{
    QPointer<WindowBase> self(this);
    runModalWithin(parent);
    // A dialog deleted while it ran (its parent went away) has no result.
    return self && ReturnOk;
}

void WindowBase::showModalWithinNoResult(QWidget *parent)
{
    runModalWithin(parent);
}

void WindowBase::setCancelButton(QPushButton *button)
{
    m_cancelButton = button;
}

void WindowBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        Event_Open();
    }
}

void WindowBase::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        m_closed = true;
}

void WindowBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would reject(), which only hides: the dialog's own Cancel decides instead.
        if (m_cancelButton && m_cancelButton->isVisible() && m_cancelButton->isEnabled())
            m_cancelButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WindowBase::SetPosition(QWidget *parent)
{
    WindowPlacement::placeOver(this, parent);
}

void WindowBase::runModalWithin(QWidget *parent)
{
    if (!parent)
        throw NilObjectException(QStringLiteral("The parent window of a dialog is nil."));
    // Each showing starts unanswered: a True left from an earlier showing would turn a later
    // close box into an OK.
    ReturnOk = false;
    QWidget *parentWindow = parent->window();
    if (parentWidget() != parentWindow)
        setParent(parentWindow, windowFlags());
    SetPosition(parentWindow);
    setWindowModality(Qt::WindowModal);

    // QDialog::exec() deletes a WA_DeleteOnClose dialog before it returns, which would take the
    // result with it. Keep the instance until the caller is back in the event loop.
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<WindowBase> self(this);
    exec();
    if (!self)
        return;
    setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    if (deleteOnClose && m_closed)
        deleteLater();
}
