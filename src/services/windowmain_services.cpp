// The main window's members for the update query and the usage statistics.

#include "app/app.h"
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/config.h"
#include "foundation/desktopopener.h"
#include "foundation/workerthread.h"
#include "services/serviceclient.h"
#include "services/servicemessage.h"
#include "services/updatechecker.h"

#include <QUrl>

void WindowMain::PostUsageInfo(const QString &data)
{
    try {
        // No queue: a text that comes while the previous one is still being sent is dropped.
        if (!Config::SendUsageInfo() || ThreadUsageInfo->isRunning())
            return;
        UsageInfoPostData = data;
        // Read here: the localized lookup belongs to the main thread.
        m_usageUrl = App::kUrl_PostUsage();
        ThreadUsageInfo->start(QThread::NormalPriority);
    } catch (const std::exception &e) {
        qCDebug(lcServices) << "WindowMain.PostUsageInfo():" << e.what();
    }
}

// Runs on the worker thread: it only builds the message, which is posted on the main thread. An
// error must end here: one that left the thread would end the program with the user's edits.
void WindowMain::ThreadUsageInfo_Run(WorkerThread *sender)
{
    Q_UNUSED(sender)
    try {
        Helpers::PostUsageInfo(UsageInfoPostData, m_usageUrl, App::Version());
        UsageInfoPostData.clear();
    } catch (const std::exception &e) {
        qCDebug(lcServices).noquote()
            << QStringLiteral("Error sending UsageInfo: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qCDebug(lcServices).noquote() << QStringLiteral("Error sending UsageInfo: unknown error");
    }
}

void WindowMain::GetUpdateInfo()
{
    try {
        const QString json = Helpers::fillTemplate(
            Helpers::updateQueryTemplate(),
            {{QStringLiteral("{appid}"), QString::fromLatin1(Helpers::kAppId)},
             {QStringLiteral("{instid}"), Config::InstallationGuid()},
             {QStringLiteral("{appversion}"), App::ShortVersion()},
             {QStringLiteral("{os}"), Helpers::GetPlatform()}});
        // The checker ends itself once it has reported; the window only outlives it.
        auto *checker = new UpdateChecker(App::kUrl_CheckUpdate(), this);
        connect(checker, &UpdateChecker::UpdateStatusReceived, this,
                &WindowMain::UpdateStatusReceived);
        try {
            checker->Check(json);
        } catch (...) {
            delete checker;
            throw;
        }
    } catch (const std::exception &e) {
        qCDebug(lcServices).noquote()
            << QStringLiteral("ERROR reading UpdateInfo: ") + QString::fromUtf8(e.what());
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
    DesktopOpener::open(QUrl(App::kUrl_UpdatePage()));
}
