/*
 * Provides the application object: it names the application and its version, maps activation,
 * palette changes and file-open events to its Event_ handlers, and catches any exception that
 * escapes event delivery in notify. Such an error goes to the viewer set by
 * setUnhandledErrorViewer, or else to the log. startUp reads the settings, creates the main window
 * and only then queues the documents given at launch. A document arriving later waits in
 * m_pendingDocuments until openPendingDocuments opens it; that happens one at a time, and only
 * while the window is idle. The URL functions return texts looked up by key and language, with an
 * HTTPS address as fallback.
 */
#include "app/app.h"

#include "app/mainmenubar.h"
#include "app/windowmain.h"
#include "foundation/config.h"
#include "foundation/stringutils.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

// The debug trace of the application's events; QT_LOGGING_RULES="corvella.app.debug=true".
Q_LOGGING_CATEGORY(lcApp, "corvella.app", QtInfoMsg)

namespace {

QString address(const char *key, const char *scheme, const char *host, const char *path,
                const QString &language)
{
    const QByteArray fallback = QByteArray(scheme) + "://" + host + path;
    return Texts::lookup(key, fallback.constData(), language);
}

// While this is null, unhandled errors are only logged.
App::UnhandledErrorViewer unhandledErrorViewer = nullptr;

} // namespace

QString App::kUrl_CheckUpdate(const QString &language)
{
    return address("App.kUrl_CheckUpdate", "https", kServiceHost, "/ws/updatequery.php", language);
}

QString App::kUrl_PostErrorInfo(const QString &language)
{
    return address("App.kUrl_PostErrorInfo", "https", kServiceHost, "/ws/errorreceiver.php",
                   language);
}

QString App::kUrl_PostUsage(const QString &language)
{
    return address("App.kUrl_PostUsage", "https", kServiceHost, "/ws/usagereceiver.php", language);
}

// The pages are HTTPS as well: a plain-HTTP page can be rewritten on its way.
QString App::kUrl_PrivacyUrl(const QString &language)
{
    return address("App.kUrl_PrivacyUrl", "https", kWebSiteHost, "/privacy", language);
}

QString App::kUrl_UpdatePage(const QString &language)
{
    return address("App.kUrl_UpdatePage", "https", kWebSiteHost, "/download", language);
}

App::App(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Corvella"));
    setApplicationVersion(Version());
    MainMenuBar::instance();
}

App *App::instance()
{
    // Null before an application exists or when it is not an App, as qobject_cast gives.
    return qobject_cast<App *>(QCoreApplication::instance());
}

QString App::Version()
{
    QString text =
        StringUtils::Format2(QStringLiteral("{0}.{1}.{2}.{3}"), CORVELLA_VERSION_MAJOR,
                             CORVELLA_VERSION_MINOR, CORVELLA_VERSION_PATCH, kNonReleaseVersion);
    if (IsBetaVersion())
        text += QStringLiteral(".BETA");
    return text;
}

QString App::Copyright()
{
    return QStringLiteral("Copyright ") + QChar(0x00A9) + QStringLiteral(" 2026 Corvella");
}

QString App::ShortVersion()
{
    return StringUtils::Format2(QStringLiteral("{0}.{1}.{2}"), CORVELLA_VERSION_MAJOR,
                                CORVELLA_VERSION_MINOR, CORVELLA_VERSION_PATCH);
}

std::optional<QDateTime> App::BetaEndOfLifeDate()
{
    // With no end date, IsBetaVersion is false and Version never appends ".BETA".
    return std::nullopt;
}

bool App::IsBetaVersion()
{
    return BetaEndOfLifeDate().has_value();
}

void App::DoEvents(int milliseconds)
{
    // A negative time processes the pending events once. Otherwise passes repeat until the time
    // has elapsed, and a time of 0 still makes one pass.
    if (milliseconds < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
    } while (elapsed.elapsed() < milliseconds);
}

void App::startUp(const QStringList &documents)
{
    m_starting = true;
    // An error of the opening (the application's folder cannot be had) is shown, and the start
    // goes on with the default settings.
    try {
        Event_Open();
    } catch (...) {
        // handleUnhandled is noexcept, so the start goes on after the error is shown.
        handleUnhandled(std::current_exception());
    }
    // Documents given at launch arrive before the main window opens, as on the desktop.
    if (!documents.isEmpty())
        Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("odoc"));
    // Clears the starting state and signals the end of the start, on both the normal and the
    // throwing path.
    const auto settle = [this] {
        m_starting = false;
        emit startSettled();
    };
    try {
        // Returns once the intro, where it shows, is answered.
        WindowMain::instance();
    } catch (...) {
        settle();
        throw;
    }
    settle();
    // Each document opens from a queued call, so only after startUp has returned to the event
    // loop.
    for (const QString &document : documents)
        QTimer::singleShot(0, this, [this, document] { Event_OpenDocument(document); });
}

void App::Event_Activate()
{
    qCDebug(lcApp) << "App.Activate()";
}

void App::Event_AppearanceChanged()
{
    qCDebug(lcApp) << "App.AppearanceChanged()";
    WindowMain::instance()->SetColors();
}

bool App::Event_HandleAppleEvent(const QString &eventClass, const QString &eventID)
{
    qCDebug(lcApp).noquote() << "App.HandleAppleEvent(): eventClass=" + eventClass +
                                    ", eventID=" + eventID;
    // A document launch ("odoc") suppresses the intro. The handler returns false for every event.
    if (eventID == QLatin1String("odoc"))
        ShowIntro = false;
    return false;
}

void App::Event_NewDocument()
{
    qCDebug(lcApp) << "App.DocumentCreated()";
    ShowIntro = false;
    WindowMain::instance()->show();
}

void App::Event_Open()
{
    qCDebug(lcApp) << "App.Opening()";
    setQuitOnLastWindowClosed(true);
    Config::Read();
}

void App::Event_OpenDocument(const QString &item)
{
    if (item.isEmpty()) {
        qCDebug(lcApp) << "App.DocumentOpened(): item=nil";
        WindowMain::instance()->show();
        return;
    }
    // The desktop passes documents as file:// URLs (the launcher's %U); the window takes paths.
    QString path = item;
    if (item.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(item);
        if (url.isLocalFile())
            path = url.toLocalFile();
    }
    qCDebug(lcApp).noquote() << "App.DocumentOpened(): item=" + QFileInfo(path).fileName();
    ShowIntro = false;
    m_pendingDocuments.append(path);
    openPendingDocuments();
}

void App::openPendingDocuments()
{
    // A document that arrives while another one loads waits for the loop below.
    if (m_openingDocuments)
        return;
    // The guard clears the flag on every exit: the early return, the emptied queue, or an
    // exception from OpenFolder.
    m_openingDocuments = true;
    const auto done = qScopeGuard([this] { m_openingDocuments = false; });
    while (!m_pendingDocuments.isEmpty()) {
        // Unique keeps repeated passes from stacking connections, and queued reruns this method
        // after the emitter of becameIdle has returned.
        WindowMain *window = WindowMain::instance();
        // What is left (also after a load that failed) opens once the window is idle again.
        connect(window, &WindowMain::becameIdle, this, &App::openPendingDocuments,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        // A load inside a running one would corrupt the book's state.
        if (!window->isIdle())
            return;
        // The path is taken off the queue before loading, so a document whose load throws is not
        // retried.
        window->OpenFolder(m_pendingDocuments.takeFirst(), false);
        window->show();
    }
}

void App::setUnhandledErrorViewer(UnhandledErrorViewer viewer)
{
    unhandledErrorViewer = viewer;
}

bool App::Event_UnhandledException(std::exception_ptr error)
{
    if (!error)
        return false;
    if (unhandledErrorViewer) {
        unhandledErrorViewer(error);
    } else {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            qCCritical(lcApp) << "Unhandled error:" << e.what();
        } catch (...) {
            qCCritical(lcApp) << "Unhandled error of an unknown kind.";
        }
    }
    // Only a window that exists is re-enabled: making one here could fail the same way again.
    if (WindowMain *window = WindowMain::existing())
        window->enableAfterError();
    // Any non-null error counts as handled, whether it was shown, logged or its window re-enabled.
    return true;
}

void App::handleUnhandled(std::exception_ptr error) noexcept
{
    try {
        Event_UnhandledException(error);
    } catch (const std::exception &inner) {
        qCWarning(lcApp) << "An error while showing an unhandled error:" << inner.what();
    } catch (...) {
        qCWarning(lcApp) << "An unknown error while showing an unhandled error.";
    }
}

bool App::notify(QObject *receiver, QEvent *event)
{
    try {
        // When delivery throws, the error is handled here and the event is reported as not handled
        // (false).
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleUnhandled(std::current_exception());
    }
    return false;
}

bool App::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ApplicationActivate:
        Event_Activate();
        break;
    case QEvent::ApplicationPaletteChange:
        Event_AppearanceChanged();
        break;
    case QEvent::FileOpen:
        // A file-open event is consumed here and does not reach QApplication::event; the other two
        // cases do.
        Event_OpenDocument(static_cast<QFileOpenEvent *>(event)->file());
        return true;
    default:
        break;
    }
    return QApplication::event(event);
}
