/*
 * Builds the About dialog. The constructor fixes the dialog's size and places each control at a
 * fixed rectangle in an EdgeLayout. Event_Open fills the texts each time the dialog opens and then
 * lets the layout fit them. The title shown is the main window's title when that window exists,
 * and a fixed name otherwise.
 */
#include "services/windowabout.h"

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "widgets/edgelayout.h"
#include "widgets/imagecontrol.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Plain text only, so a text with angle brackets is shown as written. When opaque is set, the
// label paints its own background from its palette.
QLabel *label(QWidget *parent, const char *name, int pointSize, bool opaque)
{
    auto *item = new QLabel(parent);
    item->setObjectName(QString::fromLatin1(name));
    QFont font = item->font();
    font.setPointSize(pointSize);
    item->setFont(font);
    item->setTextFormat(Qt::PlainText);
    item->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    item->setAutoFillBackground(opaque);
    return item;
}

} // namespace

// Two lines separated by CR LF, shown in the word-wrapping credits label.
QString WindowAbout::kCredits()
{
    return QStringLiteral("Toolbar and dialog icons: drawn for Corvella, "
                          "https://www.corvella.invalid/icons\r\n"
                          "Thanks to the TagLib project (https://taglib.org) for the tag library.");
}

WindowAbout::WindowAbout(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowAbout"));
    setWindowTitle(kWindowAboutTitle());
    // No close, minimise or maximise button: OK is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Both sizes are 480 by 238: the dialog cannot be resized, and every control rectangle below
    // lies inside it.
    m_layout = new EdgeLayout(this, QSize(480, 238));
    setFixedSize(480, 238);
    CreateControls();
}

void WindowAbout::CreateControls()
{
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setDefault(true);
    m_layout->add(PushButton1, QRect(200, 198, 80, 20));
    connect(PushButton1, &QPushButton::clicked, this, &WindowAbout::PushButton1_Action);
    Canvas1 = new ImageControl(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->SetImage(AppImages::imgAppIcon());
    Canvas1->SetDisplayStyle(1);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    m_layout->add(Canvas1, QRect(26, 26, 64, 64));
    lbAppTitle = label(this, "lbAppTitle", 16, false);
    m_layout->add(lbAppTitle, QRect(113, 19, 360, 26));
    lbCopyRight = label(this, "lbCopyRight", 12, false);
    m_layout->add(lbCopyRight, QRect(113, 77, 347, 20));
    lbVersion = label(this, "lbVersion", 11, false);
    m_layout->add(lbVersion, QRect(113, 101, 145, 20));
    lbDescription = label(this, "lbDescription", 13, true);
    m_layout->add(lbDescription, QRect(113, 49, 360, 20));
    lbAdditionalCopyRights = label(this, "lbAdditionalCopyRights", 10, true);
    lbAdditionalCopyRights->setWordWrap(true);
    m_layout->add(lbAdditionalCopyRights, QRect(113, 130, 337, 46));
}

// Calls the base first and then fills every text on each opening, so a changed main window title
// appears the next time. fitTexts comes last, after all the texts are set.
void WindowAbout::Event_Open()
{
    WindowBase::Event_Open();
    const WindowMain *main = WindowMain::existing();
    lbAppTitle->setText(main ? main->windowTitle() : QStringLiteral("Corvella"));
    lbDescription->setText(App::kAppDescription());
    lbCopyRight->setText(App::Copyright());
    lbVersion->setText(QStringLiteral("Version ") + App::Version());
    lbAdditionalCopyRights->setText(kCredits());
    m_layout->fitTexts();
}

void WindowAbout::PushButton1_Action()
{
    close();
}
