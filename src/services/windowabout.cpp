#include "services/windowabout.h"

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "widgets/edgelayout.h"
#include "widgets/imagecontrol.h"

#include <QLabel>
#include <QPushButton>

WindowAbout::WindowAbout(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowAbout"));
    setWindowTitle(kWindowAboutTitle());
    m_layout = new EdgeLayout(this, QSize(480, 238));
    setFixedSize(480, 238);
    CreateControls();
}

void WindowAbout::CreateControls()
{
    Canvas1 = new ImageControl(this);
    Canvas1->SetImage(AppImages::imgAppIcon());
    Canvas1->SetDisplayStyle(1);
    m_layout->add(Canvas1, QRect(20, 20, 80, 80));
    lbAppTitle = new QLabel(this);
    QFont titleFont = lbAppTitle->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    lbAppTitle->setFont(titleFont);
    m_layout->add(lbAppTitle, QRect(113, 19, 360, 26));
    lbDescription = new QLabel(this);
    lbDescription->setWordWrap(true);
    m_layout->add(lbDescription, QRect(113, 52, 350, 40));
    lbVersion = new QLabel(this);
    m_layout->add(lbVersion, QRect(113, 100, 350, 20));
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setDefault(true);
    m_layout->add(PushButton1, QRect(380, 198, 80, 24));
    connect(PushButton1, &QPushButton::clicked, this, &WindowAbout::PushButton1_Action);
}

void WindowAbout::Event_Open()
{
    WindowBase::Event_Open();
    const WindowMain *main = WindowMain::existing();
    lbAppTitle->setText(main ? main->windowTitle() : QStringLiteral("Corvella"));
    lbDescription->setText(App::kAppDescription());
    lbVersion->setText(QStringLiteral("Version ") + App::Version());
}

void WindowAbout::PushButton1_Action()
{
    close();
}
