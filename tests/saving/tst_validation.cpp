// The check of the book-wide tags before saving, and its warning.

#include "tst_saving.h"

#include "saving/windowsave.h"
#include "support/modalanswer.h"
#include "widgets/footercontrol.h"

#include <QPushButton>

// Each row gives a variant, which picks how the four chapters' tags are changed, and the status
// expected after Save; an empty status means no warning, and the save dialog opens.
void TestSaving::validation_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("status");

    QTest::newRow("all equal, numbered 1 to n") << 0 << QString();
    QTest::newRow("two tracks numbered 2") << 1 << QStringLiteral("Track-Numbering inconsistent.");
    // Two findings are joined with no separator, numbering first, then the field list.
    QTest::newRow("genres differ, a number shared")
        << 2 << QStringLiteral("Track-Numbering inconsistent.Different values for 'Genre'.");
    QTest::newRow("genre, narrator and year differ")
        << 3 << QStringLiteral("Different values for 'Genre, Narrator, Year'.");
    // The names come in the check's own order, not the order in which the lambda sets them.
    QTest::newRow("all six differ")
        << 4
        << QStringLiteral(
               "Different values for 'Genre, Narrator, Album, Publisher, Year, Author'.");
    // Lower case and a trailing blank in the genre, and an upper-case author on track 2, count as
    // equal values.
    QTest::newRow("letter case and trailing blanks") << 5 << QString();
    // A year of 0 on track 4 counts as a different value, not as a missing one.
    QTest::newRow("year 0 on one track") << 6 << QStringLiteral("Different values for 'Year'.");
    QTest::newRow("comment, reading and titles differ") << 7 << QString();
    // Tracks numbered 1, 2, 5, 4 pass: gaps are allowed, but a shared number (variant 1 gives 1,
    // 2, 2, 4) or no numbers fail.
    QTest::newRow("gaps in the numbers") << 8 << QString();
    QTest::newRow("no numbers at all") << 9 << QStringLiteral("Track-Numbering inconsistent.");
}

void TestSaving::validation()
{
    QFETCH(int, variant);
    QFETCH(QString, status);
    // The lambda gets each chapter's number from 1 to 4 and its default tags; "odd" is true for
    // chapters 1 and 3.
    const QStringList files =
        writeChapters(bookFolder(), 4, [variant](int number, Mp3Synth::Tags &tags) {
            const bool odd = number % 2 == 1;
            switch (variant) {
            case 1:
                tags.track = number == 3 ? 2 : unsigned(number);
                break;
            case 2:
                tags.track = number == 3 ? 2 : unsigned(number);
                tags.genre = odd ? QStringLiteral("Hörbuch") : QStringLiteral("Krimi");
                break;
            case 3:
                tags.genre = odd ? QStringLiteral("Hörbuch") : QStringLiteral("Krimi");
                // An empty narrator on the even tracks differs from "Tobrecki" on the odd ones, so
                // variant 3 reports Narrator.
                tags.textFrames["TPE3"] = odd ? QStringLiteral("Tobrecki") : QString();
                tags.year = odd ? 2019 : 2020;
                break;
            case 4:
                tags.genre = odd ? QStringLiteral("Hörbuch") : QStringLiteral("Krimi");
                tags.textFrames["TPE3"] = odd ? QStringLiteral("Tobrecki") : QStringLiteral("X");
                tags.album = odd ? kAlbum : QStringLiteral("Band 2");
                tags.textFrames["TPUB"] = odd ? QStringLiteral("Verlag Nord") : QString();
                tags.year = odd ? 2019 : 2020;
                tags.artist = odd ? QStringLiteral("Varnholm") : QStringLiteral("Anonym");
                break;
            case 5:
                tags.genre = odd ? QStringLiteral("hörbuch ") : QStringLiteral("Hörbuch");
                tags.artist = number == 2 ? QStringLiteral("VARNHOLM") : tags.artist;
                break;
            case 6:
                tags.year = number == 4 ? 0 : 2019;
                break;
            case 7:
                tags.comment = QStringLiteral("Kommentar %1").arg(number);
                tags.textFrames["TIT3"] = odd ? QStringLiteral("gekürzt") : QString();
                break;
            case 8:
                tags.track = number == 3 ? 5 : unsigned(number);
                break;
            case 9:
                tags.track = 0;
                break;
            default:
                break;
            }
        });
    QVERIFY(!files.isEmpty());
    // The bytes are kept so the end of the test can show that no file changed, whatever path the
    // save took.
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(readFile(file));
    CHECKED(load(bookFolder()));
    const QString loaded = Access::footer(*m_window)->StatusText();

    auto warning = std::make_shared<MessageSeen>();
    bool dialogShown = false;
    // With nothing to warn of, the next modal window must be the save dialog, and Escape closes it
    // without saving.
    if (status.isEmpty()) {
        ModalAnswer::whenShown([&dialogShown](QWidget *shown) {
            dialogShown = qobject_cast<WindowSave *>(shown) != nullptr;
            QTest::keyClick(shown, Qt::Key_Escape);
        });
    } else {
        // The warning is answered with false, which must stop the save before any dialog.
        answerMessage(warning, false);
        // Anything after the warning would be a fault: closed and noted.
        ModalAnswer::whenShown([&dialogShown](QWidget *shown) {
            dialogShown = true;
            shown->close();
        });
    }
    CHECKED(clickSave());

    FooterControl *footer = Access::footer(*m_window);
    if (status.isEmpty()) {
        QVERIFY(!warning->shown);
        QVERIFY(dialogShown);
        QCOMPARE(footer->StatusText(), loaded);
    } else {
        QVERIFY(warning->shown);
        QVERIFY(!dialogShown);
        QCOMPARE(footer->StatusText(), status);
        QVERIFY(footer->StatusAsError);
        // The message wraps the same status text between two fixed lines.
        QCOMPARE(warning->message, QStringLiteral("One or more tags have differences in its "
                                                  "values.\n-> ") +
                                       status +
                                       QStringLiteral("\nPlease confim to keep the differences."));
        QCOMPARE(warning->caption, QStringLiteral("ID3 Tag Validation"));
        QCOMPARE(warning->title, QStringLiteral("ID3 Tag Validation"));
    }
    // Neither a declined warning nor a cancelled dialog may touch a file.
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(readFile(files.at(i)), before.at(i));
    QVERIFY(!m_window->isBusy());
}

void TestSaving::warningConfirmedThenDialogCancelled()
{
    const QStringList files = writeChapters(bookFolder(), 3, [](int number, Mp3Synth::Tags &tags) {
        tags.genre = number == 2 ? QStringLiteral("Krimi") : tags.genre;
    });
    QVERIFY(!files.isEmpty());
    const QByteArray before = readFile(files.at(1));
    CHECKED(load(bookFolder()));
    // Three tracks hold only two distinct genres, listed once each.
    QCOMPARE(Access::GetDistinctValues(*m_window, Property::Genre),
             (QStringList{QStringLiteral("Hörbuch"), QStringLiteral("Krimi")}));
    auto warning = std::make_shared<MessageSeen>();
    // This time the warning is confirmed, so the save goes on to the dialog, where Cancel is
    // clicked.
    answerMessage(warning, true);
    bool dialogShown = false;
    ModalAnswer::whenShown([&dialogShown](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        dialogShown = save != nullptr;
        if (save)
            QTest::mouseClick(save->btnCancel, Qt::LeftButton);
        else
            shown->close();
    });
    CHECKED(clickSave());
    QVERIFY(warning->shown);
    QVERIFY(dialogShown);
    QCOMPARE(readFile(files.at(1)), before);
    // After the cancel, the status still holds the warning's finding.
    QCOMPARE(Access::footer(*m_window)->StatusText(),
             QStringLiteral("Different values for 'Genre'."));
    // A cancelled dialog records no "SaveFiles" usage entry.
    QVERIFY(m_window->usage.filter(QStringLiteral("SaveFiles")).isEmpty());
}
