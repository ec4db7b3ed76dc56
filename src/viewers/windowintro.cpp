#include "viewers/windowintro.h"

#include "app/app.h"
#include "foundation/appimages.h"
#include "foundation/desktopopener.h"
#include "foundation/logging.h"
#include "widgets/edgelayout.h"
#include "widgets/imagecontrol.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

namespace {

const QString kHelpFolder = QStringLiteral(":/help/");
const QString kCategory = QStringLiteral("WindowIntro.Load");

} // namespace

WindowIntro::WindowIntro(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowIntro"));
    setWindowTitle(QString());
    // A sheet without title-bar buttons: OK is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    m_layout = new EdgeLayout(this, QSize(600, 434));
    setFixedSize(600, 434);

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setDefault(true);
    m_layout->add(PushButton1, QRect(250, 392, 100, 20));
    connect(PushButton1, &QPushButton::clicked, this, &WindowIntro::PushButton1_Action);

    HTMLViewer1 = new QTextBrowser(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->setOpenLinks(false);
    HTMLViewer1->setOpenExternalLinks(false);
    m_layout->add(HTMLViewer1, QRect(-20, -4, 640, 384));
    connect(HTMLViewer1, &QTextBrowser::anchorClicked, this, &WindowIntro::HTMLViewer1_NewWindow);

    btnDonate = new ImageControl(this);
    btnDonate->setObjectName(QStringLiteral("btnDonate"));
    btnDonate->SetImage(AppImages::imgSpende());
    btnDonate->SetDisplayStyle(0);
    btnDonate->setFocusPolicy(Qt::NoFocus);
    btnDonate->setCursor(Qt::PointingHandCursor);
    btnDonate->hide();
    btnDonate->installEventFilter(this);
    m_layout->add(btnDonate, QRect(46, 392, 86, 21));

    setTabOrder(PushButton1, HTMLViewer1);
    HTMLViewer1_Open();
    connect(this, &WindowBase::Open, this, &WindowIntro::openColors);
}

void WindowIntro::ShowModalWithin(QWidget *parent, bool showDonate)
{
    btnDonate->setVisible(showDonate);
    Load(kIntroPage());
    showModalWithinNoResult(parent);
}

QString WindowIntro::pagePath(const QString &page)
{
    const QString name = page.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
                             ? page
                             : page + QStringLiteral(".html");
    // Only a page of the help folder itself: no folder part, nothing above it.
    if (page.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        QFileInfo(name).fileName() != name || name.startsWith(QLatin1String("..")))
        return QString();
    return kHelpFolder + name;
}

void WindowIntro::Load(const QString &page)
{
    const QString path = pagePath(page);
    if (path.isEmpty() || !QFile::exists(path)) {
        HTMLViewer1->clear();
        Logging::Warn(QStringLiteral("Help page not found: ") + page, kCategory);
        return;
    }
    // Through the resource URL, so that the page's pictures resolve beside it.
    HTMLViewer1->setSource(QUrl(QStringLiteral("qrc") + path), QTextDocument::HtmlResource);
}

void WindowIntro::HTMLViewer1_Open()
{
    // The white page shows through; the page takes no input and its links are inert.
    HTMLViewer1->setFrameShape(QFrame::NoFrame);
    HTMLViewer1->viewport()->setAutoFillBackground(false);
    QPalette page = HTMLViewer1->palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        page.setColor(group, QPalette::Base, Qt::transparent);
        // The window is white in both appearances, so is the page's text dark in both; being
        // disabled must not grey it out.
        page.setColor(group, QPalette::Text, Qt::black);
    }
    HTMLViewer1->setPalette(page);
    HTMLViewer1->setEnabled(false);
}

void WindowIntro::HTMLViewer1_NewWindow()
{
    // Whatever the page wanted to open, only our home page opens, outside the program.
    DesktopOpener::open(QUrl(kUrl_HomePage()));
}

bool WindowIntro::btnDonate_MouseDown()
{
    DesktopOpener::open(QUrl(kUrl_Donate()));
    return false;
}

bool WindowIntro::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == btnDonate && event->type() == QEvent::MouseButtonPress)
        return btnDonate_MouseDown();
    return WindowBase::eventFilter(watched, event);
}

void WindowIntro::PushButton1_Action()
{
    close();
}

void WindowIntro::openColors()
{
    setAutoFillBackground(true);
    QPalette own = palette();
    own.setColor(QPalette::Window, Qt::white);
    setPalette(own);
    if (App::kAppLanguage().compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        btnDonate->SetImage(AppImages::imgSpende_en());
    btnDonate->update();
}
