#pragma once

#include "foundation/texts.h"
#include "foundation/version.h"

#include <QApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// The program's one application object: version data, the addresses of our web services, the
// intro flag, and the application-level events (start, activation, appearance change, documents
// opened on the application, errors that nothing else caught).
class App : public QApplication
{
    Q_OBJECT

public:
    // The version's parts come from the build (CMakeLists.txt's project()).
    static constexpr int kNonReleaseVersion = CORVELLA_NON_RELEASE_VERSION;
    static constexpr int kStageCode = CORVELLA_STAGE_CODE; // 3: final

    // Our hosts: every service and page address lies on one of them.
    static constexpr const char *kServiceHost = "ws.corvella.invalid";
    static constexpr const char *kWebSiteHost = "www.corvella.invalid";

    CORVELLA_TEXT(App, kAppDescription, "Smart ID3 tagging of your MP3 audiobooks.")
    CORVELLA_TEXT(App, kAppLanguage, "en")
    static QString kUrl_CheckUpdate(const QString &language = {});
    static QString kUrl_PostErrorInfo(const QString &language = {});
    static QString kUrl_PostUsage(const QString &language = {});
    static QString kUrl_PrivacyUrl(const QString &language = {});
    static QString kUrl_UpdatePage(const QString &language = {});

    App(int &argc, char **argv);

    // The running application object typed as App; nullptr when the running one is not an App.
    static App *instance();

    // True until a document or a new-document request arrives; read once by the main window.
    bool ShowIntro = true;

    static QString Version();
    // The copyright notice that goes with the version.
    static QString Copyright();
    static QString ShortVersion();
    static std::optional<QDateTime> BetaEndOfLifeDate();
    static bool IsBetaVersion();

    // The start after the application object: the settings are read (Event_Open), then the main
    // window opens, then each document given at launch is opened on it.
    void startUp(const QStringList &documents);
    // True from the settings' reading until the main window is up and its intro, where it
    // showed, answered.
    bool isStarting() const { return m_starting; }

    // Handles the pending events and returns (the loops over files call it once per file).
    static void DoEvents(int milliseconds = -1);

    void Event_Activate();
    void Event_AppearanceChanged();
    bool Event_HandleAppleEvent(const QString &eventClass, const QString &eventID);
    void Event_NewDocument();
    void Event_Open();
    // An empty path stands for "no item".
    void Event_OpenDocument(const QString &item);
    bool Event_UnhandledException(std::exception_ptr error);

    // Shows an error that nothing else caught. The shell includes no area's window, so the
    // program's start sets the error window here; without one the error is only logged.
    using UnhandledErrorViewer = void (*)(std::exception_ptr error);
    static void setUnhandledErrorViewer(UnhandledErrorViewer viewer);

    // The last-chance path: hands an error to Event_UnhandledException; an error inside that
    // handler is logged and dropped, so that it never ends the program.
    void handleUnhandled(std::exception_ptr error) noexcept;

    bool notify(QObject *receiver, QEvent *event) override;

signals:
    // The start is over (isStarting() has turned false): what it showed can come to the front.
    void startSettled();

protected:
    bool event(QEvent *event) override;

private:
    // Opens the waiting documents in the order they came, as long as the main window is idle;
    // otherwise it runs again once the window has become idle.
    void openPendingDocuments();

    QStringList m_pendingDocuments;
    bool m_openingDocuments = false;
    bool m_starting = false;
};
