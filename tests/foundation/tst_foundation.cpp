/*
 * Tests the program's base layer: placeholder formatting and string helpers, the log listener, the
 * hex-encoded settings file and its folder, picklist files, whole-file reads and atomic writes
 * with their failure paths, renames, exception texts, the colour palette, translated texts, file
 * types, images and allocator tunables. The settings tests share one settings store and one
 * folder. initTestCase registers the file types and reads the settings, resetSettings wipes the
 * folder and reads again, and cleanup clears the log listener, the dark-mode override and the
 * translation tables after each test. Several file tests put hooks into FileOps::systemCalls() so
 * that a chosen system call fails or behaves differently, and they bring the real calls back with
 * scope guards or destructors.
 */
#include "foundation/allocatortuning.h"
#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/fileexists.h"
#include "foundation/fileops.h"
#include "foundation/filetypes.h"
#include "foundation/folderitemextensions.h"
#include "foundation/logging.h"
#include "foundation/regularfile.h"
#include "foundation/stringresources.h"
#include "foundation/stringutils.h"
#include "foundation/systemcalls.h"
#include "support/failingcalls.h"
#include "support/fifowatch.h"
#include "support/filesizelimit.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

using TestHelpers::readFile;

using namespace StringUtils;

namespace {

QString appFolder()
{
    // The settings file and the marker and picklist files these tests write all lie in this
    // folder; initTestCase checks that it is below the test environment's data home.
    return Config::AppFolder();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Truncate empties an existing file first, so afterwards the file holds exactly `bytes`. A
    // failed QVERIFY here returns from this helper only, so the calling test goes on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Removes the settings file and its folder's other files, then reads the settings afresh.
void resetSettings()
{
    // Deleting the whole folder also drops marker and picklist files. Config::Read then finds no
    // settings file, so every setting starts from its default, as config_defaults checks.
    QDir(appFolder()).removeRecursively();
    Config::Read();
}

// Puts the user's data folder at `path` until the guard ends; the settings are then read again
// from the test's own.
auto dataHomeForTheTest(const QString &path)
{
    // The old value is captured by value in the guard, so it is put back however the test ends,
    // also when a failed QVERIFY returns early.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(path));
    return qScopeGuard([saved] {
        qputenv("XDG_DATA_HOME", saved);
        // Reading again points the settings store back at the test's own folder; without this,
        // later tests would go on using the temporary one.
        Config::Read();
    });
}

void writeConfig(const QByteArray &bytes)
{
    // mkpath also succeeds where the folder already exists, so this works both after resetSettings
    // removed it and when it is still there.
    QDir().mkpath(appFolder());
    writeFile(Config::ConfigFile(), bytes);
    // Reading at once makes the accessors give the values of the bytes just written.
    Config::Read();
}

QByteArray hex(const char *text)
{
    // The settings file stores each value as the hexadecimal form of its bytes, so the tests build
    // their lines as key=hex(value).
    return QByteArray(text).toHex();
}

} // namespace

// Qt Test runs initTestCase once before all other slots and cleanup after each test function,
// wherever they stand in this list. The other functions run in the listed order, and each *_data
// slot fills the rows of the function with the same name.
class TestFoundation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void allocatorTunables_data();
    void allocatorTunables();
    void initTestCase();
    void cleanup();

    void format2_data();
    void format2();
    void format2_countError_data();
    void format2_countError();
    void format2_gapIsMissingKey();
    void format2_dateAndNumberKinds_data();
    void format2_dateAndNumberKinds();
    void format2_objectThatIsNoDate();
    void format2_onWorkerThreads();

    void createSafeFilename_data();
    void createSafeFilename();
    void stringTests();
    void replaceEx_data();
    void replaceEx();
    void newGuid();

    void logging();

    void config_defaults();
    void config_lines_data();
    void config_lines();
    void config_lineWithoutEqualsIsSkipped();
    void config_booleans_data();
    void config_booleans();
    void config_integer_data();
    void config_integer();
    void config_crossedKeys();
    void config_roundTripAllSettings();
    void config_searchUrls();
    void config_searchUrlWithoutBar();
    void config_saveKeepsOldFileOnFailure();
    void config_missingAppDataFolder();
    void config_appFolderMadeWithItsParents();
    void config_appFolderReasonNamesTheEntryInTheWay_data();
    void config_appFolderReasonNamesTheEntryInTheWay();
    void config_saveBeyondTheReadBoundIsRefused();

    void genres_defaultFile();
    void genres_existingFileUntouched();
    void installationGuid();
    void distribution_data();
    void distribution();

    void wholeFile_roundTrip_data();
    void wholeFile_roundTrip();
    void wholeFile_missingFileThrows();
    void wholeFile_readsLatin1_data();
    void wholeFile_readsLatin1();
    void wholeFile_onlyRegularFiles_data();
    void wholeFile_onlyRegularFiles();
    void wholeFile_entrySwappedAtTheOpen_data();
    void wholeFile_entrySwappedAtTheOpen();
    void settingsText_writtenOnlyWhereReadBack_data();
    void settingsText_writtenOnlyWhereReadBack();
    void fullDisk_reasonIsTheSystems_data();
    void fullDisk_reasonIsTheSystems();
    void fullDisk_writerKeepsOldFile_data();
    void fullDisk_writerKeepsOldFile();
    void atomicWrite_failureKeepsOldFile_data();
    void atomicWrite_failureKeepsOldFile();
    void renameNoReplace_neverReplaces_data();
    void renameNoReplace_neverReplaces();
    void writeAll_writeThatTakesNothingIsAnError();
    void renameTo();
    void renameTo_errors_data();
    void renameTo_errors();
    void renameTo_sameFileUnderAnotherCase();
    void renameTo_newCaseThroughTemporaryName_data();
    void renameTo_newCaseThroughTemporaryName();
    void folderItemException_data();
    void folderItemException();
    void folderItemException_systemReason_data();
    void folderItemException_systemReason();
    void fileExists();

    void palette_data();
    void palette();
    void palette_followsApplicationPalette();

    void texts_defaultsAndTranslations();
    void texts_sharedDefaults();

    void fileTypes();
    void fileTypes_typeNames_data();
    void fileTypes_typeNames();
    void images();
};

void TestFoundation::initTestCase()
{
    // resetSettings deletes this folder recursively, so this check keeps every such delete below
    // the test environment's data home.
    QVERIFY(appFolder().startsWith(TestEnvironment::dataHome()));
    // The types are registered once here; fileTypes then checks that a second registration changes
    // nothing.
    FileTypes::registerAll();
    Config::Read();
}

void TestFoundation::cleanup()
{
    // Listeners set by the tests capture local lists by reference; clearing the listener keeps a
    // later log call from writing into a list that no longer exists.
    Logging::LogEntryAdded = nullptr;
    // std::nullopt gives the choice of dark mode back to the application palette, which
    // palette_followsApplicationPalette depends on.
    Colors::SetDarkModeOverride(std::nullopt);
    // Drops the translations that texts_defaultsAndTranslations installs, so later tests see the
    // default texts.
    Texts::clearTables();
}

// ---- Placeholder formatting ---------------------------------------------------------------

void TestFoundation::format2_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two texts") << "{0} {1}" << QVariantList{"a", "b"} << "a b";
    QTest::newRow("status text") << "{1} '{0}'..." << QVariantList{"x", "Saving"}
                                 << "Saving 'x'...";
    // Each placeholder is filled once: of two equal ones, only the first gets the value and the
    // second stays as written.
    QTest::newRow("only the first occurrence") << "{0} and {0}" << QVariantList{"x"} << "x and {0}";
    // With a formatted and a plain placeholder for the same index, the plain one gets the value
    // and the formatted one stays, as the expected text shows.
    QTest::newRow("last occurrence is the table's")
        << "{0:00} {0}" << QVariantList{5} << "{0:00} 5";
    // A word in braces is no number, so it counts as index 0 and takes the first value.
    QTest::newRow("brace word is index 0") << "{track}" << QVariantList{"7"} << "7";
    // Each placeholder of the pattern is filled once; a value is never searched for another.
    QTest::newRow("value holds a later placeholder")
        << "{0} {1}" << QVariantList{"{1}", "z"} << "{1} z";
    // Values that hold placeholder text, such as a path, come out unchanged, because the pattern's
    // placeholders are found before any value is put in.
    QTest::newRow("folder named like a placeholder")
        << "Cannot save tags to '{0}': {1}" << QVariantList{"/b/{1} odd/{0}.mp3", "full"}
        << "Cannot save tags to '/b/{1} odd/{0}.mp3': full";
    QTest::newRow("value holds an earlier placeholder")
        << "{1} '{0}'..." << QVariantList{"x", "{0} y"} << "{0} y 'x'...";
    // An index beyond 64 bits is no number, so index 0.
    QTest::newRow("index beyond 64 bits") << "{99999999999999999999}" << QVariantList{"x"} << "x";
    QTest::newRow("negative index beyond 64 bits")
        << "<{-99999999999999999999}>" << QVariantList{"x"} << "<x>";
    // A pattern without placeholders and an empty list is no count error: zero against zero.
    QTest::newRow("no placeholders") << "plain text" << QVariantList{} << "plain text";
    // An integer ignores the format after the colon, while a double uses it, so 5.0 with 00 gives
    // 05 and 3.14159 with 0.00 gives 3.14.
    QTest::newRow("integer ignores the format") << "{0:00}" << QVariantList{5} << "5";
    QTest::newRow("double uses the format") << "{0:00}" << QVariantList{5.0} << "05";
    QTest::newRow("double with decimals") << "{0:0.00}" << QVariantList{3.14159} << "3.14";
    QTest::newRow("negative 64-bit")
        << "{0}" << QVariantList{qint64(-1234567890123)} << "-1234567890123";
    // Booleans are written with a capital first letter.
    QTest::newRow("boolean") << "{0}/{1}" << QVariantList{true, false} << "True/False";
    // An empty QVariant fills its placeholder with nothing.
    QTest::newRow("empty value") << "[{0}]" << QVariantList{QVariant()} << "[]";
    // An upper-case format after the colon is also found, and an integer still comes out plain.
    QTest::newRow("case-insensitive find") << "{0:HH}" << QVariantList{1} << "1";
    // Four placeholders and four values, each used once: 1, 2, 60 and 0 joined by the pattern's
    // dots.
    QTest::newRow("version text") << "{0}.{1}.{2}.{3}" << QVariantList{1, 2, 60, 0} << "1.2.60.0";
    QTest::newRow("non-latin text")
        << "«{0}»" << QVariantList{QStringLiteral("Чехов")} << QStringLiteral("«Чехов»");
}

void TestFoundation::format2()
{
    QFETCH(QString, pattern);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);
    // FormatString takes the values as one list; the Format2 tests below pass them as separate
    // arguments.
    QCOMPARE(FormatString(pattern, arguments), expected);
}

void TestFoundation::format2_countError_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("message");

    // The message gives the number of values first and the number of placeholders second, so three
    // placeholders with two values reads (2) and then (3).
    QTest::newRow("too few") << "{0} {1} {2}" << QVariantList{"a", "b"}
                             << "Number of arguments (2) does not match number od idents (3).";
    QTest::newRow("none given") << "{0}" << QVariantList{}
                                << "Number of arguments (0) does not match number od idents (1).";
    // Too many values is an error as well: one value for a pattern with no placeholder.
    QTest::newRow("too many") << "x" << QVariantList{1}
                              << "Number of arguments (1) does not match number od idents (0).";
}

void TestFoundation::format2_countError()
{
    QFETCH(QString, pattern);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, message);
    try {
        FormatString(pattern, arguments);
        // QFAIL marks a row where the call returns without throwing.
        QFAIL("no exception");
    } catch (const Format2ArgumentCountException &e) {
        // The stored message is compared word for word, count and all.
        QCOMPARE(e.Message(), message);
    }
}

void TestFoundation::format2_gapIsMissingKey()
{
    // Here the counts match, two placeholders and two values, but index 2 has no value, so the
    // lookup of that key throws rather than the count check.
    QVERIFY_THROWS_EXCEPTION(KeyNotFoundException, Format2(QStringLiteral("{0} {2}"), 1, 2));
}

void TestFoundation::format2_dateAndNumberKinds_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("expected");

    // 09:05:03 makes the padded and unpadded time forms differ, and the single-digit day does the
    // same for d and dd.
    const QDateTime tuesday(QDate(2019, 3, 5), QTime(9, 5, 3));
    QTest::newRow("date") << "{0:dd.MM.yyyy}" << tuesday << "05.03.2019";
    QTest::newRow("time") << "{0:hh:mm:ss}" << tuesday << "09:05:03";
    QTest::newRow("unpadded time") << "{0:h:m:s}" << tuesday << "9:5:3";
    // MMM gives the full month name here, not a short form.
    QTest::newRow("month name") << "{0:MMM yyyy}" << QDateTime(QDate(2019, 3, 28), QTime(0, 0))
                                << "March 2019";
    QTest::newRow("day and month names") << "{0:ddd, d. MMM}" << tuesday << "Tuesday, 5. March";
    // The M inside the month name May is not taken for the month number; only the stand-alone M
    // becomes 5.
    QTest::newRow("May keeps its M")
        << "{0:MMM M}" << QDateTime(QDate(2020, 5, 1), QTime(0, 0)) << "May 5";
    // In the same way the d in Sunday stays, and only the stand-alone d becomes 3.
    QTest::newRow("Sunday keeps its d")
        << "{0:ddd d}" << QDateTime(QDate(2019, 3, 3), QTime(0, 0)) << "Sunday 3";
    QTest::newRow("two-digit year") << "{0:yy}" << tuesday << "19";
    // A date with no format after the colon gives empty text.
    QTest::newRow("no format") << "{0}" << tuesday << "";
}

void TestFoundation::format2_dateAndNumberKinds()
{
    QFETCH(QString, pattern);
    QFETCH(QDateTime, date);
    QFETCH(QString, expected);
    QCOMPARE(Format2(pattern, date), expected);
}

void TestFoundation::format2_objectThatIsNoDate()
{
    QObject object;
    // A QObject pointer is neither a date, a string nor a number, so the formatter refuses it with
    // IllegalCastException.
    QVERIFY_THROWS_EXCEPTION(IllegalCastException,
                             FormatString(QStringLiteral("{0}"), {QVariant::fromValue(&object)}));
}

void TestFoundation::format2_onWorkerThreads()
{
    // Each call keeps its own placeholder table: calls on several threads never mix them.
    std::atomic<int> wrong = 0;
    // Four threads make 2000 calls each; odd threads fill the four-part pattern and even threads
    // the status pattern, whose two values stand in swapped places.
    std::vector<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(QThread::create([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                // For t = 2 and i = 7 the even form gives "7 '2'" from "{1} '{0}'" with (i, t),
                // since {1} takes t and {0} takes i, which is what the arg() form builds.
                const QString text = t % 2 ? Format2(QStringLiteral("{0}.{1}.{2}.{3}"), t, i, 0, 1)
                                           : Format2(QStringLiteral("{1} '{0}'"), i, t);
                const QString expected = t % 2 ? QStringLiteral("%1.%2.0.1").arg(t).arg(i)
                                               : QStringLiteral("%1 '%2'").arg(t).arg(i);
                // A mismatch is only counted in the atomic; the single check runs on the test's
                // own thread after every thread has been joined.
                if (text != expected)
                    ++wrong;
            }
        }));
        threads.back()->start();
    }
    for (QThread *thread : threads) {
        // Each thread is joined before it is deleted, because deleting a QThread that still runs
        // is not allowed.
        thread->wait();
        delete thread;
    }
    QCOMPARE(wrong.load(), 0);
}

// ---- String helpers -----------------------------------------------------------------------

void TestFoundation::createSafeFilename_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    // Only a leading dot is replaced; dots inside the name stay, so extensions survive.
    QTest::newRow("leading dot") << ".hidden"
                                 << "_"
                                 << "_hidden";
    QTest::newRow("inner dots stay") << "a.b.mp3"
                                     << "_"
                                     << "a.b.mp3";
    QTest::newRow("slash colon question") << "AC/DC: Live?"
                                          << "_"
                                          << "AC_DC_ Live_";
    // Each of these ten characters is replaced one for one by the replacement.
    QTest::newRow("all ten") << ":?/\\$\"<>*|"
                             << "_"
                             << "__________";
    // An empty replacement removes the unsafe characters, the leading dot included.
    QTest::newRow("removed") << ".a:b?c/d"
                             << ""
                             << "abcd";
    // Tab, newline and the null character count as unsafe as well.
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc") + QChar(0) + "d"
                                        << "_"
                                        << "a_b_c_d";
    // Letters of other scripts, blanks and braces are kept.
    QTest::newRow("other scripts stay")
        << QStringLiteral("Война и мир {1}") << "_" << QStringLiteral("Война и мир {1}");
    QTest::newRow("empty") << ""
                           << "_"
                           << "";
    // Longer names are cut to 255 characters.
    QTest::newRow("cut to 255") << QString(300, QLatin1Char('x')) << "_"
                                << QString(255, QLatin1Char('x'));
}

void TestFoundation::createSafeFilename()
{
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(CreateSafeFilename(text, replacement), expected);
}

void TestFoundation::stringTests()
{
    // StartsWith ignores letter case (OK against ok), fails where the text is shorter than the
    // prefix, and treats an empty prefix as a match for anything.
    QVERIFY(StartsWith(QStringLiteral("{track} - {title}"), QStringLiteral("{")));
    QVERIFY(StartsWith(QStringLiteral("OK 1.2"), QStringLiteral("ok")));
    QVERIFY(!StartsWith(QStringLiteral("o"), QStringLiteral("ok")));
    QVERIFY(StartsWith(QStringLiteral("anything"), QString()));
    // Contains ignores letter case, while ContainsB compares it, so MMM holds m for the first but
    // not for the second; a letter beyond ASCII is found as written.
    QVERIFY(Contains(QStringLiteral("MMM"), QStringLiteral("m")));
    QVERIFY(!ContainsB(QStringLiteral("MMM"), QStringLiteral("m")));
    QVERIFY(ContainsB(QStringLiteral("ÄMM"), QStringLiteral("Ä")));
}

void TestFoundation::replaceEx_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("expected");
    // ReplaceEx changes only the first letter that stands alone. A run such as MMM and a letter
    // inside a word are left as they are, and of two stand-alone letters only the first is
    // replaced.
    QTest::newRow("no stand-alone M") << "d. MMM"
                                      << "M"
                                      << "d. MMM";
    QTest::newRow("first stand-alone") << "M/d"
                                       << "M"
                                       << "3/d";
    QTest::newRow("only the first") << "d d"
                                    << "d"
                                    << "3 d";
    QTest::newRow("inside a word stays") << "March"
                                         << "M"
                                         << "March";
}

void TestFoundation::replaceEx()
{
    QFETCH(QString, text);
    QFETCH(QString, letter);
    QFETCH(QString, expected);
    // The replacement is always 3, so the expected texts show where it landed.
    QCOMPARE(ReplaceEx(text, letter, QStringLiteral("3")), expected);
}

void TestFoundation::newGuid()
{
    // The lower-case version-4 form: the third group starts with 4 and the fourth with 8, 9, a or
    // b.
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString guid = NewGuid();
        QCOMPARE(guid.size(), 36);
        QVERIFY2(form.match(guid).hasMatch(), qPrintable(guid));
        seen.insert(guid);
    }
    // 200 calls must give 200 different values.
    QCOMPARE(seen.size(), 200);
}

// ---- Logging ------------------------------------------------------------------------------

void TestFoundation::logging()
{
    // Nobody listening: nothing happens, nothing is kept.
    Logging::Error(QStringLiteral("lost"));

    // Two lists, so that once the first listener is replaced the test can see which one received
    // which entries.
    QList<std::shared_ptr<const Logging::LogEntry>> first;
    QList<std::shared_ptr<const Logging::LogEntry>> second;
    // The lambda captures the lists by reference, which is why cleanup clears the listener after
    // each test.
    Logging::LogEntryAdded = [&](const auto &entry) { first << entry; };
    // The first entry's time stamp must lie no earlier than one second before this point and no
    // later than the check itself.
    const QDateTime before = QDateTime::currentDateTime();
    Logging::Error(QStringLiteral("x"));
    Logging::Warn(QStringLiteral("x"), QStringLiteral("TagLib.SaveTags"));
    // An empty message passes through as empty.
    Logging::Info(QString(), QStringLiteral("TagLib.ReadTags"));
    QCOMPARE(first.size(), 3);
    QCOMPARE(first[0]->Level, QStringLiteral("ERROR"));
    // An entry logged without a category gets "default".
    QCOMPARE(first[0]->Category, QStringLiteral("default"));
    QCOMPARE(first[0]->Message, QStringLiteral("x"));
    QVERIFY(first[0]->TimeStamp >= before.addSecs(-1));
    QVERIFY(first[0]->TimeStamp <= QDateTime::currentDateTime());
    QCOMPARE(first[1]->Level, QStringLiteral("WARN"));
    QCOMPARE(first[1]->Category, QStringLiteral("TagLib.SaveTags"));
    QCOMPARE(first[2]->Level, QStringLiteral("INFO"));
    QCOMPARE(first[2]->Message, QString());

    // A second listener replaces the first; cleared, entries reach nobody.
    Logging::LogEntryAdded = [&](const auto &entry) { second << entry; };
    Logging::Warn(QStringLiteral("y"));
    // The first list stays at three entries: the replaced listener receives nothing more.
    QCOMPARE(first.size(), 3);
    QCOMPARE(second.size(), 1);
    QCOMPARE(second[0]->Category, QStringLiteral("default"));
    Logging::LogEntryAdded = nullptr;
    Logging::Warn(QStringLiteral("z"));
    QCOMPARE(second.size(), 1);
}

// ---- Settings -----------------------------------------------------------------------------

void TestFoundation::config_defaults()
{
    // With no settings file, usage info is on, the double-click action is 0, the combined author
    // and narrator, the cover image and the index file are written, the composer is not, and there
    // are two search addresses.
    resetSettings();
    QVERIFY(Config::SendUsageInfo());
    QCOMPARE(Config::TrackListDoubleclickAction(), 0);
    QVERIFY(Config::WriteCombinedAuthorNarrator());
    QVERIFY(!Config::WriteComposer());
    QVERIFY(Config::WriteCoverImage());
    QVERIFY(Config::WriteIndexHtml());
    const Config::SearchUrlList urls = Config::SearchUrls();
    QCOMPARE(urls.size(), 2);
    QCOMPARE(urls[0].first, QStringLiteral("Amazon"));
    // The default addresses use https and carry the {author} and {album} placeholders that are
    // filled in for a search.
    QVERIFY(urls[0].second.startsWith(QStringLiteral("https://")));
    QVERIFY(urls[0].second.endsWith(
        QStringLiteral("/gp/search?index=books&field-author={author}&field-title={album}")));
    QCOMPARE(urls[1].first, QStringLiteral("Thalia"));
    QVERIFY(
        urls[1].second.endsWith(QStringLiteral("/suche?filterPATHROOT=c3677&sq={author}+{album}")));

    // Nothing set: saving writes no file.
    QFile::remove(Config::ConfigFile());
    Config::Read();
    // Saving while every setting has its default writes nothing, so a store with no changes leaves
    // no settings file behind.
    Config::Save();
    QVERIFY(!QFile::exists(Config::ConfigFile()));
}

void TestFoundation::config_lines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("sendUsageInfo");
    QTest::addColumn<int>("doubleclick");

    // Values are hex-encoded, so the text false is stored as hex("false"); the rows vary only the
    // line ends and the blanks around it.
    const QByteArray f = hex("false");
    QTest::newRow("LF") << "SendUsageInfo=" + f + "\nTrackListDoubleclickAction=" + hex("1") + "\n"
                        << false << 1;
    QTest::newRow("CRLF") << "SendUsageInfo=" + f + "\r\nTrackListDoubleclickAction=" + hex("1")
                          << false << 1;
    QTest::newRow("CR") << "SendUsageInfo=" + f + "\rTrackListDoubleclickAction=" + hex("1") + "\r"
                        << false << 1;
    // Blanks around key and value are dropped, upper-case hex digits read the same, and text after
    // a second '=' does not change the value, so the line still reads false.
    QTest::newRow("blanks and second =") << "  SendUsageInfo  =  " + f.toUpper() + "  =junk\n\n  \n"
                                         << false << 0;
    // Of two lines for the same key, the later one counts.
    QTest::newRow("later duplicate wins")
        << "SendUsageInfo=" + f + "\nSendUsageInfo=" + hex("true") << true << 0;
    // An empty file reads as all defaults.
    QTest::newRow("empty file") << QByteArray() << true << 0;
}

void TestFoundation::config_lines()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, sendUsageInfo);
    QFETCH(int, doubleclick);
    writeConfig(content);
    QCOMPARE(Config::SendUsageInfo(), sendUsageInfo);
    QCOMPARE(Config::TrackListDoubleclickAction(), doubleclick);
}

void TestFoundation::config_lineWithoutEqualsIsSkipped()
{
    // Collects the log entries so that the test can count the warning for the damaged line.
    QList<std::shared_ptr<const Logging::LogEntry>> entries;
    Logging::LogEntryAdded = [&](const auto &entry) { entries << entry; };
    // The line without '=' lies between two good lines, so reading on past it is shown on both
    // sides.
    writeConfig("SendUsageInfo=" + hex("false") + "\ngarbage line\nWriteComposer=" + hex("true") +
                "\n");
    QVERIFY(!Config::SendUsageInfo());
    QVERIFY(Config::WriteComposer()); // read on past the damaged line
    // Exactly one warning: only the damaged line is reported.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0]->Level, QStringLiteral("WARN"));

    // The next save keeps both settings.
    Config::Save();
    Config::Read();
    QVERIFY(!Config::SendUsageInfo());
    QVERIFY(Config::WriteComposer());
}

void TestFoundation::config_booleans_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("expected");
    // Only the word false, in any letter case and with blanks around it, reads false; no, 0, off
    // and an empty value all read true.
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("FALSE ") << QByteArray("FALSE ") << false;
    // The blanks are part of the hex-encoded bytes, so they are dropped after decoding, not
    // before.
    QTest::newRow(" false ") << QByteArray(" false ") << false;
    QTest::newRow("no") << QByteArray("no") << true;
    QTest::newRow("0") << QByteArray("0") << true;
    QTest::newRow("off") << QByteArray("off") << true;
    QTest::newRow("empty") << QByteArray() << true;
}

void TestFoundation::config_booleans()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, expected);
    QByteArray content;
    // The same stored value goes to all five switches, so each row checks every one of them.
    for (const char *key : {"SendUsageInfo", "WriteCombinedAuthorNarrator", "WriteComposer",
                            "WriteIndexHtml", "WriteCoverImage"})
        content += QByteArray(key) + '=' + stored.toHex() + '\n';
    writeConfig(content);
    QCOMPARE(Config::SendUsageInfo(), expected);
    QCOMPARE(Config::WriteCombinedAuthorNarrator(), expected);
    QCOMPARE(Config::WriteComposer(), expected); // an empty value reads true here too
    QCOMPARE(Config::WriteCoverImage(), expected);
    QCOMPARE(Config::WriteIndexHtml(), expected);
}

void TestFoundation::config_integer_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("1") << QByteArray("1") << 1;
    // A fraction is cut off: 1.9 reads 1.
    QTest::newRow("1.9") << QByteArray("1.9") << 1;
    QTest::newRow("-1") << QByteArray("-1") << -1;
    QTest::newRow("no digits") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("largest int") << QByteArray("2147483647") << 2147483647;
    // int(-2147483648LL) writes the smallest int without putting a minus before a literal too
    // large for int.
    QTest::newRow("smallest int") << QByteArray("-2147483648") << int(-2147483648LL);
    // Numbers an int cannot hold are invalid values.
    QTest::newRow("just above int") << QByteArray("2147483648") << 0;
    QTest::newRow("just below int") << QByteArray("-2147483649") << 0;
    QTest::newRow("99999999999") << QByteArray("99999999999") << 0;
    // A number beyond 64 bits with a fraction also reads as 0.
    QTest::newRow("beyond 64 bits") << QByteArray("-99999999999999999999.5") << 0;
}

void TestFoundation::config_integer()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    // Only this one key is written, so the value read is the stored one or the default 0.
    writeConfig("TrackListDoubleclickAction=" + stored.toHex() + "\n");
    QCOMPARE(Config::TrackListDoubleclickAction(), expected);
}

void TestFoundation::config_crossedKeys()
{
    resetSettings();
    // The cover-image switch is saved under the index key and the other way round, and reading
    // crosses them back, so each switch keeps its own value through a save and a read.
    Config::SetWriteCoverImage(false);
    Config::Save();
    const QByteArray file = readFile(Config::ConfigFile());
    QVERIFY2(file.contains("WriteIndexHtml=" + hex("false")), file.constData());
    // The cover key is absent because the index switch still has its default, and settings at
    // their defaults are left out of the file.
    QVERIFY(!file.contains("WriteCoverImage="));

    Config::Read();
    QVERIFY(!Config::WriteCoverImage());
    QVERIFY(Config::WriteIndexHtml());

    // Setting the index switch to false then shows up under the cover key.
    Config::SetWriteIndexHtml(false);
    Config::Save();
    QVERIFY(readFile(Config::ConfigFile()).contains("WriteCoverImage=" + hex("false")));
}

void TestFoundation::config_roundTripAllSettings()
{
    resetSettings();
    // Most settings get a value other than their default, so they must all be written; one search
    // name holds a letter beyond ASCII.
    Config::SetSendUsageInfo(false);
    Config::SetTrackListDoubleclickAction(1);
    Config::SetWriteCombinedAuthorNarrator(false);
    Config::SetWriteComposer(true);
    Config::SetWriteCoverImage(false);
    Config::SetWriteIndexHtml(true);
    Config::SetSearchUrls(
        {{QStringLiteral("Bücher"), QStringLiteral("https://b.example/?q={author}")},
         {QStringLiteral("A"), QStringLiteral("https://a.example/{album}")}});
    Config::Save();

    // One line per setting, key=hex, nothing else.
    const QByteArray file = readFile(Config::ConfigFile());
    for (const QByteArray &line : file.split('\n')) {
        if (line.isEmpty())
            continue;
        // Each non-empty line must be letters, '=' and then hex digits only, so even the name with
        // the letter beyond ASCII travels as hex.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z]+=[0-9a-fA-F]*$"))
                     .match(QString::fromLatin1(line))
                     .hasMatch(),
                 line.constData());
    }

    Config::Read();
    QVERIFY(!Config::SendUsageInfo());
    QCOMPARE(Config::TrackListDoubleclickAction(), 1);
    QVERIFY(!Config::WriteCombinedAuthorNarrator());
    QVERIFY(Config::WriteComposer());
    QVERIFY(!Config::WriteCoverImage());
    QVERIFY(Config::WriteIndexHtml());
    const Config::SearchUrlList urls = Config::SearchUrls();
    QCOMPARE(urls.size(), 2);
    QCOMPARE(urls[0].first, QStringLiteral("Bücher")); // the order of the menu is kept
    QCOMPARE(urls[1].second, QStringLiteral("https://a.example/{album}"));
}

void TestFoundation::config_searchUrls()
{
    resetSettings();
    Config::SetSearchUrls({});
    // An empty list is stored as empty text, and reading gives the two default addresses back.
    QCOMPARE(Config::SearchUrls().size(), 2); // empty text reads as the defaults

    // "^" and "|" are the separators: names holding them do not survive.
    Config::SetSearchUrls({{QStringLiteral("a|b"), QStringLiteral("u^v")}});
    // The stored text a|b|u^v splits at ^ into a|b|u and v: the first gives the name a and the
    // address b, while the second has no bar and is dropped.
    const Config::SearchUrlList urls = Config::SearchUrls();
    QCOMPARE(urls.size(), 1);
    QCOMPARE(urls[0].first, QStringLiteral("a"));
    QCOMPARE(urls[0].second, QStringLiteral("b"));

    // A later equal name replaces the earlier one.
    writeConfig("SearchUrls=" + hex("x|1^y|2^x|3") + "\n");
    const Config::SearchUrlList duplicates = Config::SearchUrls();
    // x comes first with the later value 3, so the entry keeps the place of its first occurrence
    // and takes the value of its last.
    QCOMPARE(duplicates.size(), 2);
    QCOMPARE(duplicates[0], qMakePair(QStringLiteral("x"), QStringLiteral("3")));
}

void TestFoundation::config_searchUrlWithoutBar()
{
    // The entry without a bar is skipped and the good one after it is kept.
    writeConfig("SearchUrls=" + hex("broken^Good|https://g.example/{title}") + "\n");
    const Config::SearchUrlList urls = Config::SearchUrls();
    QCOMPARE(urls.size(), 1);
    QCOMPARE(urls[0].first, QStringLiteral("Good"));
}

void TestFoundation::config_saveKeepsOldFileOnFailure()
{
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    resetSettings();
    Config::SetWriteComposer(true);
    Config::Save();
    const QByteArray before = readFile(Config::ConfigFile());
    // Without write permission on the folder no new file can be made there, so the save must fail
    // without touching the old file.
    QFile::setPermissions(appFolder(), QFile::ReadOwner | QFile::ExeOwner);
    Config::SetWriteComposer(false);
    QVERIFY_THROWS_EXCEPTION(IOException, Config::Save());
    // Permissions go back before the check, so resetSettings in later tests can delete the folder
    // again.
    QFile::setPermissions(appFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(readFile(Config::ConfigFile()), before);
}

void TestFoundation::config_missingAppDataFolder()
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QByteArray home = qgetenv("HOME");
    // A folder below /proc cannot be made, so reading the settings fails for want of a folder.
    qputenv("XDG_DATA_HOME", "/proc/corvella-cannot-exist");
    qputenv("HOME", "/proc/corvella-cannot-exist");
    QVERIFY_THROWS_EXCEPTION(RuntimeException, Config::Read());
    // Without a readable folder no marker file is found, and the distribution reads as Other.
    QCOMPARE(Config::Distribution(), int(Distribution::Other));
    // The environment is put back before the checks on the store below.
    qputenv("XDG_DATA_HOME", saved);
    qputenv("HOME", home);
    // The store made before the failure stays: every setting has its default, but for the
    // consent to statistics, which is not known.
    QVERIFY(!Config::SendUsageInfo());
    QCOMPARE(Config::TrackListDoubleclickAction(), 0);
    QVERIFY(Config::WriteCoverImage());
    // The store keeps a flag for the failed folder, and a successful Read clears it.
    QVERIFY(Config::appFolderUnavailable());
    Config::Read();
    QVERIFY(!Config::appFolderUnavailable());
}

// A new account without the data folder's parents: they are made with the folder, and the
// settings are saved there.
void TestFoundation::config_appFolderMadeWithItsParents()
{
    QTemporaryDir account;
    QVERIFY(account.isValid());
    // Three levels of folders, the first with a blank in its name, none of them existing yet.
    const QString data = account.filePath(QStringLiteral("Neues Konto/.local/share"));
    const auto restore = dataHomeForTheTest(data);

    try {
        Config::Read();
    } catch (const RuntimeException &error) {
        QFAIL(qPrintable(error.Message()));
    }
    QVERIFY(QFileInfo(QDir(data).filePath(QStringLiteral("Veltrano"))).isDir());
    Config::SetTrackListDoubleclickAction(1);
    Config::Save();
    // The settings file lies in the program's folder directly below the new data home.
    QCOMPARE(Config::ConfigFile(), QDir(data).filePath(QStringLiteral("Veltrano/config.cfg")));
    // Reading again gives 1 only if the save really wrote to that file.
    Config::Read();
    QCOMPARE(Config::TrackListDoubleclickAction(), 1);
}

void TestFoundation::config_appFolderReasonNamesTheEntryInTheWay_data()
{
    QTest::addColumn<QString>("dataHome"); // below the temporary folder
    QTest::addColumn<QString>("inTheWay"); // the entry made there: a file or a link to nothing
    QTest::addColumn<QString>("reason");   // with %1 for the temporary folder

    // The data folder exists, but the program's folder inside it is a link to a target that does
    // not exist.
    QTest::newRow("the program's folder a link that leads nowhere")
        << "share"
        << "share/Veltrano"
        << "'%1/share/Veltrano': Not a folder: it is a symbolic link that leads nowhere "
           "('%1/Laufwerk/Veltrano')";
    // The data folder itself is a plain file.
    QTest::newRow("the data folder a file")
        << "share"
        << "share"
        << "'%1/share/Veltrano': Not a folder: '%1/share' on its path is a file";
    // A parent one level above the data folder is a file, and the message names that parent, not
    // the data folder.
    QTest::newRow("a parent of the data folder a file")
        << "local/share"
        << "local"
        << "'%1/local/share/Veltrano': Not a folder: '%1/local' on its path is a file";
    // The data folder is a link to a missing target; the ':link' suffix in the column marks this
    // case.
    QTest::newRow("the data folder a link that leads nowhere")
        << "share"
        << "share:link"
        << "'%1/share/Veltrano': Not a folder: '%1/share' on its path is a symbolic link that "
           "leads nowhere ('%1/Laufwerk/Veltrano')";
}

// The program's folder cannot be had: the reason names the entry that stands in the way, and
// nothing is made in its place or where a link leads.
void TestFoundation::config_appFolderReasonNamesTheEntryInTheWay()
{
    QFETCH(QString, dataHome);
    QFETCH(QString, inTheWay);
    QFETCH(QString, reason);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString top = root.path();
    // The link target is never made, so every link in these rows leads nowhere.
    const QString drive = QDir(top).filePath(QStringLiteral("Laufwerk/Veltrano"));
    // ':link' means that the data folder itself is the link; the suffix is cut off to give the
    // link's path.
    if (inTheWay.endsWith(QLatin1String(":link"))) {
        QVERIFY(QFile::link(drive, QDir(top).filePath(inTheWay.chopped(5))));
    } else if (inTheWay.endsWith(QLatin1String("/Veltrano"))) {
        QVERIFY(QDir().mkpath(QDir(top).filePath(dataHome)));
        QVERIFY(QFile::link(drive, QDir(top).filePath(inTheWay)));
    } else {
        // In every other row the entry is a plain file standing where a folder is expected.
        writeFile(QDir(top).filePath(inTheWay), "kein Ordner\n");
    }
    // Listed before the read, so the compare at the end shows that nothing was made, neither in
    // the entry's place nor at a link's target.
    const QStringList before = TestHelpers::entriesOf(top);
    const auto restore = dataHomeForTheTest(QDir(top).filePath(dataHome));

    QString message;
    try {
        Config::Read();
    } catch (const RuntimeException &error) {
        message = error.Message();
    }
    // reason.arg(top) puts the temporary folder's path in for every %1.
    QCOMPARE(message, QStringLiteral("Cannot access config file.\n") + reason.arg(top));
    QVERIFY(Config::appFolderUnavailable());
    QCOMPARE(TestHelpers::entriesOf(top), before);
}

// Search addresses that would make the settings file larger than what is read back: the save is
// refused with the reason and the file stays as it was.
void TestFoundation::config_saveBeyondTheReadBoundIsRefused()
{
    resetSettings();
    Config::SetWriteComposer(true);
    Config::Save();
    const QByteArray before = readFile(Config::ConfigFile());
    Config::SearchUrlList urls;
    // Each address is written as hexadecimal text, at two bytes a character.
    const QString longest = QStringLiteral("https://library.example/?q={album}&x=") +
                            QString(int(FileOps::kLargestSettingsFile / 6), QLatin1Char('a'));
    // Four addresses, each longer than a sixth of the bound and written at two hex characters a
    // character, come to more than 8/6 of the bound, so the file would pass it whatever the other
    // settings add.
    for (const QString name : {"Bibliothek", "Antiquariat", "Verlag", "Archiv"})
        urls.append({name, longest});
    Config::SetSearchUrls(urls);

    QString message;
    try {
        Config::Save();
    } catch (const RuntimeException &error) {
        message = error.Message();
    }
    // The message starts with the file's path and the system's text for a file that is too large.
    QVERIFY2(message.startsWith(
                 QStringLiteral("Cannot write '%1': File too large").arg(Config::ConfigFile())),
             qPrintable(message));
    QVERIFY(readFile(Config::ConfigFile()) == before);
    Config::Read();
    QVERIFY(Config::WriteComposer());
    // resetSettings drops the long addresses from the store, so no later test saves them.
    resetSettings();
}

void TestFoundation::genres_defaultFile()
{
    resetSettings();
    // Asking for the path makes the default genre list wherever it is missing.
    const QString path = Config::GenrePicklistFile();
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("genres.dat"));
    const QByteArray bytes = readFile(path);
    // 39 bytes: a line holding one blank (2), Audiobook (10), Audio Drama (12), Comedy (7) and
    // Reading (8), each counted with its line end.
    QCOMPARE(bytes.size(), 39);
    QCOMPARE(bytes, QByteArray(" \nAudiobook\nAudio Drama\nComedy\nReading\n"));

    // Deleted, it is made again at the next ask.
    QFile::remove(path);
    // The returned path is not needed here; the call alone makes the file again.
    Config::GenrePicklistFile();
    QCOMPARE(readFile(path).size(), 39);

    QCOMPARE(QFileInfo(Config::ArtistPicklistFile()).fileName(), QStringLiteral("artists.dat"));
    QCOMPARE(QFileInfo(Config::NarratorPickListFile()).fileName(), QStringLiteral("narrators.dat"));
    QCOMPARE(QFileInfo(Config::PublisherPicklistFile()).fileName(),
             QStringLiteral("publishers.dat"));
    // Only the genre list gets a default file; asking for the author list's path makes nothing.
    QVERIFY(!QFile::exists(Config::ArtistPicklistFile()));
}

void TestFoundation::genres_existingFileUntouched()
{
    resetSettings();
    QDir().mkpath(appFolder());
    const QString path = QDir(appFolder()).filePath(QStringLiteral("genres.dat"));
    // An empty genre list counts as existing, so it is not filled with the defaults.
    writeFile(path, QByteArray());
    Config::GenrePicklistFile();
    QCOMPARE(readFile(path), QByteArray());
}

void TestFoundation::installationGuid()
{
    resetSettings();
    QFile::remove(Config::ConfigFile());
    // With no settings file, the first call makes an identifier and saves it at once.
    const QString guid = Config::InstallationGuid();
    QCOMPARE(guid.size(), 36);
    QVERIFY(readFile(Config::ConfigFile()).contains("InstallationId=" + guid.toUtf8().toHex()));

    const QDateTime written = QFileInfo(Config::ConfigFile()).lastModified();
    QFile::remove(Config::ConfigFile());
    // The identifier is kept in memory: after the file is removed the same value comes back, and
    // nothing is written.
    QCOMPARE(Config::InstallationGuid(), guid);
    QVERIFY(!QFile::exists(Config::ConfigFile())); // the second call writes nothing
    Q_UNUSED(written);

    // A stored empty identifier is replaced.
    writeConfig("InstallationId=\n");
    // writeConfig reads the file again, so the store now holds the empty identifier, which the
    // call replaces with a new one.
    const QString fresh = Config::InstallationGuid();
    QCOMPARE(fresh.size(), 36);
    QVERIFY(fresh != guid);

    // Made from two threads at once: one identifier.
    resetSettings();
    QString a, b;
    QThread *first = QThread::create([&] { a = Config::InstallationGuid(); });
    QThread *second = QThread::create([&] { b = Config::InstallationGuid(); });
    first->start();
    second->start();
    first->wait();
    second->wait();
    delete first;
    delete second;
    // Both threads get the same value: one identifier is made, not two.
    QCOMPARE(a, b);
}

void TestFoundation::distribution_data()
{
    QTest::addColumn<bool>("mac");
    QTest::addColumn<bool>("win");
    QTest::addColumn<int>("expected");
    // The mac marker decides whenever it is present; the win marker counts only on its own, and no
    // marker at all gives 3.
    QTest::newRow("both") << true << true << 2;
    QTest::newRow("mac") << true << false << 2;
    QTest::newRow("win") << false << true << 1;
    QTest::newRow("none") << false << false << 3;
}

void TestFoundation::distribution()
{
    QFETCH(bool, mac);
    QFETCH(bool, win);
    QFETCH(int, expected);
    // The folder is wiped first, so no marker from an earlier row remains.
    resetSettings();
    QDir().mkpath(appFolder());
    if (mac)
        writeFile(QDir(appFolder()).filePath(QStringLiteral("macstore.txt")), "");
    if (win)
        writeFile(QDir(appFolder()).filePath(QStringLiteral("winstore.txt")), "");
    QCOMPARE(Config::Distribution(), expected);
}

// ---- Whole-file text and renaming ---------------------------------------------------------

void TestFoundation::wholeFile_roundTrip_data()
{
    QTest::addColumn<QString>("text");
    // Line ends are kept as written, mixed ones too, and no final line end is added.
    QTest::newRow("mixed line ends, no final") << QStringLiteral("a\r\nb\nc\rd");
    QTest::newRow("final line end") << QStringLiteral("one\n");
    // An empty text leaves an empty file, not the old content.
    QTest::newRow("empty") << QString();
    QTest::newRow("non-latin") << QStringLiteral("Ἀχιλλεύς\n日本語");
}

void TestFoundation::wholeFile_roundTrip()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.dat"));
    // Old content is written first, so the write must replace it rather than append to it.
    writeFile(path, "old content");
    FolderItemExtensions::WriteAllText(path, text);
    // The bytes on disk are exactly the UTF-8 form of the text.
    QCOMPARE(readFile(path), text.toUtf8());
    QCOMPARE(FolderItemExtensions::ReadAllText(path), text);
}

void TestFoundation::wholeFile_readsLatin1_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Bytes that are no valid UTF-8 are read as Latin-1, where 0xFC is ü and 0xC9 is É.
    QTest::newRow("Latin-1") << QByteArray("M\xFCller\n\xC9mile")
                             << QStringLiteral("Müller\nÉmile");
    QTest::newRow("UTF-8") << QByteArray("M\xC3\xBCller\n") << QStringLiteral("Müller\n");
    // A UTF-8 byte-order mark is dropped from the text.
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBFZo\xC3\xAB") << QStringLiteral("Zoë");
    // One stray byte makes the whole file Latin-1: its other letters are read the same way.
    QTest::newRow("UTF-8 letters and a Latin-1 one")
        << QByteArray("\xC3\xA9\xFC") << QStringLiteral("Ã©ü");
}

// Older picklists are Latin-1: read as UTF-8 their letters would become U+FFFD for good.
void TestFoundation::wholeFile_readsLatin1()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("artists.dat"));
    writeFile(path, bytes);
    QCOMPARE(FolderItemExtensions::ReadAllText(path), text);
}

void TestFoundation::wholeFile_onlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // why it is not read; empty when it is
    QTest::addColumn<bool>("replaced");  // whether a write replaces it
    // The reason names the kind of entry that was found.
    const QString notRegular = QStringLiteral("Not a regular file: it is ");
    QTest::newRow("FIFO") << "FIFO" << notRegular + "a FIFO" << false;
    QTest::newRow("device") << "device" << notRegular + "a device" << false;
    // A link is followed, so the reason names the device it leads to.
    QTest::newRow("link to a device") << "link to a device" << notRegular + "a device" << false;
    // A link loop gives the system's own text for ELOOP.
    QTest::newRow("link loop") << "link loop" << qt_error_string(ELOOP) << false;
    // A file of exactly the bound is read whole; one byte more is refused, and both can still be
    // replaced by a write.
    QTest::newRow("at the bound") << "at the bound" << QString() << true;
    QTest::newRow("past the bound") << "past the bound"
                                    << "File too large" << true;
}

// A FIFO is not waited for, a device not read, a link loop not taken for a missing file, and
// none of them is replaced; a regular file is read up to the bound.
void TestFoundation::wholeFile_onlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("genres.dat"));
    // The path in the system's encoding, for the POSIX calls below.
    const QByteArray native = QFile::encodeName(path);
    const QString device = dir.filePath(QStringLiteral("null"));
    // Making a device node needs rights that many accounts lack, so the device rows are skipped
    // where mknod fails.
    if (kind.contains(QLatin1String("device")) &&
        ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        QSKIP("This system makes no device node here.");
    std::optional<FifoWatch> watch;
    if (kind == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        // The watch lets the test check at the end that the read never opened the FIFO.
        watch.emplace(native);
    } else if (kind == QLatin1String("device")) {
        // The device node, made under another name, is moved to the file's path.
        QVERIFY(QFile::rename(device, path));
    } else if (kind == QLatin1String("link to a device")) {
        QVERIFY(QFile::link(device, path));
    } else if (kind == QLatin1String("link loop")) {
        // Two links that point at each other.
        QVERIFY(QFile::link(path, dir.filePath(QStringLiteral("loop"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("loop")), path));
    } else {
        // 0 or 1 byte past the bound, filled with 'a'.
        const qint64 past = kind == QLatin1String("past the bound") ? 1 : 0;
        writeFile(path, QByteArray(FileOps::kLargestSettingsFile + past, 'a'));
    }
    struct stat before;
    // lstat looks at the entry itself rather than a link's target, so its inode and mode show
    // later whether the entry was replaced.
    QCOMPARE(::lstat(native.constData(), &before), 0);
    // The folder's entries are listed now for the compare at the end.
    const QStringList entries = TestHelpers::entriesOf(dir.path());

    if (reason.isEmpty()) {
        // At the bound the whole file comes back, one character for each 'a'.
        QCOMPARE(FolderItemExtensions::ReadAllText(path).size(), FileOps::kLargestSettingsFile);
    } else {
        try {
            FolderItemExtensions::ReadAllText(path);
            QFAIL("read");
        } catch (const IOException &error) {
            QVERIFY2(error.Message().contains(path) && error.Message().contains(reason),
                     qPrintable(error.Message()));
        }
        // The refused entry is not taken for a missing file.
        QVERIFY(!FileOps::isMissing(path));
    }
    if (watch)
        QVERIFY2(!watch->opened(), "the FIFO was opened");
    // Regular files, at or past the bound, are replaced by a write, and the new text lands as
    // UTF-8.
    if (replaced) {
        FolderItemExtensions::WriteAllText(path, QStringLiteral("Hörbuch\n"));
        QCOMPARE(readFile(path), QByteArray("H\xC3\xB6rbuch\n"));
        return;
    }
    // Every other kind refuses the write with an IOException.
    QVERIFY_THROWS_EXCEPTION(IOException,
                             FolderItemExtensions::WriteAllText(path, QStringLiteral("Hörbuch\n")));
    struct stat after;
    QCOMPARE(::lstat(native.constData(), &after), 0);
    // The same inode and mode show that the entry itself was not replaced.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(TestHelpers::entriesOf(dir.path()), entries);
}

namespace {

// The entry that is put in the file's place between the look at it and its open.
struct SwapAtOpen
{
    // The path whose open triggers the swap; all three fields are static, so the plain function
    // used as the hook can reach them.
    static inline QByteArray path;
    static inline QByteArray replacement;
    // The flags of the hooked open, checked by the test afterwards.
    static inline int flags = 0;

    static int open(const char *name, int openFlags, mode_t mode)
    {
        // Only an open of the watched path swaps entries; every other open goes straight to the
        // real call.
        if (path == name) {
            flags = openFlags;
            // rename moves the replacement onto the path, so the open below finds the new entry; a
            // failed rename makes the open fail too.
            if (::rename(replacement.constData(), name) != 0)
                return -1;
        }
        return FileOps::realSystemCalls().open(name, openFlags, mode);
    }
};

} // namespace

void TestFoundation::wholeFile_entrySwappedAtTheOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "FIFO"
                          << "Not a regular file: it is a FIFO";
    QTest::newRow("past the bound") << "past the bound"
                                    << "File too large";
}

// What stands there when it is opened counts, not what stood there when it was looked at: a FIFO
// is not waited for, a large file not read in part.
void TestFoundation::wholeFile_entrySwappedAtTheOpen()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("artists.dat"));
    const QString replacement = dir.filePath(QStringLiteral("replacement"));
    // The file looks regular and small until it is opened.
    writeFile(path, QByteArray("Autor\n"));
    std::optional<FifoWatch> watch;
    if (kind == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(QFile::encodeName(replacement).constData(), 0600), 0);
        // A reader that waited for a writer is let through, so that the test ends.
        watch.emplace(QFile::encodeName(replacement));
    } else {
        // The large file starts with a short valid line and is then stretched to one byte past the
        // bound, so a read in part would see a good start.
        QFile large(replacement);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.write("Autor\n"));
        QVERIFY(large.resize(FileOps::kLargestSettingsFile + 1));
        large.close();
    }
    SwapAtOpen::path = QFile::encodeName(path);
    SwapAtOpen::replacement = QFile::encodeName(replacement);
    // Only the open is hooked; the guard puts the real call back however the test ends.
    FileOps::systemCalls().open = &SwapAtOpen::open;
    const auto restore =
        qScopeGuard([] { FileOps::systemCalls().open = FileOps::realSystemCalls().open; });

    // Cleared, so the check below sees the flags of this read only.
    SwapAtOpen::flags = 0;
    const FileOps::RegularFileRead read = FileOps::readRegularFile(path);
    // The swap did happen: the replacement's name is gone and the path still exists.
    QVERIFY(QFileInfo::exists(path) && !QFileInfo::exists(replacement));
    // Where no writer stands in, as the watch does here, a FIFO would be waited for for ever.
    QVERIFY(SwapAtOpen::flags & O_NONBLOCK);
    QVERIFY2(!read.ok() && read.reason.contains(reason), qPrintable(read.reason));
    // A refused read returns no bytes at all.
    QVERIFY(read.bytes.isEmpty());
}

void TestFoundation::settingsText_writtenOnlyWhereReadBack_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("written");
    // The bound itself is written; one byte more or four times the bound is refused.
    QTest::newRow("at the bound") << FileOps::kLargestSettingsFile << true;
    QTest::newRow("one byte past it") << FileOps::kLargestSettingsFile + 1 << false;
    QTest::newRow("far past it") << FileOps::kLargestSettingsFile * 4 << false;
}

// A settings or picklist file is written only as large as it is read back; past that the old
// file stays, and the reason says why.
void TestFoundation::settingsText_writtenOnlyWhereReadBack()
{
    QFETCH(qint64, size);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("artists.dat"));
    writeFile(path, QByteArray("Autor\n"));
    // Two bytes a letter in UTF-8: the bound is one of bytes, not of letters.
    const QString text = QString(size / 2, QChar(0x00E4)) + QString(size % 2, QLatin1Char('a'));
    // For a size of 7 this gives three ä (6 bytes) and one a, 7 bytes in all.
    QCOMPARE(text.toUtf8().size(), size);
    if (written) {
        FolderItemExtensions::writeSettingsText(path, text);
        // Read back, the text is the same.
        QCOMPARE(FolderItemExtensions::ReadAllText(path), text);
        return;
    }
    try {
        FolderItemExtensions::writeSettingsText(path, text);
        QFAIL("written");
    } catch (const IOException &error) {
        // The message gives the number of bytes that would be written and the bound.
        QVERIFY2(
            error.Message().contains(path) &&
                error.Message().contains(QStringLiteral("File too large: it would hold %1 "
                                                        "bytes, where at most %2 are read back")
                                             .arg(size)
                                             .arg(FileOps::kLargestSettingsFile)),
            qPrintable(error.Message()));
    }
    QCOMPARE(readFile(path), QByteArray("Autor\n"));
    // Only the old file is there: no temporary file was left beside it.
    QCOMPARE(TestHelpers::entriesOf(dir.path()), QStringList{"artists.dat"});
}

void TestFoundation::fullDisk_reasonIsTheSystems_data()
{
    QTest::addColumn<int>("size");
    // Below Qt's write buffer and above it: a short write leaves Qt's error text empty.
    QTest::newRow("small") << 100;
    QTest::newRow("large") << 40000;
}

void TestFoundation::fullDisk_reasonIsTheSystems()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.html"));
    FileOps::AtomicWrite written;
    {
        // The 8-byte limit on file size lasts only for this block, so the checks below run without
        // it.
        const FileSizeLimit full(8);
        QVERIFY(full.ok());
        written = FileOps::writeAtomically(path, QByteArray(size, 'x'));
    }
    QVERIFY(!written.ok());
    // The reason is the system's text for EFBIG, also in the case where Qt's own error text stays
    // empty.
    QCOMPARE(written.reason, qt_error_string(EFBIG));
    QVERIFY(!QFileInfo::exists(path));
    // Hidden entries are listed too, so a temporary file left behind would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestFoundation::fullDisk_writerKeepsOldFile_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("size");
    // Below Qt's write buffer the failure shows only at the flush; above it, at the write.
    for (const char *writer : {"WriteAllText", "Config::Save"}) {
        QTest::addRow("%s, small", writer) << QString::fromLatin1(writer) << 100;
        QTest::addRow("%s, large", writer) << QString::fromLatin1(writer) << 40000;
    }
    // The default genre list is short: 39 bytes.
    QTest::newRow("GenrePicklistFile") << "GenrePicklistFile" << 39;
}

void TestFoundation::fullDisk_writerKeepsOldFile()
{
    QFETCH(QString, writer);
    QFETCH(int, size);
    // A fresh folder, so no genre list exists for the last row.
    resetSettings();
    QDir().mkpath(appFolder());
    const QString text(size, QLatin1Char('x'));
    QString path;
    QByteArray before;
    std::function<void()> write;
    if (writer == QLatin1String("WriteAllText")) {
        path = QDir(appFolder()).filePath(QStringLiteral("artists.dat"));
        before = "old entry\n";
        writeFile(path, before);
        // The lambda captures by reference; path and text live until the end of the test.
        write = [&] { FolderItemExtensions::WriteAllText(path, text); };
    } else if (writer == QLatin1String("Config::Save")) {
        path = Config::ConfigFile();
        Config::SetWriteComposer(true);
        Config::Save();
        before = readFile(path);
        // A search address of the row's size makes the saved file exceed the limit.
        Config::SetSearchUrls({{QStringLiteral("Shop"), text}});
        write = [] { Config::Save(); };
    } else {
        path = QDir(appFolder()).filePath(QStringLiteral("genres.dat"));
        // With no genre list, asking for its path writes the 39-byte default, which the limit
        // stops.
        write = [] { Config::GenrePicklistFile(); };
    }
    const QStringList entriesBefore = QDir(appFolder()).entryList(QDir::Files | QDir::Hidden);
    {
        const FileSizeLimit full(8);
        QVERIFY(full.ok());
        // Every writer must throw; none may fail quietly.
        QVERIFY_THROWS_EXCEPTION(IOException, write());
    }
    // The old file stays whole (no file stays no file), and no temporary file is left.
    QCOMPARE(QFileInfo::exists(path), !before.isEmpty());
    QCOMPARE(readFile(path), before);
    QCOMPARE(QDir(appFolder()).entryList(QDir::Files | QDir::Hidden), entriesBefore);
}

void TestFoundation::atomicWrite_failureKeepsOldFile_data()
{
    QTest::addColumn<FailingCalls::Call>("call");
    QTest::addColumn<int>("fullAfter"); // the bytes a file may hold; -1: no limit
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("oldFile");
    const auto none = FailingCalls::Call::None;
    // Below Qt's write buffer the failure shows only at the flush; above it, at the write.
    QTest::newRow("write fails after 8 bytes") << none << 8 << 100 << true;
    QTest::newRow("write fails after 8 bytes, large") << none << 8 << 40000 << true;
    QTest::newRow("write fails after 8 bytes, no old file") << none << 8 << 100 << false;
    QTest::newRow("fsync") << FailingCalls::Call::Fsync << -1 << 100 << true;
    QTest::newRow("fsync, no old file") << FailingCalls::Call::Fsync << -1 << 100 << false;
}

// A write that fails at any step is an error, and leaves the old file whole (or none where there
// was none) and no new file beside it.
void TestFoundation::atomicWrite_failureKeepsOldFile()
{
    QFETCH(FailingCalls::Call, call);
    QFETCH(int, fullAfter);
    QFETCH(int, size);
    QFETCH(bool, oldFile);
    QTemporaryDir dir;
    // A name with an en dash and an umlaut, so the path goes through the native encoding.
    const QString path = dir.filePath(QStringLiteral("Einstellungen – ü.txt"));
    const QByteArray before = oldFile ? QByteArray("old content") : QByteArray();
    if (oldFile)
        writeFile(path, before);
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    FileOps::AtomicWrite written;
    {
        // FailingCalls makes the chosen system call fail for this block; None makes nothing fail.
        const FailingCalls failing(call);
        std::optional<FileSizeLimit> full;
        if (fullAfter >= 0) {
            // fullAfter becomes the limit on file size for this block.
            full.emplace(rlim_t(fullAfter));
            QVERIFY(full->ok());
        }
        written = FileOps::writeAtomically(path, QByteArray(size, 'x'));
        // Failures are counted only where a call was chosen, which shows the forced call was
        // really reached.
        QCOMPARE(failing.failures() > 0, call != FailingCalls::Call::None);
    }
    QVERIFY(!written.ok());
    QVERIFY(!written.reason.isEmpty());
    QCOMPARE(QFileInfo::exists(path), oldFile);
    QCOMPARE(readFile(path), before);
    // Hidden entries are listed too, so a temporary file left behind would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), entries);
}

void TestFoundation::renameNoReplace_neverReplaces_data()
{
    QTest::addColumn<bool>("exclusive");   // the file system renames without replacing by itself
    QTest::addColumn<QString>("occupant"); // what bears the new name: "", "file", "link"
    QTest::addColumn<FailingCalls::Call>("call");
    QTest::addColumn<int>("result");
    const auto none = FailingCalls::Call::None;
    const auto rename = FailingCalls::Call::Rename;
    // The rows come in two sets of four: in the first the system renames without replacing by
    // itself, in the second the code looks at the name first, and both give the same results.
    QTest::newRow("free name") << true << "" << none << 0;
    QTest::newRow("a file there") << true << "file" << none << int(EEXIST);
    // A dangling link counts as an entry bearing the name, though it leads nowhere.
    QTest::newRow("a dangling link there") << true << "link" << none << int(EEXIST);
    // A forced failure of the rename gives EIO.
    QTest::newRow("the rename fails") << true << "" << rename << int(EIO);
    QTest::newRow("checked, free name") << false << "" << none << 0;
    QTest::newRow("checked, a file there") << false << "file" << none << int(EEXIST);
    QTest::newRow("checked, a dangling link there") << false << "link" << none << int(EEXIST);
    QTest::newRow("checked, the rename fails") << false << "" << rename << int(EIO);
}

// Also where the file system cannot rename without replacing, and the name is checked first, an
// entry that bears the new name stays as it is.
// A write that takes nothing and says nothing must end the loop with an error, not spin.
void TestFoundation::writeAll_writeThatTakesNothingIsAnError()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("out")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The guard brings all the real calls back if a check fails early.
    const auto restore = qScopeGuard([] { FileOps::systemCalls() = FileOps::realSystemCalls(); });
    // A write that reports 0 bytes taken and no error.
    FileOps::systemCalls().write = [](int, const void *, size_t) -> ssize_t { return 0; };
    // writeAll answers with an errno value, here EIO; 0 means that every byte was written.
    QCOMPARE(FileOps::writeAll(file.handle(), QByteArrayView("bytes")), EIO);
    FileOps::systemCalls() = FileOps::realSystemCalls();
    QCOMPARE(FileOps::writeAll(file.handle(), QByteArrayView("bytes")), 0);
    // An empty view writes nothing and succeeds.
    QCOMPARE(FileOps::writeAll(file.handle(), QByteArrayView()), 0);
    file.close();
    // Five bytes on disk: the hooked write added none, the real one wrote "bytes" once, and the
    // empty one nothing.
    QCOMPARE(file.size(), 5);
}

void TestFoundation::renameNoReplace_neverReplaces()
{
    QFETCH(bool, exclusive);
    QFETCH(QString, occupant);
    QFETCH(FailingCalls::Call, call);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Kapitel 1.mp3"));
    const QString target = dir.filePath(QStringLiteral("Kapitel 2.mp3"));
    writeFile(source, "audio");
    if (occupant == QLatin1String("file"))
        writeFile(target, "other audio");
    else if (occupant == QLatin1String("link"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), target));

    int renamed = -1;
    {
        FailingCalls failing(call);
        // withoutExclusiveRename takes away the system's own rename without replacing, so the path
        // that checks the name first is used.
        if (!exclusive)
            failing.withoutExclusiveRename();
        renamed = FileOps::renameNoReplace(source, target);
    }
    QCOMPARE(renamed, result);
    if (result == 0) {
        QVERIFY(!QFileInfo::exists(source));
        QCOMPARE(readFile(target), QByteArray("audio"));
        return;
    }
    // On any error the source keeps its content, and the occupant stays as it was: file, link or
    // nothing.
    QCOMPARE(readFile(source), QByteArray("audio"));
    if (occupant == QLatin1String("file"))
        QCOMPARE(readFile(target), QByteArray("other audio"));
    else if (occupant == QLatin1String("link"))
        QCOMPARE(QFileInfo(target).symLinkTarget(), dir.filePath(QStringLiteral("nowhere")));
    else
        QVERIFY(!QFileInfo(target).exists() && !QFileInfo(target).isSymLink());
}

void TestFoundation::wholeFile_missingFileThrows()
{
    QTemporaryDir dir;
    // Reading a missing file throws rather than giving empty text.
    QVERIFY_THROWS_EXCEPTION(IOException,
                             FolderItemExtensions::ReadAllText(dir.filePath(QStringLiteral("no"))));
    // Writing below folders that do not exist throws, and the folders are not made.
    QVERIFY_THROWS_EXCEPTION(IOException, FolderItemExtensions::WriteAllText(
                                              dir.filePath(QStringLiteral("no/such/file")), "x"));
}

void TestFoundation::renameTo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mp3"));
    writeFile(path, "audio");
    // RenameTo takes a bare name and returns the new full path in the same folder.
    const QString renamed = FolderItemExtensions::RenameTo(path, QStringLiteral("Глава 1.mp3"));
    QCOMPARE(renamed, dir.filePath(QStringLiteral("Глава 1.mp3")));
    QCOMPARE(readFile(renamed), QByteArray("audio"));
    QVERIFY(!QFile::exists(path));
    // Renaming to its own name is no error.
    QCOMPARE(FolderItemExtensions::RenameTo(renamed, QStringLiteral("Глава 1.mp3")), renamed);
}

void TestFoundation::renameTo_errors_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("sourceExists");
    QTest::addColumn<int>("errorNumber");

    // The numbers match the texts in folderItemException_data: 101 is File not found and 105
    // Invalid filename.
    QTest::newRow("target exists") << "b.mp3" << true << int(EEXIST);
    QTest::newRow("source missing") << "c.mp3" << false << 101;
    // A name with a path part and an empty name are both invalid.
    QTest::newRow("path in name") << "../c.mp3" << true << 105;
    QTest::newRow("empty name") << "" << true << 105;
}

void TestFoundation::renameTo_errors()
{
    QFETCH(QString, newName);
    QFETCH(bool, sourceExists);
    QFETCH(int, errorNumber);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a.mp3"));
    if (sourceExists)
        writeFile(source, "audio a");
    // b.mp3 exists in every row, so the target-exists row has its occupant.
    writeFile(dir.filePath(QStringLiteral("b.mp3")), "audio b");
    try {
        FolderItemExtensions::RenameTo(source, newName);
        QFAIL("no exception");
    } catch (const FolderItemExtensions::FolderItemException &e) {
        QCOMPARE(e.ErrorNumber(), errorNumber);
        // The message begins with the old and new names and a blank, ahead of the reason text.
        QVERIFY2(
            e.Message().startsWith(QStringLiteral("Cannot rename 'a.mp3' to '%1'. ").arg(newName)),
            qPrintable(e.Message()));
    }
    // Nothing was replaced or moved.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("b.mp3"))), QByteArray("audio b"));
    if (sourceExists)
        QCOMPARE(readFile(source), QByteArray("audio a"));
}

// A file system that ignores letter case shows the file itself under the new spelling; a second
// name of the same file (a hard link) looks the same to the rename.
void TestFoundation::renameTo_sameFileUnderAnotherCase()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Kapitel 1.mp3"));
    const QString spelling = dir.filePath(QStringLiteral("kapitel 1.mp3"));
    writeFile(source, "audio");
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(spelling);
    // A hard link gives the second spelling the same inode, which is how a file system that
    // ignores letter case shows it.
    QVERIFY(::link(from.constData(), to.constData()) == 0);
    QString renamed;
    try {
        renamed = FolderItemExtensions::RenameTo(source, QStringLiteral("kapitel 1.mp3"));
    } catch (const FolderItemExtensions::FolderItemException &e) {
        QFAIL(qPrintable(e.Message()));
    }
    // The returned path has the new spelling.
    QCOMPARE(renamed, spelling);
    QCOMPARE(readFile(renamed), QByteArray("audio"));
}

namespace {

// A file system that ignores letter case and shows each spelling of a name with an inode of its
// own (exFAT through FUSE), over a real folder: a name finds the entry that equals it but for
// letter case.
QByteArray caseInsensitiveEntry(const char *path)
{
    const QFileInfo info(QFile::decodeName(path));
    // All entries, hidden and system ones included, so any spelling is found.
    const QStringList names =
        info.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return QFile::encodeName(info.dir().filePath(name));
    }
    // With no match the path comes back as given, so the real lstat reports it missing.
    return path;
}

int caseInsensitiveLstat(const char *path, struct stat *info)
{
    // The real lstat of the matching entry supplies its type, size and mode.
    if (FileOps::realSystemCalls().lstat(caseInsensitiveEntry(path).constData(), info) != 0)
        return -1;
    // The inode is replaced by a hash of the spelled name, so two spellings of one file show
    // different inodes.
    info->st_ino = ino_t(qHash(QFileInfo(QFile::decodeName(path)).fileName()));
    return 0;
}

// Without an exclusive rename of its own, as FUSE drivers often are.
int noExclusiveRename(const char *, const char *)
{
    // ENOSYS tells the caller that no such rename exists, so it must take another way.
    errno = ENOSYS;
    return -1;
}

// The real calls back when the test ends.
struct CaseInsensitiveFileSystem
{
    CaseInsensitiveFileSystem()
    {
        // Only the rename without replacing and lstat are hooked; every other call stays real.
        FileOps::systemCalls().renameNoReplace = noExclusiveRename;
        FileOps::systemCalls().lstat = caseInsensitiveLstat;
    }
    // The destructor puts back all the real calls at once.
    ~CaseInsensitiveFileSystem() { FileOps::systemCalls() = FileOps::realSystemCalls(); }
    // Not copyable, so the calls are put back exactly once.
    CaseInsensitiveFileSystem(const CaseInsensitiveFileSystem &) = delete;
    CaseInsensitiveFileSystem &operator=(const CaseInsensitiveFileSystem &) = delete;
};

} // namespace

void TestFoundation::renameTo_newCaseThroughTemporaryName_data()
{
    QTest::addColumn<bool>("caseInsensitive"); // else the other spelling is another file

    QTest::newRow("each spelling with an inode of its own") << true;
    QTest::newRow("another file under the new spelling") << false;
}

// A new letter case on a file system that shows the file under each spelling as another inode
// goes through a temporary name; where the new spelling is truly another file, nothing is
// replaced and the file keeps its name.
void TestFoundation::renameTo_newCaseThroughTemporaryName()
{
    QFETCH(bool, caseInsensitive);
    QTemporaryDir dir;
    // Both spellings hold letters beyond ASCII, so the case comparison must cover Ä and ä.
    const QString source = dir.filePath(QStringLiteral("Kapitel 1 – Ä.mp3"));
    const QString spelling = dir.filePath(QStringLiteral("kapitel 1 – ä.mp3"));
    writeFile(source, "audio");
    // Without the hooks, the other spelling is a real second file.
    if (!caseInsensitive)
        writeFile(spelling, "other");
    std::unique_ptr<CaseInsensitiveFileSystem> fileSystem;
    if (caseInsensitive)
        fileSystem = std::make_unique<CaseInsensitiveFileSystem>();

    QString renamed;
    QString error;
    try {
        renamed = FolderItemExtensions::RenameTo(source, QStringLiteral("kapitel 1 – ä.mp3"));
    } catch (const FolderItemExtensions::FolderItemException &e) {
        error = e.Message();
    }
    // The real calls come back before the checks.
    fileSystem.reset();
    const QStringList entries =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (caseInsensitive) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(renamed, spelling);
        // One entry only: no temporary name is left behind.
        QCOMPARE(entries, QStringList{QStringLiteral("kapitel 1 – ä.mp3")});
        QCOMPARE(readFile(spelling), QByteArray("audio"));
        return;
    }
    QVERIFY(!error.isEmpty());
    // Both files remain, and each keeps its content.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(readFile(source), QByteArray("audio"));
    QCOMPARE(readFile(spelling), QByteArray("other"));
}

void TestFoundation::folderItemException_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("suffix");
    // Each of the numbers 100 to 105 adds a fixed text after the message and a blank.
    QTest::newRow("100") << 100 << "Destination does not exist.";
    QTest::newRow("101") << 101 << "File not found.";
    QTest::newRow("102") << 102 << "Access denied.";
    QTest::newRow("103") << 103 << "Out of memory.";
    QTest::newRow("104") << 104 << "File is in use.";
    QTest::newRow("105") << 105 << "Invalid filename.";
}

void TestFoundation::folderItemException()
{
    QFETCH(int, number);
    QFETCH(QString, suffix);
    const FolderItemExtensions::FolderItemException e(QStringLiteral("Cannot rename 'x' to 'y'."),
                                                      number);
    QCOMPARE(e.ErrorNumber(), number);
    QCOMPARE(e.Message(), QStringLiteral("Cannot rename 'x' to 'y'. ") + suffix);

    // Any other number adds the code, a reference page and the system's text for it; 17 ends in
    // File exists here.
    const FolderItemExtensions::FolderItemException other(QStringLiteral("m"), 17);
    QVERIFY(other.Message().startsWith(QStringLiteral("m Code: 17 (see http")));
    QVERIFY(other.Message().endsWith(QStringLiteral(") File exists")));
}

void TestFoundation::folderItemException_systemReason_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << ENOSPC << "No space left on device";
    QTest::newRow("read-only") << EROFS << "Read-only file system";
    QTest::newRow("too big") << EFBIG << "File too large";
}

void TestFoundation::folderItemException_systemReason()
{
    QFETCH(int, number);
    QFETCH(QString, reason);
    // System numbers take the code, then the reference, then the system's own text.
    const FolderItemExtensions::FolderItemException e(QStringLiteral("Cannot move 'a' to 'b'."),
                                                      number);
    // The page lists this system's numbers, where 28 is a full disk.
    QCOMPARE(e.Message(),
             QStringLiteral("Cannot move 'a' to 'b'. Code: %1 "
                            "(see https://man7.org/linux/man-pages/man3/errno.3.html) %2")
                 .arg(number)
                 .arg(reason));
}

void TestFoundation::fileExists()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    writeFile(dir.filePath(QStringLiteral("f.txt")), "x");
    // A folder counts as existing, as a file does.
    QVERIFY(Helpers::FileExists(QStringLiteral("sub"), dir.path()));
    QVERIFY(Helpers::FileExists(QStringLiteral("f.txt"), dir.path()));
    QVERIFY(!Helpers::FileExists(QStringLiteral("g.txt"), dir.path()));
}

// ---- Palette ------------------------------------------------------------------------------

void TestFoundation::palette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QList<QRgb>>("expected");
    // Order: ControlDisabled, ControlFrame, ControlLightBackground, Highlight, ListRow,
    // ListRowAlternative, TextAlternative, TextBackgoundDisabled, TextBackground,
    // TextForegroundDisabled, TextHeader, TextHyperlink, TextWarning, WindowBackground.
    QTest::newRow("dark") << true << QList<QRgb>{0x373737, 0x414141, 0x292929, 0x073F80, 0x1D1D1D,
                                                 0x242424, 0x83BEFE, 0x2D2D2D, 0x363636, 0xE6E6E6,
                                                 0x999999, 0x073F80, 0xFC6665, 0x333333};
    QTest::newRow("light") << false << QList<QRgb>{0xCCCCCC, 0xB3B3B3, 0xF0F0F2, 0x93B5E6, 0xFFFFFF,
                                                   0xE6E6E6, 0x1D4E80, 0xF6F6F6, 0xFFFEFE, 0x676767,
                                                   0x4C4C4C, 0x073F80, 0x800002, 0xF5F6F7};
}

void TestFoundation::palette()
{
    QFETCH(bool, dark);
    QFETCH(QList<QRgb>, expected);
    // The override fixes dark or light mode whatever the application palette is; cleanup clears
    // it.
    Colors::SetDarkModeOverride(dark);
    QCOMPARE(Colors::DarkMode(), dark);
    const QList<QColor> actual{Colors::ControlDisabled(),
                               Colors::ControlFrame(),
                               Colors::ControlLightBackground(),
                               Colors::Highlight(),
                               Colors::ListRow(),
                               Colors::ListRowAlternative(),
                               Colors::TextAlternative(),
                               Colors::TextBackgoundDisabled(),
                               Colors::TextBackground(),
                               Colors::TextForegroundDisabled(),
                               Colors::TextHeader(),
                               Colors::TextHyperlink(),
                               Colors::TextWarning(),
                               Colors::WindowBackground()};
    for (int i = 0; i < actual.size(); ++i) {
        // Every colour is fully opaque.
        QCOMPARE(actual[i].alpha(), 255);
        // rgb() holds the alpha in its top byte, so only the low 24 bits are compared.
        QCOMPARE(actual[i].rgb() & 0xFFFFFF, expected[i]);
    }
    if (dark) {
        QCOMPARE(Colors::ControlBackground().rgb() & 0xFFFFFF, 0x333333u);
        QCOMPARE(Colors::TextForeground().rgb() & 0xFFFFFF, 0xE6E6E6u);
    } else {
        // In light mode the control background and the text follow the application palette rather
        // than fixed values.
        QCOMPARE(Colors::ControlBackground(), QGuiApplication::palette().color(QPalette::Window));
        QCOMPARE(Colors::TextForeground(), QGuiApplication::palette().color(QPalette::WindowText));
    }
}

void TestFoundation::palette_followsApplicationPalette()
{
    // Saved so that the original palette can be set back at the end.
    const QPalette original = QGuiApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x202020));
    dark.setColor(QPalette::WindowText, QColor(0xEEEEEE));
    // A dark window colour with light text makes DarkMode true without any override.
    QGuiApplication::setPalette(dark);
    QVERIFY(Colors::DarkMode());
    QCOMPARE(Colors::WindowBackground().rgb() & 0xFFFFFF, 0x333333u);

    QPalette light;
    light.setColor(QPalette::Window, QColor(0xF0F0F0));
    light.setColor(QPalette::WindowText, QColor(0x101010));
    QGuiApplication::setPalette(light);
    QVERIFY(!Colors::DarkMode());
    QCOMPARE(Colors::TextForeground().rgb() & 0xFFFFFF, 0x101010u); // the system's text colour
    // The original palette is set back for the tests that follow.
    QGuiApplication::setPalette(original);
}

// ---- Texts --------------------------------------------------------------------------------

void TestFoundation::texts_defaultsAndTranslations()
{
    // No translation: the default text.
    QCOMPARE(StringResources::kMenu_FileOpen(QStringLiteral("xx")), QStringLiteral("&Open..."));
    // A translation in the asked language wins; a key it lacks falls back to the default.
    Texts::installTable(QStringLiteral("de"), {{QStringLiteral("StringResources.kMenu_FileOpen"),
                                                QStringLiteral("Ö&ffnen...")}});
    QCOMPARE(StringResources::kMenu_FileOpen(QStringLiteral("de")), QStringLiteral("Ö&ffnen..."));
    QCOMPARE(StringResources::kMenu_FileExit(QStringLiteral("de")), QStringLiteral("&Exit"));
    QCOMPARE(StringResources::kMenu_FileOpen(QStringLiteral("en")), QStringLiteral("&Open..."));
    // The same key answers the same text every time within a run.
    QCOMPARE(StringResources::kToolbar_Caption_Play(), StringResources::kToolbar_Caption_Play());
    // No default and no translation: empty.
    QCOMPARE(StringResources::kToolbar_HelpText_Open(QStringLiteral("en")), QString());
    // Nested owner: the key is the class's own name.
    Texts::installTable(QStringLiteral("fr"),
                        {{QStringLiteral("FolderItemException.kText_AccessDenied"),
                          QStringLiteral("Accès refusé.")}});
    // The key is built from the nested class's own name, not from its owner's.
    QCOMPARE(FolderItemExtensions::FolderItemException::kText_AccessDenied(QStringLiteral("fr")),
             QStringLiteral("Accès refusé."));
}

void TestFoundation::texts_sharedDefaults()
{
    using namespace StringResources;
    const QString en = QStringLiteral("en");
    QCOMPARE(kMenu_FileAppend(en), QStringLiteral("&Append\u2026"));
    QCOMPARE(kMenu_FileOpen(en), QStringLiteral("&Open..."));
    QCOMPARE(kMenu_HelpAbout(en), QStringLiteral("About..."));
    QCOMPARE(kToolbar_Helptext_Locked(en),
             QStringLiteral("Locked: tag-changes will be applied to all files.\r"
                            "Unlockec: tag-changes will be applied to selected file only. "));
    QCOMPARE(kToolbar_HelpText_Play(en),
             QStringLiteral("Plays the current selected track from its beginning. \rPlease not: "
                            "Only pre-listing of the track, will stop after each track "
                            "automatically."));
    // Some captions share their text with another key, so both keys must give the same text.
    QCOMPARE(kToolbar_Caption_CancelAction(en), kButtonText_Cancel(en));
    QCOMPARE(kToolbar_Caption_Save(en), kMenu_Save(en));
    const QStringList toolbar{
        kToolbar_Caption_Open(en),   kToolbar_Caption_Save(en),         kToolbar_Caption_Clear(en),
        kToolbar_Caption_Reload(en), kToolbar_Caption_CancelAction(en), kToolbar_Caption_Search(en),
        kToolbar_Caption_Play(en),   kToolbar_Caption_Locked(en),       kMenu_HelpHelp(en)};
    // The nine captions, compared as one list.
    QCOMPARE(toolbar, (QStringList{"Open...", "Save...", "Clear", "Reload", "Cancel", "Search",
                                   "Play", "Locked", "Help"}));
    // The default genre text is the same 39-byte list that genres_defaultFile finds on disk.
    QCOMPARE(Config::kTextDefaultGenre(en).toUtf8().size(), 39);
}

// ---- File types and images ----------------------------------------------------------------

void TestFoundation::fileTypes()
{
    // All() joins the type names of a set with ';'.
    QCOMPARE(ImageFileTypes::All(), QStringLiteral("Image (.png);Image (.jpg)"));
    QCOMPARE(AudioFileTypes::All(), QStringLiteral("Audio/MP3;special/folder"));
    // Extensions are joined with ';' and keep their dots.
    QCOMPARE(ImageFileTypes::Jpeg().Extensions, QStringLiteral(".jfif;.jpe;.jpeg;.jpg"));
    QCOMPARE(AudioFileTypes::Mp3().MacType, QStringLiteral("Mp3 "));
    QCOMPARE(AudioFileTypes::SpecialFolder().ConformsTo, QStringLiteral(", public.data"));
    QVERIFY(AudioFileTypes::SpecialFolder().Extensions.isEmpty());
    QVERIFY(AudioFileTypes::SpecialFolder().UTI.isEmpty());
    // The filters below come out the same after this second registration.
    FileTypes::registerAll(); // a second registration changes nothing
    // Each filter lists a type's extensions as wildcards; the folder type has none and gets no
    // filter.
    QCOMPARE(FileTypes::dialogNameFilters(AudioFileTypes::All()),
             QStringList{QStringLiteral("Audio/MP3 (*.mp3)")});
    QCOMPARE(FileTypes::dialogNameFilters(ImageFileTypes::All()).size(), 2);
    // One filter for the whole set comes first; a set of one type needs none.
    QCOMPARE(FileTypes::dialogNameFilters(ImageFileTypes::All(), ImageFileTypes::displayName()),
             (QStringList{QStringLiteral("Images (*.png *.jfif *.jpe *.jpeg *.jpg)"),
                          QStringLiteral("Image (.png) (*.png)"),
                          QStringLiteral("Image (.jpg) (*.jfif *.jpe *.jpeg *.jpg)")}));
    // In the audio set only one type has a filter, so no filter for the whole set is added.
    QCOMPARE(FileTypes::dialogNameFilters(AudioFileTypes::All(), QStringLiteral("Audio")),
             QStringList{QStringLiteral("Audio/MP3 (*.mp3)")});
}

void TestFoundation::fileTypes_typeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<bool>("image");
    QTest::newRow("mp3") << "a.mp3"
                         << "Audio/MP3" << true << false;
    // Extensions are matched without regard to letter case.
    QTest::newRow("MP3 in capitals") << "B.MP3"
                                     << "Audio/MP3" << true << false;
    QTest::newRow("jfif") << "c.jfif"
                          << "Image (.jpg)" << false << true;
    QTest::newRow("jpe") << "c.jpe"
                         << "Image (.jpg)" << false << true;
    QTest::newRow("jpeg") << "c.jpeg"
                          << "Image (.jpg)" << false << true;
    QTest::newRow("png") << "d.png"
                         << "Image (.png)" << false << true;
    // A type the program does not know gives an empty name, and neither set accepts it.
    QTest::newRow("m4a") << "e.m4a"
                         << "" << false << false;
    // The extension decides, not a word in the name.
    QTest::newRow("mp3 in name only") << "mp3.txt"
                                      << "" << false << false;
    // A folder whose name ends in .mp3 is the folder type, and the audio set accepts it.
    QTest::newRow("folder") << "folder.mp3"
                            << "special/folder" << true << false;
}

void TestFoundation::fileTypes_typeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(bool, audio);
    QFETCH(bool, image);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // Only the folder row makes a folder; every other row makes a small file.
    if (QTest::currentDataTag() == QLatin1String("folder"))
        QDir().mkdir(path);
    else
        writeFile(path, "x");
    QCOMPARE(FileTypes::typeNameOf(path), type);
    QCOMPARE(FileTypes::accepts(AudioFileTypes::All(), path), audio);
    QCOMPARE(FileTypes::accepts(ImageFileTypes::All(), path), image);
}

void TestFoundation::images()
{
    // The one-pixel image is exactly 1 by 1.
    QCOMPARE(AppImages::img1Pixel().size(), QSize(1, 1));
// The image-list macro calls CHECK_IMAGE once for each image name, so every listed image must
// load.
#define CHECK_IMAGE(Name) QVERIFY2(!AppImages::Name().isNull(), #Name);
    CORVELLA_APP_IMAGES(CHECK_IMAGE)
#undef CHECK_IMAGE
    // Opened once: later reads share the same pixels.
    QCOMPARE(AppImages::imgPlay().constBits(), AppImages::imgPlay().constBits());
    // A missing resource gives nothing, every time.
    QVERIFY(AppImages::image(QStringLiteral("imgDoesNotExist")).isNull());
    // Asked a second time, the missing name still gives nothing.
    QVERIFY(AppImages::image(QStringLiteral("imgDoesNotExist")).isNull());
}

void TestFoundation::allocatorTunables_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("tuned");
    // The program's own tunables text, which the rows add to or find in the user's value.
    const QByteArray ours(AllocatorTuning::kTunables);
    QTest::newRow("nothing set") << QByteArray() << ours;
    // The user's settings come first, then a colon, then the program's own.
    QTest::newRow("other settings kept")
        << QByteArray("glibc.malloc.arena_max=2") << QByteArray("glibc.malloc.arena_max=2:") + ours;
    // The user's own choice of huge pages stands, and then nothing restarts.
    QTest::newRow("huge pages set by the user")
        << QByteArray("glibc.malloc.hugetlb=0:glibc.malloc.arena_max=2") << QByteArray();
    // An empty result means there is nothing to change.
    QTest::newRow("tuned already") << ours << QByteArray();
}

// The allocator's settings are added to what the user set, and taken out again as they came.
void TestFoundation::allocatorTunables()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, tuned);
    QCOMPARE(AllocatorTuning::tunedValue(given), tuned);
    // untunedValue must give back exactly the user's text.
    if (!tuned.isEmpty())
        QCOMPARE(AllocatorTuning::untunedValue(tuned), given);
    // A value without the program's part comes back as it was.
    QCOMPARE(AllocatorTuning::untunedValue(QByteArray("glibc.malloc.arena_max=2")),
             QByteArray("glibc.malloc.arena_max=2"));
}

// The class is declared in this file with Q_OBJECT, so its meta-object code comes from the moc
// file included below.
CORVELLA_TEST_GUI_MAIN(TestFoundation)
#include "tst_foundation.moc"
