/*
 * Builds a fixed-size dialog whose controls sit at coordinates on its design size and are placed
 * by EdgeLayout. Each of the three buttons records the answer in ReturnOk and Recursive, then
 * closes the dialog. Show() runs the dialog modally and turns those two fields into an
 * AskLoadFoldersResult once it has closed. Layout() must run before CreateControls(), because
 * every control is added to m_layout.
 */
#include "tracklist/windowaskloadfolders.h"

#include "foundation/appimages.h"
#include "widgets/edgelayout.h"
#include "widgets/imagecontrol.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// Every control frame below is given in coordinates of this size, and the window is fixed to it.
constexpr QSize kDesignSize(469, 232);

// The message breaks its lines with CR; a label breaks them with LF.
QString withLineFeeds(QString text)
{
    // CRLF is replaced first so that each pair becomes a single LF. For example, "a\r\nb" gives
    // "a\nb"; replacing CR first would give "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

WindowAskLoadFolders::WindowAskLoadFolders(QWidget *parent)
    : WindowBase(parent)
{
    // The layout must exist before any control is added to it.
    Layout();
    CreateControls();
}

void WindowAskLoadFolders::Layout()
{
    setObjectName(QStringLiteral("WindowAskLoadFolders"));
    setWindowTitle(kText_OpenFolder());
    // A movable modal dialog with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_layout = new EdgeLayout(this, kDesignSize);
    // A fixed size keeps the design frames valid, since the window cannot be resized.
    setFixedSize(kDesignSize);
}

QPushButton *WindowAskLoadFolders::createButton(const QString &name, const QString &caption,
                                                const QRect &frame)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    // Return answers with the default button, whichever button has the focus.
    button->setAutoDefault(false);
    m_layout->add(button, frame);
    return button;
}

QLabel *WindowAskLoadFolders::createLabel(const QString &name, const QString &text,
                                          const QRect &frame)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(name);
    // The message is shown as it is written, never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    m_layout->add(label, frame);
    return label;
}

void WindowAskLoadFolders::CreateControls()
{
    btnCancel =
        createButton(QStringLiteral("btnCancel"), btnCancel_Caption(), QRect(354, 190, 100, 20));
    setCancelButton(btnCancel);
    connect(btnCancel, &QPushButton::clicked, this, &WindowAskLoadFolders::btnCancel_Action);

    lbMessageTitle = createLabel(QStringLiteral("lbMessageTitle"), lbMessageTitle_Text(),
                                 QRect(111, 15, 304, 30));
    QFont titleFont = lbMessageTitle->font();
    titleFont.setPointSize(16);
    titleFont.setBold(false);
    lbMessageTitle->setFont(titleFont);

    ImageControl1 = new ImageControl(this);
    ImageControl1->setObjectName(QStringLiteral("ImageControl1"));
    ImageControl1->SetImage(AppImages::imgFolders());
    ImageControl1->SetDisplayStyle(0);
    ImageControl1->setFocusPolicy(Qt::NoFocus);
    m_layout->add(ImageControl1, QRect(20, 20, 70, 70));

    lbMessageText = createLabel(QStringLiteral("lbMessageText"),
                                withLineFeeds(lbMessageText_Text()), QRect(111, 55, 325, 113));
    // Without wrapping, the long middle sentence would run past the 325-pixel frame.
    lbMessageText->setWordWrap(true);

    btnSubFolder = createButton(QStringLiteral("btnSubFolder"), btnSubFolder_Caption(),
                                QRect(188, 190, 150, 20));
    connect(btnSubFolder, &QPushButton::clicked, this, &WindowAskLoadFolders::btnSubFolder_Action);

    Separator1 = new QFrame(this);
    Separator1->setObjectName(QStringLiteral("Separator1"));
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    // The separator spans the full 469-pixel width at y 171. It lies between the text, which ends
    // at 55 + 113 = 168, and the buttons at y 190.
    m_layout->add(Separator1, QRect(0, 171, 469, 4));

    btnCurrentOnly = createButton(QStringLiteral("btnCurrentOnly"), btnCurrentOnly_Caption(),
                                  QRect(28, 190, 150, 20));
    // Return answers "Current Only" even while another button has the focus.
    btnCurrentOnly->setDefault(true);
    connect(btnCurrentOnly, &QPushButton::clicked, this,
            &WindowAskLoadFolders::btnCurrentOnly_Action);

    // The tab order is Current Only, Cancel, Sub-Folders. This differs from their left-to-right
    // placement at x 28, 188 and 354.
    setTabOrder(btnCurrentOnly, btnCancel);
    setTabOrder(btnCancel, btnSubFolder);
    btnCurrentOnly->setFocus();
}

AskLoadFoldersResult WindowAskLoadFolders::Show(QWidget *parent)
{
    // The dialog ends with its run; read the answer while it is still there.
    QPointer<WindowAskLoadFolders> self(this);
    showModalWithinNoResult(parent);
    if (!self || !ReturnOk)
        return AskLoadFoldersResult::Cancel;
    // Recursive is read only after a button has answered with ReturnOk set.
    return Recursive ? AskLoadFoldersResult::SubFolders : AskLoadFoldersResult::CurrentOnly;
}

void WindowAskLoadFolders::btnCurrentOnly_Action()
{
    // Each answer sets both fields before closing, so Show() reads a complete answer.
    ReturnOk = true;
    Recursive = false;
    close();
}

void WindowAskLoadFolders::btnSubFolder_Action()
{
    ReturnOk = true;
    Recursive = true;
    close();
}

void WindowAskLoadFolders::btnCancel_Action()
{
    // Recursive is left as it was; Show() ignores it once ReturnOk is false.
    ReturnOk = false;
    close();
}
