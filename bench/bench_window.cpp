// Measures loading a book into the real main window on Qt's offscreen platform.
//
//   bench_window load DIR [--cold]
//                            opens DIR through WindowMain::OpenFolder, as the toolbar's Open does
//                            after it has emptied the table (DIR must have no sub-folders, so
//                            that no question is asked); then reads the same files through
//                            TagLib's C++ API directly, the reference of the figure, and prints
//                            "raw_seconds=S raw_files_per_second=R ratio=Q"; then selects the
//                            last row and prints the time until its cover is painted in the
//                            edit panel and the process's peak resident size as
//                            "select_last_row_ms=T peak_rss_mb=M"
//                            --cold skips the warm-up read and the reference (drop the page
//                            cache before, as root: sync; echo 3 > /proc/sys/vm/drop_caches)
//   bench_window save DIR MASK loads DIR like load, sets the title mode "{track} - {album}" and
//                            saves through WindowMain::SaveFiles with the file mask MASK ("" keeps
//                            the names), no target folder and the default save options; only the
//                            save is timed
//   bench_window save DIR MASK --untouched
//                            the same without the title mode: the book is saved as it was
//                            loaded, as by a user who opens it and presses Save
//
// Ends with the line "files=N failed=F seconds=S files_per_second=R": N the rows loaded, F the
// files that could not be read (for save: the rows of a save that did not complete). Settings live
// in a temporary folder, never in the user's own; nothing is sent over the network.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/allocatortuning.h"
#include "foundation/config.h"
#include "foundation/filetypes.h"
#include "model/picturecache.h"
#include "model/taglib.h"
#include "rawread.h"
#include "support/offlinewindowmain.h"
#include "support/windowmaintestaccess.h"
#include "widgets/footercontrol.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <exception>

#include <sys/resource.h>

using Access = WindowMainTestAccess;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: bench_window load DIR [--cold]\n"
                         "       bench_window save DIR MASK [--untouched]\n");
    return 2;
}

bool hasSubfolders(const QString &folder)
{
    return QDirIterator(folder, QDir::Dirs | QDir::NoDotAndDotDot).hasNext();
}

// A warm start: the files in the page cache and the binding loaded, as in a program that has
// read a file before; the decoded covers are forgotten again.
void warmUp(const QString &folder)
{
    QString first;
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList({QStringLiteral("*.mp3")}, QDir::Files)) {
        QFile file(entry.filePath());
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
        if (first.isEmpty())
            first = entry.filePath();
    }
    if (!first.isEmpty()) {
        try {
            TagLib().ReadTags(first);
        } catch (const std::exception &) {
        }
    }
    PictureCache::clear();
}

long long peakResidentMegabytes()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return usage.ru_maxrss / 1024; // kilobytes on Linux
}

// Selects the last row as a click does and paints the edit panel's cover: the time until the
// user sees that track's cover, in milliseconds.
double selectLastRow(WindowMain &window)
{
    auto *list = window.findChild<QTreeWidget *>(QStringLiteral("listAudioFiles"));
    auto *cover = window.findChild<QWidget *>(QStringLiteral("canvasCoverImg"));
    const int rows = list ? list->topLevelItemCount() : 0;
    if (rows == 0 || !cover)
        return 0.0;
    QElapsedTimer timer;
    timer.start();
    list->setCurrentItem(list->topLevelItem(rows - 1));
    QApplication::processEvents();
    cover->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

int load(const QString &folder, bool cold)
{
    if (!QFileInfo(folder).isDir())
        return std::fprintf(stderr, "no folder %s\n", qPrintable(folder)), 1;
    if (hasSubfolders(folder))
        return std::fprintf(stderr, "%s has sub-folders\n", qPrintable(folder)), 1;
    if (!cold)
        warmUp(folder);
    auto *window = new OfflineWindowMain();
    window->openWindow();
    // The window as the user sees it before opening a book: shown and painted once.
    QApplication::processEvents();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    window->OpenFolder(folder, false);
    const qint64 nanoseconds = timer.nsecsElapsed();
    const int files =
        window->findChild<QTreeWidget *>(QStringLiteral("listAudioFiles"))->topLevelItemCount();
    const int failed = int(Access::LoadErrors(*window).size());
    const double seconds = double(nanoseconds) / 1e9;
    std::printf("files=%d failed=%d seconds=%.3f files_per_second=%.0f\n", files, failed, seconds,
                seconds > 0 ? files / seconds : 0.0);
    const double selectMs = selectLastRow(*window);
    // Measured while the book is still loaded, before the reference adds anything.
    const long long peak = peakResidentMegabytes();
    if (!cold)
        RawRead::report(files, nanoseconds, RawRead::readAll(RawRead::mp3Files(folder)));
    std::printf("select_last_row_ms=%.1f peak_rss_mb=%lld\n", selectMs, peak);
    delete window;
    return 0;
}

// Answers the title field's mode menu with "{track} - {album}", as the keyboard does; gives up
// after a while when no menu comes.
void answerTitleMenu(int triesLeft = 200)
{
    QTimer::singleShot(0, [triesLeft] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            if (triesLeft > 0)
                answerTitleMenu(triesLeft - 1);
            return;
        }
        for (QAction *item : menu->actions()) {
            if (item->objectName() == QLatin1String("mnSetTrackAlbum"))
                menu->setActiveAction(item);
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
    });
}

// A failed save shows its message box; the benchmark answers it and reports the failure.
void closeMessageBoxes(QTimer &timer)
{
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    timer.start();
}

int save(const QString &folder, const QString &mask, bool untouched)
{
    if (!QFileInfo(folder).isDir())
        return std::fprintf(stderr, "no folder %s\n", qPrintable(folder)), 1;
    if (hasSubfolders(folder))
        return std::fprintf(stderr, "%s has sub-folders\n", qPrintable(folder)), 1;
    warmUp(folder);
    auto *window = new OfflineWindowMain();
    window->openWindow();
    window->OpenFolder(folder, false);
    const int files =
        window->findChild<QTreeWidget *>(QStringLiteral("listAudioFiles"))->topLevelItemCount();
    if (!untouched) {
        answerTitleMenu();
        Access::tbTitleButtonClicked(*window);
        const auto selected = window->SelectedAudioFile();
        if (!selected || selected->TitleMask != QLatin1String("{track} - {album}")) {
            delete window;
            return std::fprintf(stderr, "the title mode could not be set\n"), 1;
        }
    }

    QTimer answers;
    closeMessageBoxes(answers);
    QElapsedTimer timer;
    timer.start();
    Access::SaveFiles(*window, mask, QString(), Config::WriteCoverImage(),
                      Config::WriteIndexHtml());
    const qint64 nanoseconds = timer.nsecsElapsed();
    answers.stop();
    const QString status = Access::footer(*window)->StatusText();
    const bool completed = status == WindowMain::kText_ChangesSaved();
    if (!completed)
        std::fprintf(stderr, "%s\n", qPrintable(status));
    const double seconds = double(nanoseconds) / 1e9;
    std::printf("files=%d failed=%d seconds=%.3f files_per_second=%.0f\n", files,
                completed ? 0 : files, seconds, seconds > 0 ? files / seconds : 0.0);
    delete window;
    return completed ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Measured as the program runs: with its tuned allocator.
    AllocatorTuning::restartTunedIfNeeded(argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    FileTypes::registerAll();
    App app(argc, argv);
    app.ShowIntro = false;
    const QStringList args = app.arguments().mid(1);
    const bool cold = args.size() == 3 && args.at(2) == QLatin1String("--cold");
    const bool loadMode = (args.size() == 2 || cold) && args.at(0) == QLatin1String("load");
    const bool untouched = args.size() == 4 && args.at(3) == QLatin1String("--untouched");
    const bool saveMode = (args.size() == 3 || untouched) && args.at(0) == QLatin1String("save");
    if (!loadMode && !saveMode)
        return usage();
    try {
        app.Event_Open();
        if (saveMode)
            return save(args.at(1), args.at(2), untouched);
        return load(args.at(1), cold);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
