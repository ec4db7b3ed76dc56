#include "preferences/windowsettings.h"

#include "foundation/config.h"
#include "foundation/stringresources.h"
#include "widgets/edgelayout.h"

#include <QPushButton>

WindowSettings::WindowSettings(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowSettings"));
    setWindowTitle(kSettingsTitle());
    m_layout = new EdgeLayout(this, QSize(600, 420));
    btnCancel = new QPushButton(StringResources::kButtonText_Cancel(), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_layout->add(btnCancel, QRect(400, 380, 90, 24), Qt::RightEdge | Qt::BottomEdge);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    m_layout->add(btnOk, QRect(500, 380, 90, 24), Qt::RightEdge | Qt::BottomEdge);
    connect(btnOk, &QPushButton::clicked, this, &WindowSettings::btnOk_Action);
    connect(btnCancel, &QPushButton::clicked, this, &WindowSettings::btnCancel_Action);
    setCancelButton(btnCancel);
}

void WindowSettings::btnOk_Action()
{
    Config::Save();
    ReturnOk = true;
    close();
}

void WindowSettings::btnCancel_Action()
{
    ReturnOk = false;
    close();
}
