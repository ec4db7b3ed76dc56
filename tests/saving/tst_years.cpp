// The year typed into its field and saved, through the real main window, in books of every tag
// version: one rule for all of them. A year no tag can hold starts no save; any other reaches
// every frame that holds a year, in every tag; the year a file shows, typed again, keeps its date.
// A year the files hold that no tag could take as a new one stops no save of the book.

#include "tst_saving.h"

#include "model/taglib.h"
#include "support/modalanswer.h"
#include "support/readback.h"
#include "support/tagbytes.h"
#include "widgets/buttontextfield.h"
#include "widgets/controlextensions.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"
#include "widgets/listboxcolumn.h"
#include "widgets/windowmsg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

namespace Raw = Mp3Synth::Raw;

constexpr int kTracks = 3;

// The ID3v2 version of a track's file in a book of that form, 0 for none.
int versionOf(const QString &form, int track)
{
    if (form == QLatin1String("mixed versions"))
        return 5 - track;
    if (form == QLatin1String("ID3v1 alone"))
        return 0;
    return form.mid(3, 1).toInt();
}

QByteArray textFrame(int version, const char *v22Id, const char *id, const QString &text)
{
    return Raw::frame(version, version == 2 ? v22Id : id, Raw::textBody({text}));
}

// Each version's frames of the year 2004, with its day (and, in v2.4, a full date), and the year
// frame of v2.3 beside it where the form says so.
QByteArray yearFrames(int version, bool withTyer)
{
    if (version == 4)
        return textFrame(4, "", "TDRC", QStringLiteral("2004-05-03")) +
               (withTyer ? textFrame(4, "", "TYER", QStringLiteral("2004")) : QByteArray());
    return textFrame(version, "TYE", "TYER", QStringLiteral("2004")) +
           textFrame(version, "TDA", "TDAT", QStringLiteral("0305"));
}

QByteArray fileBytes(const QString &form, int track, const QByteArray &audio)
{
    const int version = versionOf(form, track);
    const QByteArray title = QStringLiteral("Kapitel %1").arg(track).toLatin1();
    const QByteArray id3v1 = Raw::id3v1(title, "Anton Tschechow", "Die Steppe", "2004", {}, track);
    if (version == 0)
        return audio + id3v1;
    const QByteArray frames =
        textFrame(version, "TT2", "TIT2", QString::fromLatin1(title)) +
        textFrame(version, "TP1", "TPE1", QStringLiteral("Anton Tschechow")) +
        textFrame(version, "TAL", "TALB", QStringLiteral("Die Steppe")) +
        textFrame(version, "TRK", "TRCK", QStringLiteral("%1/%2").arg(track).arg(kTracks)) +
        textFrame(version, "TCO", "TCON", QStringLiteral("Hörbuch")) +
        yearFrames(version, form.contains(QLatin1String("TYER")));
    return Raw::tag(version, frames, 32) + audio +
           Raw::apeTag({Raw::apeItem("Title", title), Raw::apeItem("Year", "2004")}, false) + id3v1;
}

// Every frame that holds a year, in the names of its version, with its text.
QStringList yearFrameTexts(const QByteArray &fileBytes)
{
    QStringList texts;
    for (const TagBytes::Frame &frame : TagBytes::parse(fileBytes).id3v2.frames) {
        if (frame.id == "TYE" || frame.id == "TYER" || frame.id == "TDRC")
            texts.append(QString::fromLatin1(frame.id) + QLatin1Char('=') +
                         TagBytes::texts(frame.data).join(QLatin1Char('|')));
    }
    return texts;
}

QStringList apeYears(const QByteArray &fileBytes)
{
    QStringList years;
    for (const TagBytes::ApeItem &item : TagBytes::parse(fileBytes).ape.items) {
        if (item.key.toUpper() == "YEAR")
            years += TagBytes::apeTexts(item);
    }
    return years;
}

QString yearCell(ListBox *list, int row)
{
    for (int column = 0; column < list->columnCount(); ++column) {
        const auto tag = ControlExtensions::columnTag(list, column);
        if (tag && tag->Name == QLatin1String("year"))
            return list->topLevelItem(row)->text(column);
    }
    return QStringLiteral("<no year column>");
}

const QStringList kForms = {QStringLiteral("v2.2"),        QStringLiteral("v2.3"),
                            QStringLiteral("v2.4"),        QStringLiteral("v2.4 holding TYER"),
                            QStringLiteral("ID3v1 alone"), QStringLiteral("mixed versions")};

} // namespace

void TestSaving::typedYearInEveryVersion_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("year");   // what the field passes on
    QTest::addColumn<bool>("writable"); // a tag can hold it

    const struct
    {
        const char *typed;
        qint64 year;
        bool writable;
    } years[] = {{"2021", 2021, true}, {"2019-05-01", 2019, true},    {"", 0, true},
                 {"2004", 2004, true}, {"20190501", 20190501, false}, {"12345", 12345, false},
                 {"-5", -5, false}};
    for (const QString &form : kForms) {
        for (const auto &year : years) {
            QTest::addRow("%s, \"%s\"", qPrintable(form), year.typed)
                << form << QString::fromLatin1(year.typed) << year.year << year.writable;
        }
    }
}

void TestSaving::typedYearInEveryVersion()
{
    QFETCH(QString, form);
    QFETCH(QString, typed);
    QFETCH(qint64, year);
    QFETCH(bool, writable);
    Mp3Synth::Options options;
    options.seconds = 0.3;
    const QByteArray audio = Mp3Synth::mpegStream(options);
    QStringList files;
    QList<QByteArray> originals;
    for (int track = 1; track <= kTracks; ++track) {
        files.append(QDir(bookFolder()).filePath(chapterName(track)));
        originals.append(fileBytes(form, track, audio));
        QVERIFY(writeBytes(files.last(), originals.last()));
    }
    CHECKED(load(bookFolder()));
    ListBox *list = Access::list(*m_window);
    for (int row = 0; row < kTracks; ++row)
        QCOMPARE(yearCell(list, row), QStringLiteral("2004"));

    // Typed as the user types: every key goes into every track of the locked book.
    QLineEdit *field = Access::field(*m_window, QStringLiteral("tbYear"))->TextField1();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
    for (int row = 0; row < kTracks; ++row)
        QCOMPARE(yearCell(list, row), QString::number(year));

    auto message = std::make_shared<MessageSeen>();
    bool onlyOk = false;
    bool saveDialogShown = false;
    if (writable) {
        answerSaveDialog({0, false, false, QString()});
    } else {
        ModalAnswer::whenShown([message, &onlyOk](QWidget *shown) {
            auto *box = qobject_cast<WindowMsg *>(shown);
            if (!box) {
                shown->close();
                return;
            }
            onlyOk = !box->btnCancel->isVisible() && box->btnOk->isVisible();
            message->shown = true;
            message->caption = box->lbCaption->text();
            message->message = box->lbMessage->text();
            QTest::mouseClick(box->btnOk, Qt::LeftButton);
        });
        ModalAnswer::whenShown([&saveDialogShown](QWidget *shown) {
            saveDialogShown = true;
            shown->close();
        });
    }
    CHECKED(clickSave());

    FooterControl *footer = Access::footer(*m_window);
    if (!writable) {
        const QString finding =
            QStringLiteral("'Year' cannot be saved as %1: a year is a number from 0 to 9999.")
                .arg(year);
        QVERIFY(message->shown);
        QVERIFY(onlyOk);
        QVERIFY(!saveDialogShown);
        QCOMPARE(message->caption, QStringLiteral("ID3 Tag Validation"));
        QCOMPARE(message->message,
                 QStringLiteral("One or more tags hold values that cannot be saved.\n-> ") +
                     finding + QStringLiteral("\nPlease correct them and save again."));
        QCOMPARE(footer->StatusText(), finding);
        QVERIFY(footer->StatusAsError);
        QVERIFY(Access::HasChanges(*m_window));
        for (int i = 0; i < kTracks; ++i)
            QVERIFY2(readFile(files.at(i)) == originals.at(i), qPrintable(files.at(i)));
        return;
    }
    QVERIFY(!ModalAnswer::pending());
    verifyIdle(QStringLiteral("Changes saved."), false);
    const QString text = year == 0 ? QString() : QString::number(year);
    for (int i = 0; i < kTracks; ++i) {
        const QString &file = files.at(i);
        const QByteArray saved = readFile(file);
        QCOMPARE(yearCell(list, i), QString::number(year));
        // Typed again, the year the file shows keeps the date it holds; a file of no ID3v2 tag
        // gets one that holds it.
        const QStringList frames = yearFrameTexts(saved);
        if (year == 2004 && versionOf(form, i + 1) != 0) {
            QCOMPARE(frames, yearFrameTexts(originals.at(i)));
        } else {
            QCOMPARE(frames.isEmpty(), year == 0);
            for (const QString &frame : frames)
                QCOMPARE(frame.section(QLatin1Char('='), 1), text);
        }
        QCOMPARE(TagBytes::id3v1Text(TagBytes::parse(saved).id3v1.year), text);
        QCOMPARE(apeYears(saved),
                 versionOf(form, i + 1) == 0 || year == 0 ? QStringList() : QStringList{text});
        const ReadBack::FileTags read = ReadBack::read(file);
        QCOMPARE(qint64(read.year), year);
        QCOMPARE(qint64(read.id3v1.year), year);
        const auto reread = TagLib().ReadTags(file);
        QVERIFY(reread);
        QCOMPARE(reread->Year, year);
    }
}

namespace {

// A track of a book whose files hold a year no tag could take as a new one: in a v2.4 TDRC, a
// v2.3 TYER or an APE Year item (behind a v2.3 tag without a year); "one v2.4 track" holds it
// in track 1 alone, the others hold 2004.
QByteArray storedYearFile(const QString &form, int track, const QByteArray &audio)
{
    const bool ape = form.startsWith(QLatin1String("APE"));
    const int version = form.contains(QLatin1String("v2.3")) || ape ? 3 : 4;
    const QString year = form.startsWith(QLatin1String("one")) && track != 1
                             ? QStringLiteral("2004")
                             : QStringLiteral("-5");
    const QByteArray title = QStringLiteral("Kapitel %1").arg(track).toLatin1();
    QByteArray frames =
        textFrame(version, "TT2", "TIT2", QString::fromLatin1(title)) +
        textFrame(version, "TP1", "TPE1", QStringLiteral("Anton Tschechow")) +
        textFrame(version, "TAL", "TALB", QStringLiteral("Die Steppe")) +
        textFrame(version, "TRK", "TRCK", QStringLiteral("%1/%2").arg(track).arg(kTracks)) +
        textFrame(version, "TCO", "TCON", QStringLiteral("Hörbuch"));
    if (!ape)
        frames += textFrame(version, "", version == 4 ? "TDRC" : "TYER", year);
    const QByteArray trailer =
        ape ? Raw::apeTag({Raw::apeItem("Title", title), Raw::apeItem("Year", "12345")}, true)
            : QByteArray();
    return Raw::tag(version, frames, 32) + audio + trailer;
}

} // namespace

void TestSaving::storedYearStopsNoSave_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("shown"); // the year of track 1 in its field and row
    QTest::addColumn<bool>("titleChanged");

    const QList<QPair<QString, QString>> forms = {{QStringLiteral("v2.4 TDRC -5"), "-5"},
                                                  {QStringLiteral("v2.3 TYER -5"), "-5"},
                                                  {QStringLiteral("APE Year 12345"), "12345"},
                                                  {QStringLiteral("one v2.4 track -5"), "-5"}};
    for (const auto &[form, shown] : forms) {
        QTest::addRow("%s, untouched", qPrintable(form)) << form << shown << false;
        QTest::addRow("%s, a title changed", qPrintable(form)) << form << shown << true;
    }
}

// Files that hold a year no tag could take as a new one, shown as the file holds it: a save of
// the book that leaves the year alone starts as any other and keeps each year's bytes.
void TestSaving::storedYearStopsNoSave()
{
    QFETCH(QString, form);
    QFETCH(QString, shown);
    QFETCH(bool, titleChanged);
    Mp3Synth::Options options;
    options.seconds = 0.3;
    const QByteArray audio = Mp3Synth::mpegStream(options);
    QStringList files;
    QList<QByteArray> originals;
    for (int track = 1; track <= kTracks; ++track) {
        files.append(QDir(bookFolder()).filePath(chapterName(track)));
        originals.append(storedYearFile(form, track, audio));
        QVERIFY(writeBytes(files.last(), originals.last()));
    }
    CHECKED(load(bookFolder()));
    ListBox *list = Access::list(*m_window);
    const bool oneTrack = form.startsWith(QLatin1String("one"));
    const auto shownIn = [&](int row) { return row == 0 || !oneTrack ? shown : "2004"; };
    QCOMPARE(m_window->SelectedAudioFile(), trackAt(0));
    ButtonTextField *year = Access::field(*m_window, QStringLiteral("tbYear"));
    QCOMPARE(year->AllText(), shown);
    for (int row = 0; row < kTracks; ++row)
        QCOMPARE(yearCell(list, row), shownIn(row));

    const QString title = titleChanged ? QStringLiteral("Kapitel 1, neu") : "Kapitel 1";
    if (titleChanged) {
        CHECKED(chooseTitleMode("mnEditManually"));
        QLineEdit *field = Access::field(*m_window, QStringLiteral("tbTitle"))->TextField1();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QStringLiteral(", neu"));
        QCOMPARE(trackAt(0)->Title(), title);
    }

    // Years that differ are the user's to confirm, as before.
    auto warning = std::make_shared<MessageSeen>();
    if (oneTrack)
        answerMessage(warning, true);
    answerSaveDialog({0, false, false, QString()});
    CHECKED(clickSave());
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(warning->shown, oneTrack);
    verifyIdle(QStringLiteral("Changes saved."), false);

    QCOMPARE(year->AllText(), shown);
    for (int i = 0; i < kTracks; ++i) {
        QCOMPARE(yearCell(list, i), shownIn(i));
        const QByteArray saved = readFile(files.at(i));
        QCOMPARE(TagBytes::yearBytes(TagBytes::parse(saved)),
                 TagBytes::yearBytes(TagBytes::parse(originals.at(i))));
        const auto reread = TagLib().ReadTags(files.at(i));
        QVERIFY(reread);
        QCOMPARE(QString::number(reread->Year), shownIn(i));
        QCOMPARE(reread->Title(), i == 0 ? title : QStringLiteral("Kapitel %1").arg(i + 1));
    }
}
