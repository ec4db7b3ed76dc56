#include "widgets/windowmsg.h"

#include "foundation/runtimeexception.h"
#include "widgets/edgelayout.h"
#include "widgets/wrappinglabel.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

constexpr QSize kDesignSize(454, 194);

template <typename Label = QLabel>
QLabel *makeLabel(QWidget *parent, const QString &name)
{
    auto *label = new Label(QStringLiteral("Untitled"), parent);
    label->setObjectName(name);
    // Messages carry file names and error texts: show them as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

WindowMsg::WindowMsg(QWidget *parent)
    : WindowBase(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Untitled"));
    m_layout = new EdgeLayout(this, kDesignSize);
    // fitTexts() below keeps the box within the screen; the layout's own pass would not.
    m_layout->setFitTextsWhenShown(false);
    setFixedSize(kDesignSize);

    // The icon's backdrop: drawn unscaled from the top-left corner, cut at the canvas.
    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    m_layout->add(Canvas1, QRect(32, 20, 48, 48));

    // A path in the message may hold a folder name longer than a line: it breaks, not cut.
    lbMessage = makeLabel<WrappingLabel>(this, QStringLiteral("lbMessage"));
    m_layout->add(lbMessage, QRect(104, 46, 312, 96));

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    m_layout->add(btnOk, QRect(121, 154, 100, 20), Qt::LeftEdge | Qt::BottomEdge);

    btnCancel = new QPushButton(btnCancel_Caption(), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Return always answers OK, also while Cancel has the focus.
    btnCancel->setAutoDefault(false);
    m_layout->add(btnCancel, QRect(233, 154, 100, 20), Qt::LeftEdge | Qt::BottomEdge);
    setCancelButton(btnCancel);

    lbCaption = makeLabel(this, QStringLiteral("lbCaption"));
    lbCaption->setWordWrap(true);
    QFont captionFont = lbCaption->font();
    captionFont.setPointSize(16);
    captionFont.setBold(false);
    lbCaption->setFont(captionFont);
    m_layout->add(lbCaption, QRect(104, 15, 330, 29));

    connect(btnOk, &QPushButton::clicked, this, &WindowMsg::btnOk_Action);
    connect(btnCancel, &QPushButton::clicked, this, &WindowMsg::btnCancel_Action);
}

bool WindowMsg::Show(const QString &message, const QString &caption, const QString &title,
                     int buttons, const QImage &icon, QWidget *parent)
{
    // Checked before an instance exists, so that a failed call leaves none behind.
    if (!parent)
        throw NilObjectException(QStringLiteral("The parent window of a dialog is nil."));
    QPointer<WindowMsg> box = sharedInstance<WindowMsg>();
    box->fill(message, caption, title, buttons, icon);
    box->showModalWithinNoResult(parent);
    return box && box->ReturnOk;
}

void WindowMsg::fill(const QString &message, const QString &caption, const QString &title,
                     int buttons, const QImage &icon)
{
    setWindowTitle(title);
    lbCaption->setText(caption);
    lbMessage->setText(message);
    fitTexts();
    if (buttons == 1) {
        btnCancel->setVisible(true);
        btnOk->setVisible(true);
    } else {
        btnCancel->setVisible(false);
        btnOk->setVisible(true);
        const QRect ok = btnOk->geometry();
        const int left = static_cast<int>((width() - ok.width()) * 0.5);
        m_layout->place(btnOk, QRect(QPoint(left, ok.y()), ok.size()));
    }
    if (!icon.isNull())
        Canvas1->setPixmap(QPixmap::fromImage(icon));
}

// Both texts wrap within their width; the box grows downwards until they show whole (up to the
// screen's height), the buttons keeping their distance to its bottom.
void WindowMsg::fitTexts()
{
    const QRect caption = m_layout->designRect(lbCaption);
    const QRect message = m_layout->designRect(lbMessage);
    const int captionHeight =
        std::max(caption.height(), lbCaption->heightForWidth(caption.width()));
    int messageHeight = std::max(message.height(), lbMessage->heightForWidth(message.width()));
    const int captionGrowth = captionHeight - caption.height();
    const int around = kDesignSize.height() - message.height() + captionGrowth;
    int height = around + messageHeight;
    if (const QScreen *shownOn = screen())
        height = std::min(
            height, std::max(kDesignSize.height(), shownOn->availableGeometry().height() - 80));
    messageHeight = std::max(message.height(), height - around);
    setFixedSize(kDesignSize.width(), height);
    m_layout->apply();
    m_layout->place(lbCaption, QRect(caption.topLeft(), QSize(caption.width(), captionHeight)));
    m_layout->place(lbMessage, QRect(message.topLeft() + QPoint(0, captionGrowth),
                                     QSize(message.width(), messageHeight)));
}

void WindowMsg::btnOk_Action()
{
    ReturnOk = true;
    close();
}

void WindowMsg::btnCancel_Action()
{
    ReturnOk = false;
    close();
}
