#pragma once

#include <QWidget>

#include <functional>

class QMenu;
class QMimeData;

// A canvas: a transparent control that its owner paints and whose mouse, menu and drop events go
// to its owner. Events with a result are hooks; the others are signals. Drops arrive once
// FileDrop::acceptFileDrop or FileDrop::acceptPictureDrop has named what the canvas takes.
class Canvas : public QWidget
{
    Q_OBJECT

public:
    explicit Canvas(QWidget *parent = nullptr);

    // Paints into the canvas; the region is what needs repainting.
    std::function<void(QPainter &g, const QRegion &areas)> Paint;
    // True when the hook filled the menu, which is then shown.
    std::function<bool(QMenu *base, int x, int y)> ConstructContextualMenu;
    std::function<bool(QAction *hitItem)> ContextualMenuAction;

Q_SIGNALS:
    void DoubleClick(int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
