#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

class EdgeLayout;
class QLabel;
class QPushButton;

// The application's message box: an icon, a caption line, a message and OK, or OK and Cancel.
// Every answer closes it, so each Show runs on a new instance.
class WindowMsg : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowMsg, btnCancel_Caption, "Cancel")

    explicit WindowMsg(QWidget *parent = nullptr);

    // Shows the box over `parent` and waits for the answer; true for OK. buttons 1 gives OK and
    // Cancel, any other value OK alone (centred). A null icon leaves the icon area empty.
    // Throws NilObjectException for a nil parent.
    static bool Show(const QString &message, const QString &caption, const QString &title,
                     int buttons, const QImage &icon, QWidget *parent);

    QLabel *Canvas1 = nullptr;
    QLabel *lbMessage = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lbCaption = nullptr;

private:
    void btnOk_Action();
    void btnCancel_Action();
    void fill(const QString &message, const QString &caption, const QString &title, int buttons,
              const QImage &icon);
    void fitTexts();

    EdgeLayout *m_layout = nullptr;
};
