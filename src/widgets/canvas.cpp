/*
 * A transparent widget whose drawing, context menu and double click are handed to its owner,
 * through std::function hooks and the DoubleClick signal.
 */
#include "widgets/canvas.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

Canvas::Canvas(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void Canvas::paintEvent(QPaintEvent *event)
{
    // Without a Paint hook nothing is drawn, and the translucent background shows through.
    if (!Paint)
        return;
    QPainter painter(this);
    Paint(painter, event->region());
}

void Canvas::contextMenuEvent(QContextMenuEvent *event)
{
    if (!ConstructContextualMenu)
        return;
    QMenu menu(this);
    // A hook that answers false, or leaves the menu empty, shows no menu.
    if (!ConstructContextualMenu(&menu, event->pos().x(), event->pos().y()) || menu.isEmpty())
        return;
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen && ContextualMenuAction)
        ContextualMenuAction(chosen);
}

void Canvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT DoubleClick(at.x(), at.y());
}
