// The main window's members for the update query and the usage statistics.

#include "app/app.h"
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "app/workerthread.h"
#include "foundation/config.h"
#include "widgets/browser.h"

#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcServices, "corvella.services", QtInfoMsg)

void WindowMain::PostUsageInfo(const QString &data)
{
    try {
        // No queue: a text that comes while the previous one is still being sent is dropped.
        if (!Config::SendUsageInfo() || ThreadUsageInfo->isRunning())
            return;
        UsageInfoPostData = data;
        ThreadUsageInfo->start(QThread::NormalPriority);
    } catch (const std::exception &e) {
        qCDebug(lcServices) << "WindowMain.PostUsageInfo():" << e.what();
    }
}

void WindowMain::ThreadUsageInfo_Run(WorkerThread *sender)
{
    Q_UNUSED(sender)
    // The usage text is not sent yet; it is only handed over and dropped.
    qCDebug(lcServices).noquote() << "WindowMain.ThreadUsageInfo_Run():" << UsageInfoPostData;
    UsageInfoPostData.clear();
}

void WindowMain::GetUpdateInfo()
{
    try {
        if (m_updateChecker)
            m_updateChecker->deleteLater();
        m_updateChecker = new UpdateChecker(App::kUrl_CheckUpdate(), this);
        connect(m_updateChecker, &UpdateChecker::UpdateStatusReceived, this,
                &WindowMain::UpdateStatusReceived);
        m_updateChecker->Check(QString());
    } catch (const std::exception &e) {
        qCDebug(lcServices) << "WindowMain.GetUpdateInfo():" << e.what();
    }
}

void WindowMain::UpdateStatusReceived(UpdateChecker *sender, UpdateChecker::UpdateStatus status)
{
    Q_UNUSED(sender)
    SetUpdateButtonStatus(status == UpdateChecker::UpdateStatus::UpdateAvailable);
}

void WindowMain::SetUpdateButtonStatus(bool updateAvailable)
{
    QAction *update = ToolbarMain1->Item(QStringLiteral("tbUpdate"));
    if (updateAvailable) {
        update->setText(QStringLiteral("Update"));
        ToolbarMain1->SetStyle(update, ToolItemStyle::PushButton);
    } else {
        ToolbarMain1->SetStyle(update, ToolItemStyle::Space);
    }
}

void WindowMain::AskOpenDownloadPage()
{
    Browser::open(QUrl(App::kUrl_UpdatePage()));
}
