#pragma once

#include "app/windowmain.h"

#include <QString>
#include <QStringList>

// The main window without its network services: it asks for no update and posts no usage
// statistics, but keeps the usage texts it would have sent, in order.
class OfflineWindowMain : public WindowMain
{
public:
    QStringList usage;

private:
    void PostUsageInfo(const QString &data) override { usage.append(data); }
    void GetUpdateInfo() override {}
};
