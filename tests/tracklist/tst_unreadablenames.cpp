// Books and tracks whose names other systems wrote in bytes that are not UTF-8 (Latin-1 names from
// old archives): Qt cannot name them, so they cannot be opened, but every way of opening one names
// it by its bytes and says why, in the status bar as a load names what it could not read.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/config.h"
#include "support/appmain.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/offlinewindowmain.h"
#include "support/testhelpers.h"
#include "support/windowmaintestaccess.h"
#include "tracklist/folderscan.h"
#include "tracklist/trackrow.h"
#include "widgets/dropherepanel.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

using Access = WindowMainTestAccess;

namespace {

const QByteArray kLatin1Book("Buch \xE4");
const QString kReadableBook = QStringLiteral("Buch \\xE4");

bool makeMp3(const QString &path, unsigned track)
{
    Mp3Synth::Tags tags;
    tags.title = QFileInfo(path).completeBaseName();
    tags.album = QStringLiteral("Das Buch");
    tags.track = track;
    Mp3Synth::Options options;
    options.seconds = 0.5;
    options.id3v2 = tags;
    return QDir().mkpath(QFileInfo(path).absolutePath()) && Mp3Synth::writeFile(path, options);
}

// The path as the system takes it, with the entry of the given bytes at its end.
QByteArray rawPath(const QString &folder, const QByteArray &name)
{
    return QFile::encodeName(folder) + '/' + name;
}

// A path as Qt names it: every byte that is not UTF-8 becomes U+FFFD.
QString lossy(const QByteArray &raw)
{
    return QString::fromLocal8Bit(raw);
}

// A file URL as the desktop gives it, every byte kept.
QUrl urlOf(const QByteArray &raw)
{
    return QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"));
}

// Drops the items on a control as a file manager would.
void dropOn(QWidget *target, const QList<QUrl> &items)
{
    QMimeData data;
    data.setUrls(items);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

QString unreadableStatus(const QStringList &names, const QStringList &unreadable)
{
    QString text = QStringLiteral("Error while reading '%1'...").arg(names.join(", "));
    for (const QString &name : unreadable)
        text += QStringLiteral(" '%1': %2").arg(name, FolderScan::kText_NameNotUtf8());
    return text;
}

} // namespace

class TestUnreadableNames : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<OfflineWindowMain> m_window;

    QString path(const QString &relative) const { return m_temp->filePath(relative); }
    ListBox *list() const { return Access::list(*m_window); }
    FooterControl *footer() const { return Access::footer(*m_window); }

    // "Buch \xE4" with two tracks, beside "good" with one.
    bool makeBooks()
    {
        if (!makeMp3(path("latin1/01.mp3"), 1) || !makeMp3(path("latin1/02.mp3"), 2) ||
            !makeMp3(path("good/01.mp3"), 1))
            return false;
        return ::rename(QFile::encodeName(path("latin1")).constData(),
                        rawPath(m_temp->path(), kLatin1Book).constData()) == 0;
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void bookFolderEveryWay_data();
    void bookFolderEveryWay();
    void afterOtherFoldersOfADrop();
    void refusedDropStaysSilent();
    void chooserNamesWhatItCannotList();
};

void TestUnreadableNames::initTestCase()
{
    Config::Read();
    Config::SetSendUsageInfo(false);
    App::instance()->setQuitOnLastWindowClosed(false);
}

void TestUnreadableNames::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    QVERIFY(makeBooks());
    App::instance()->ShowIntro = false;
    m_window = std::make_unique<OfflineWindowMain>();
    m_window->openWindow();
}

void TestUnreadableNames::cleanup()
{
    ModalAnswer::cancel();
    m_window.reset();
    m_temp.reset();
}

void TestUnreadableNames::bookFolderEveryWay_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("item"); // below the book: "" for the folder, else a file in it
    QTest::addColumn<bool>("bookBefore");
    QTest::newRow("command line: the folder") << "command line"
                                              << "" << false;
    QTest::newRow("command line: a track in it") << "command line"
                                                 << "01.mp3" << false;
    QTest::newRow("desktop URL: the folder") << "desktop URL"
                                             << "" << false;
    QTest::newRow("desktop URL: a track in it") << "desktop URL"
                                                << "02.mp3" << false;
    QTest::newRow("dropped on the hint: the folder") << "drop"
                                                     << "" << false;
    QTest::newRow("dropped on the hint: a track in it") << "drop"
                                                        << "01.mp3" << false;
    QTest::newRow("dropped on a book: the folder") << "drop"
                                                   << "" << true;
    QTest::newRow("opened over a book: a track in it") << "command line"
                                                       << "02.mp3" << true;
}

// However the book comes, it is named by its bytes with the reason; a book already listed stays
// as it is.
void TestUnreadableNames::bookFolderEveryWay()
{
    QFETCH(QString, way);
    QFETCH(QString, item);
    QFETCH(bool, bookBefore);
    if (bookBefore)
        m_window->OpenFolder(path("good"), false);
    const QByteArray raw = rawPath(m_temp->path(), kLatin1Book) +
                           (item.isEmpty() ? QByteArray() : '/' + QFile::encodeName(item));

    if (way == QLatin1String("command line"))
        App::instance()->Event_OpenDocument(lossy(raw));
    else if (way == QLatin1String("desktop URL"))
        App::instance()->Event_OpenDocument(QString::fromLatin1(urlOf(raw).toEncoded()));
    else
        dropOn(bookBefore ? list()->viewport() : m_window->DropHerePanelOverlay(), {urlOf(raw)});

    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(footer()->StatusText(), unreadableStatus({kReadableBook}, {kReadableBook}));
    QVERIFY(footer()->StatusAsError);
    QCOMPARE(Access::LoadErrors(*m_window), QStringList{kReadableBook});
    QCOMPARE(list()->topLevelItemCount(), bookBefore ? 1 : 0);
    QCOMPARE(Access::CurrentParentFolder(*m_window),
             bookBefore ? QStringList{path("good")} : QStringList());
    QVERIFY(list()->isEnabled() || !bookBefore);
}

// A folder after the first item of a drop is opened as the first: one that cannot be is named
// once the others are read.
void TestUnreadableNames::afterOtherFoldersOfADrop()
{
    const QByteArray raw = rawPath(m_temp->path(), kLatin1Book);
    QVERIFY(makeMp3(path("good/02 broken.mp3"), 2));
    QVERIFY(TestHelpers::writeBytes(path("good/02 broken.mp3"), QByteArray(3000, 'x')));
    dropOn(m_window->DropHerePanelOverlay(), {QUrl::fromLocalFile(path("good")), urlOf(raw)});

    QCOMPARE(list()->topLevelItemCount(), 1);
    // The broken file with the tag layer's reason, the book with its own.
    QCOMPARE(footer()->StatusText(),
             QStringLiteral("Error while reading '02 broken.mp3, %1'... '02 broken.mp3': not an "
                            "MP3 file: no MPEG audio found. '%1': %2")
                 .arg(kReadableBook, FolderScan::kText_NameNotUtf8()));
    QVERIFY(footer()->StatusAsError);
    QCOMPARE(Access::CurrentParentFolder(*m_window), QStringList{path("good")});
}

// What a drop refuses anyway (a file that is no MP3 file) stays refused without a word.
void TestUnreadableNames::refusedDropStaysSilent()
{
    const QByteArray picture = rawPath(m_temp->path(), "Bild \xE4.jpg");
    QVERIFY(TestHelpers::writeBytes(path("picture.jpg"), Mp3Synth::makeJpeg(QSize(4, 4))));
    QCOMPARE(::rename(QFile::encodeName(path("picture.jpg")).constData(), picture.constData()), 0);
    const QString before = footer()->StatusText();
    dropOn(m_window->DropHerePanelOverlay(), {urlOf(picture)});
    QCOMPARE(footer()->StatusText(), before);
    QVERIFY(!footer()->StatusAsError);
    QVERIFY(Access::LoadErrors(*m_window).isEmpty());
}

// The open chooser cannot list a folder whose name is not UTF-8: it names it beneath its list.
void TestUnreadableNames::chooserNamesWhatItCannotList()
{
    QVERIFY(QDir().mkpath(path("plain")));
    QString shownThere;
    QString shownInPlain;
    bool hiddenInPlain = false;
    ModalAnswer::whenShown([&](QWidget *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(chooser);
        auto *note = chooser->findChild<QLabel *>(QStringLiteral("lbUnreadableNames"));
        QVERIFY(note);
        chooser->setDirectory(path("plain"));
        hiddenInPlain = note->isHidden();
        shownInPlain = note->text();
        chooser->setDirectory(m_temp->path());
        QVERIFY(note->isVisible());
        shownThere = note->text();
        chooser->reject();
    });
    Access::HandleToolbarActions(*m_window, QStringLiteral("tbOpen"));
    QVERIFY(!ModalAnswer::pending());

    QVERIFY(hiddenInPlain);
    QVERIFY(shownInPlain.isEmpty());
    QVERIFY2(shownThere.contains(QLatin1Char('\'') + kReadableBook + QLatin1Char('\'')),
             qPrintable(shownThere));
    QVERIFY2(shownThere.contains(QStringLiteral("not valid UTF-8")), qPrintable(shownThere));
    QCOMPARE(list()->topLevelItemCount(), 0);
}

CORVELLA_TEST_MAIN_WITH_APP(TestUnreadableNames)
#include "tst_unreadablenames.moc"
