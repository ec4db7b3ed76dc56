// A picklist field whose file cannot be written when the field is left (a full disk): the user is
// told why in an ordinary message, the old file stays as it was and the entry waits for the next
// time the field is left.

#include "tst_editor.h"

#include "app/app.h"
#include "foundation/config.h"
#include "foundation/regularfile.h"
#include "services/windowunhandlederror.h"
#include "support/filesizelimit.h"
#include "support/modalanswer.h"
#include "support/offlinewindowmain.h"
#include "support/testhelpers.h"
#include "widgets/buttontextfield.h"
#include "widgets/picklistcombobox.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>

using Property = AudioFile::AudioFileProperties;
using TestHelpers::entriesOf;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace {

// What the user would see of an error nothing caught, until the guard goes; the picklist file
// goes with it.
auto showingUnhandledErrors(const QString &file)
{
    App::setUnhandledErrorViewer(&WindowUnhandledError::showShared);
    return qScopeGuard([file] {
        App::setUnhandledErrorViewer(nullptr);
        QFile::remove(file);
    });
}

} // namespace

void TestEditor::picklistOnAFullDisk_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("property");
    QTest::addColumn<QString>("file");
    QTest::newRow("author") << "tbArtist" << int(Property::Artist) << Config::ArtistPicklistFile();
    QTest::newRow("narrator") << "tbNarrator" << int(Property::Narrator)
                              << Config::NarratorPickListFile();
    QTest::newRow("publisher") << "tbPublisher" << int(Property::Publisher)
                               << Config::PublisherPicklistFile();
    QTest::newRow("genre") << "tbGenre" << int(Property::Genre) << Config::GenrePicklistFile();
}

void TestEditor::picklistOnAFullDisk()
{
    QFETCH(QString, field);
    QFETCH(int, property);
    QFETCH(QString, file);
    const auto restore = showingUnhandledErrors(file);
    const QByteArray old = "Alter Eintrag\nNoch einer\n";
    QVERIFY(writeBytes(file, old));
    const QStringList entries = entriesOf(QFileInfo(file).absolutePath());
    QVERIFY(openBook());
    auto *box = qobject_cast<PicklistComboBox *>(focusField(field, property));
    QVERIFY(box);
    QTest::keyClicks(box, QStringLiteral(" neu"));
    const QString entry = box->currentText().trimmed();

    QString caption;
    QString message;
    answerMessage(caption, message);
    {
        // No file grows beyond what the old one holds.
        FileSizeLimit full(old.size() - 1);
        QVERIFY(full.ok());
        QTest::mouseClick(textField("tbTrack")->TextField1(), Qt::LeftButton);
    }
    QTRY_VERIFY(!ModalAnswer::pending());
    QVERIFY(!existingInstance<WindowUnhandledError>());
    QCOMPARE(caption, PicklistComboBox::kText_PicklistNotSaved());
    QVERIFY2(message.contains(QFileInfo(file).fileName()), qPrintable(message));
    QVERIFY2(message.contains(qt_error_string(EFBIG)), qPrintable(message));
    QCOMPARE(readFile(file), old);
    QCOMPARE(entriesOf(QFileInfo(file).absolutePath()), entries);

    // The entry waits for the next time the field is left.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(box->hasFocus());
    QTest::mouseClick(textField("tbTrack")->TextField1(), Qt::LeftButton);
    QVERIFY(readFile(file).split('\n').contains(entry.toUtf8()));
}

// The window makes "genres.dat" with the default genres when it is missing. Where it cannot (a
// full disk), the user is told as for any picklist that could not be saved; no file is left
// behind, and the field, bound to it all the same, writes it the next time it is left.
void TestEditor::genresThatCannotBeMade()
{
    const QString file = QDir(Config::AppFolder()).filePath(QStringLiteral("genres.dat"));
    const QString folder = QFileInfo(file).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    QFile::remove(file);
    const auto restore = showingUnhandledErrors(file);
    const QStringList entries = entriesOf(folder);

    QString caption;
    QString message;
    answerMessage(caption, message);
    {
        // The default genres take more.
        FileSizeLimit full(8);
        QVERIFY(full.ok());
        m_window = new OfflineWindowMain();
        m_window->openWindow();
    }
    QTRY_VERIFY(!ModalAnswer::pending());
    QVERIFY(!existingInstance<WindowUnhandledError>());
    QCOMPARE(caption, PicklistComboBox::kText_PicklistNotSaved());
    QVERIFY2(message.contains(QFileInfo(file).fileName()), qPrintable(message));
    QVERIFY2(message.contains(qt_error_string(EFBIG)), qPrintable(message));
    QCOMPARE(entriesOf(folder), entries);

    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_window->OpenFolder(m_book, false);
    auto *box = qobject_cast<PicklistComboBox *>(focusField("tbGenre", int(Property::Genre)));
    QVERIFY(box);
    QCOMPARE(box->PicklistFile(), file);
    QTest::keyClicks(box, QStringLiteral(" neu"));
    const QString entry = box->currentText().trimmed();
    QTest::mouseClick(textField("tbTrack")->TextField1(), Qt::LeftButton);
    QVERIFY(readFile(file).split('\n').contains(entry.toUtf8()));
}

void TestEditor::picklistPastTheBound_data()
{
    picklistOnAFullDisk_data();
}

// A picklist just under the size that is read back takes no entry that would grow it past it:
// the user is told why, the file stays readable as it was, and the entry is offered in this run.
void TestEditor::picklistPastTheBound()
{
    QFETCH(QString, field);
    QFETCH(int, property);
    QFETCH(QString, file);
    const auto restore = showingUnhandledErrors(file);
    // Long names, few of them: the field lists every one.
    QByteArray old;
    for (int name = 0; old.size() < FileOps::kLargestSettingsFile - 2000; ++name)
        old += "Name " + QByteArray::number(100000 + name) + QByteArray(988, 'n') + '\n';
    old += QByteArray(FileOps::kLargestSettingsFile - 2 - old.size(), 'z') + '\n';
    QCOMPARE(old.size(), FileOps::kLargestSettingsFile - 1);
    QVERIFY(writeBytes(file, old));
    const QStringList entries = entriesOf(QFileInfo(file).absolutePath());
    QVERIFY(openBook());
    auto *box = qobject_cast<PicklistComboBox *>(focusField(field, property));
    QVERIFY(box);
    QTest::keyClicks(box, QStringLiteral(" neu"));
    const QString entry = box->currentText().trimmed();

    for (int leaving = 0; leaving < 2; ++leaving) {
        QString caption;
        QString message;
        answerMessage(caption, message);
        QTest::mouseClick(textField("tbTrack")->TextField1(), Qt::LeftButton);
        QTRY_VERIFY(!ModalAnswer::pending());
        QVERIFY(!existingInstance<WindowUnhandledError>());
        QCOMPARE(caption, PicklistComboBox::kText_PicklistNotSaved());
        QVERIFY2(message.contains(QFileInfo(file).fileName()) &&
                     message.contains(QStringLiteral("File too large")),
                 qPrintable(message));
        QCOMPARE(readFile(file), old);
        QCOMPARE(entriesOf(QFileInfo(file).absolutePath()), entries);
        QVERIFY(box->findText(entry) >= 0);
        // Left once more, the field tries again and is refused again.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(box->hasFocus());
    }
    // Read back whole, as the next start reads it.
    box->SetPicklistFile(file);
    QVERIFY(box->findText(QStringLiteral("Name 100000") + QString(988, QLatin1Char('n'))) >= 0);
}
