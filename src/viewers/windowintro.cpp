#include "viewers/windowintro.h"

#include "foundation/appimages.h"
#include "widgets/edgelayout.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>

WindowIntro::WindowIntro(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowIntro"));
    setWindowTitle(QStringLiteral("Corvella"));
    m_layout = new EdgeLayout(this, QSize(700, 560));
    HTMLViewer1 = new QTextBrowser(this);
    HTMLViewer1->setOpenLinks(false);
    m_layout->add(HTMLViewer1, QRect(0, 0, 700, 516), EdgeLayout::AllEdges);
    btnDonate = new QPushButton(this);
    btnDonate->setIcon(QIcon(QPixmap::fromImage(AppImages::imgSpende_en())));
    btnDonate->setIconSize(QSize(86, 21));
    btnDonate->setFlat(true);
    btnDonate->setObjectName(QStringLiteral("btnDonate"));
    m_layout->add(btnDonate, QRect(20, 526, 100, 24), Qt::LeftEdge | Qt::BottomEdge);
    btnClose = new QPushButton(QStringLiteral("OK"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    m_layout->add(btnClose, QRect(580, 526, 100, 24), Qt::RightEdge | Qt::BottomEdge);
    connect(btnClose, &QPushButton::clicked, this, &WindowIntro::btnClose_Action);
    setCancelButton(btnClose);
}

void WindowIntro::ShowModalWithin(QWidget *parent, bool showDonate)
{
    btnDonate->setVisible(showDonate);
    Load(kIntroPage());
    ShowModalWithinNoResult(parent);
}

void WindowIntro::Load(const QString &page)
{
    const QString name = page.endsWith(QLatin1String(".html")) ? page : page + ".html";
    QFile file(QStringLiteral(":/help/") + name);
    HTMLViewer1->setHtml(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                        : QString());
}

void WindowIntro::btnClose_Action()
{
    close();
}
