// Fields the user did not change: leaving them, keys that type nothing, the save command's
// warning and emptying the fields leave every track's own value in place.

#include "tst_editor.h"

#include "foundation/config.h"
#include "support/modalanswer.h"
#include "support/testhelpers.h"
#include "widgets/buttontextfield.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"
#include "widgets/windowmsg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using Access = WindowMainTestAccess;
using EditorFields::inputOf;
using EditorFields::textOf;
using Property = AudioFile::AudioFileProperties;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace {

const QList<Property> kEveryProperty = {
    Property::Artist,   Property::Album, Property::AlbumArtist, Property::Comment,
    Property::Narrator, Property::Genre, Property::Publisher,   Property::Reading,
    Property::Title,    Property::Track, Property::Year};

enum class Leave { Tab, Click, OtherWindow };

struct Field
{
    const char *name;
    Property property;
};

// Every field with an edit handler; the title's only in the mode that edits it by hand.
const QList<Field> kFields = {
    {"tbAlbum", Property::Album},       {"tbComment", Property::Comment},
    {"tbArtist", Property::Artist},     {"tbGenre", Property::Genre},
    {"tbNarrator", Property::Narrator}, {"tbPublisher", Property::Publisher},
    {"tbReading", Property::Reading},   {"tbYear", Property::Year},
    {"tbTitle", Property::Title},
};

// Each field and the control that Tab leaves for it.
const QHash<QString, QString> kTabbedFrom = {
    {"tbAlbum", "listAudioFiles"}, {"tbGenre", "tbAlbum"},        {"tbYear", "tbGenre"},
    {"tbArtist", "tbYear"},        {"tbPublisher", "tbArtist"},   {"tbNarrator", "tbPublisher"},
    {"tbReading", "tbNarrator"},   {"tbTitle", "btnEditComment"},
};

QString picklistFileOf(const QString &field)
{
    if (field == QLatin1String("tbArtist"))
        return Config::ArtistPicklistFile();
    if (field == QLatin1String("tbGenre"))
        return Config::GenrePicklistFile();
    if (field == QLatin1String("tbNarrator"))
        return Config::NarratorPickListFile();
    if (field == QLatin1String("tbPublisher"))
        return Config::PublisherPicklistFile();
    return QString();
}

// The focus is in the field itself or in its inner text.
bool focusIn(const QWidget *field)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == field || field->isAncestorOf(focus));
}

// A key pressed where the focus is and released where the focus is then, as a keyboard does.
void pressAndRelease(Qt::Key key)
{
    QTest::keyPress(QApplication::focusWidget(), key);
    QTest::keyRelease(QApplication::focusWidget(), key);
}

} // namespace

QList<QVariantList> TestEditor::everyValue() const
{
    QList<QVariantList> found;
    for (Property property : kEveryProperty)
        found << values(property);
    return found;
}

// Shows the fourth track (row 3) in the panel, with `shown` as its value of the field's property
// when given, and puts the focus into the field with a click, as the user does.
QWidget *TestEditor::focusField(const QString &name, int property, const QString &shown)
{
    if (!shown.isNull())
        tracks().at(3)->UpdateProperty(Property(property), shown);
    clickRow(3);
    if (name == QLatin1String("tbTitle")) {
        chooseTitleMode(QStringLiteral("mnEditManually"));
        // Choosing the mode gives every track its (empty) mask.
        Access::HasChanges(window()) = false;
    }
    auto *field = m_window->findChild<QWidget *>(name);
    if (!field)
        return nullptr;
    QWidget *input = inputOf(field);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(8, input->height() / 2));
    return focusIn(field) ? field : nullptr;
}

void TestEditor::leavingAnUntouchedField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("property");
    QTest::addColumn<int>("leave");
    QTest::addColumn<QString>("shown"); // null: the track's own

    const QList<QPair<const char *, Leave>> ways = {{"Tab", Leave::Tab},
                                                    {"click elsewhere", Leave::Click},
                                                    {"other window", Leave::OtherWindow}};
    for (const Field &field : kFields) {
        for (const auto &way : ways) {
            QTest::addRow("%s, %s", field.name, way.first)
                << field.name << int(field.property) << int(way.second) << QString();
        }
    }
    // The picklist box stores the entry without the blanks but leaves the track's text alone.
    for (const auto &way : ways) {
        QTest::addRow("tbArtist with blanks, %s", way.first)
            << "tbArtist" << int(Property::Artist) << int(way.second)
            << QStringLiteral("  Autorin mit Leerzeichen ");
    }
}

// With the panel locked, leaving a field that the user did not change writes nothing, however
// the focus goes; a picklist still keeps the entry.
void TestEditor::leavingAnUntouchedField()
{
    QFETCH(QString, field);
    QFETCH(int, property);
    QFETCH(int, leave);
    QFETCH(QString, shown);

    QVERIFY(openBook());
    QWidget *control = focusField(field, property, shown);
    QVERIFY(control);
    const QString text = textOf(control);
    const QList<QVariantList> before = everyValue();
    QVERIFY(!hasChanges());

    QWidget other;
    switch (Leave(leave)) {
    case Leave::Tab:
        pressAndRelease(Qt::Key_Tab);
        break;
    case Leave::Click:
        QTest::mouseClick(textField("tbTrack")->TextField1(), Qt::LeftButton);
        break;
    case Leave::OtherWindow:
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        break;
    }
    QVERIFY(!focusIn(control));

    QCOMPARE(everyValue(), before);
    QVERIFY(!hasChanges());
    QCOMPARE(textOf(control), text);
    const QString picklist = picklistFileOf(field);
    if (!picklist.isEmpty()) {
        const QList<QByteArray> entries = readFile(picklist).split('\n');
        QVERIFY2(entries.contains(text.trimmed().toUtf8()), qPrintable(text));
    }
}

void TestEditor::keysThatTypeNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("property");
    QTest::addColumn<int>("key"); // 0: Escape that closes the box's drop-down list
    QTest::addColumn<bool>("arrivingByTab");

    const QList<QPair<const char *, Qt::Key>> keys = {
        {"Shift", Qt::Key_Shift}, {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right},
        {"End", Qt::Key_End},     {"Escape", Qt::Key_Escape},
    };
    for (const Field &field : kFields) {
        if (field.property == Property::Comment)
            continue; // its text area raises nothing for a key alone
        for (const auto &key : keys) {
            QTest::addRow("%s, %s", field.name, key.first)
                << field.name << int(field.property) << int(key.second) << false;
        }
        QTest::addRow("%s, Tab arriving", field.name)
            << field.name << int(field.property) << int(Qt::Key_Tab) << true;
        if (QByteArray(field.name) != "tbAlbum" && QByteArray(field.name) != "tbYear" &&
            QByteArray(field.name) != "tbTitle") {
            QTest::addRow("%s, Escape closing the list", field.name)
                << field.name << int(field.property) << 0 << false;
        }
    }
}

// With the panel locked, a key released in a field that changes nothing in its text writes
// nothing: a Tab that lands there, Escape that closes the drop-down list, Shift, the arrows.
void TestEditor::keysThatTypeNothing()
{
    QFETCH(QString, field);
    QFETCH(int, property);
    QFETCH(int, key);
    QFETCH(bool, arrivingByTab);

    // A drop-down list opens only with rows in it.
    const QString picklist = picklistFileOf(field);
    if (key == 0 && !picklist.isEmpty())
        QVERIFY(writeBytes(picklist, "Eintrag\n"));
    QVERIFY(openBook());
    QWidget *control = focusField(field, property);
    QVERIFY(control);
    const QString text = textOf(control);
    if (arrivingByTab) {
        // From the control before it in the panel's order.
        auto *before = m_window->findChild<QWidget *>(kTabbedFrom.value(field));
        QVERIFY(before);
        inputOf(before)->setFocus(Qt::TabFocusReason);
        QVERIFY(!focusIn(control));
    }
    const QList<QVariantList> before = everyValue();
    Access::HasChanges(window()) = false;

    if (key == 0) {
        auto *box = qobject_cast<QComboBox *>(control);
        QVERIFY(box);
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        QTest::keyPress(box->view(), Qt::Key_Escape);
        QTRY_VERIFY(!box->view()->isVisible());
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        pressAndRelease(Qt::Key(key));
    }
    QVERIFY(focusIn(control));

    QCOMPARE(textOf(control), text);
    QCOMPARE(everyValue(), before);
    QVERIFY(!hasChanges());
}

void TestEditor::saveWarningKeepsTheDifferences_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("property");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("listedAs"); // empty: the check does not look at it

    QTest::newRow("album") << "tbAlbum" << int(Property::Album) << "Das Buch (Teil 1)"
                           << "Album";
    QTest::newRow("comment") << "tbComment" << int(Property::Comment) << "Notiz (Teil 1)"
                             << "";
    QTest::newRow("author") << "tbArtist" << int(Property::Artist) << "Autorin (Teil 1)"
                            << "Author";
    QTest::newRow("genre") << "tbGenre" << int(Property::Genre) << "Krimi (Teil 1)"
                           << "Genre";
    QTest::newRow("year") << "tbYear" << int(Property::Year) << "1999"
                          << "Year";
}

// The save command's warning takes the focus from the field: dismissed with Escape, it leaves the
// book as it was, and the next save command warns about the same differences.
void TestEditor::saveWarningKeepsTheDifferences()
{
    QFETCH(QString, field);
    QFETCH(int, property);
    QFETCH(QString, shown);
    QFETCH(QString, listedAs);

    QVERIFY(openBook());
    QWidget *control = focusField(field, property, shown);
    QVERIFY(control);
    const QList<QVariantList> before = everyValue();

    for (int attempt = 1; attempt <= 2; ++attempt) {
        // The offscreen platform gives the window back its activation only when asked.
        if (!m_window->isActiveWindow()) {
            m_window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_window));
        }
        QVERIFY(focusIn(control));
        QString message;
        ModalAnswer::whenShown([&message](QWidget *dialog) {
            auto *box = qobject_cast<WindowMsg *>(dialog);
            QVERIFY(box);
            message = box->lbMessage->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(!ModalAnswer::pending(), "the warning was not shown");
        // "Different values for 'Genre, Album, ...'."
        const QStringList listed = message.section(QLatin1Char('\''), 1, 1).split(", ");
        if (!listedAs.isEmpty())
            QVERIFY2(listed.contains(listedAs),
                     qPrintable(QStringLiteral("attempt %1: %2").arg(attempt).arg(message)));
        QCOMPARE(everyValue(), before);
        QVERIFY(!hasChanges());
    }
    QCOMPARE(tracks().at(3)->GetPropertyValue(Property(property)).toString(), shown);
}

void TestEditor::emptyingTheFieldsIsNoEdit_data()
{
    QTest::addColumn<bool>("resetAll");
    QTest::addColumn<bool>("unlocked");
    for (bool resetAll : {false, true}) {
        for (bool unlocked : {false, true}) {
            QTest::addRow("%s, %s", resetAll ? "ResetAll" : "ClearInputFields",
                          unlocked ? "unlocked" : "locked")
                << resetAll << unlocked;
        }
    }
}

// The program empties the fields; no track takes the empty texts and nothing counts as unsaved,
// also when the emptied fields are entered and left afterwards.
void TestEditor::emptyingTheFieldsIsNoEdit()
{
    QFETCH(bool, resetAll);
    QFETCH(bool, unlocked);

    QVERIFY(openBook());
    if (unlocked)
        clickUnlock();
    clickRow(3);
    const QList<std::shared_ptr<AudioFile>> listed = tracks();
    const QList<QVariantList> before = everyValue();
    QVERIFY(!hasChanges());

    if (resetAll)
        Access::ResetAll(window());
    else
        Access::ClearInputFields(window());
    QCOMPARE(list()->topLevelItemCount(), resetAll ? 0 : kTracks);
    for (QWidget *field : m_window->findChildren<QWidget *>()) {
        if (field->objectName().startsWith(QLatin1String("tb")) &&
            (qobject_cast<ButtonTextField *>(field) || qobject_cast<QComboBox *>(field) ||
             qobject_cast<MyTextArea *>(field)))
            QVERIFY2(textOf(field).isEmpty(), qPrintable(field->objectName()));
    }
    if (!resetAll) {
        QWidget *artist = inputOf(picklist("tbArtist"));
        QTest::mouseClick(artist, Qt::LeftButton);
        pressAndRelease(Qt::Key_Shift);
        pressAndRelease(Qt::Key_Tab);
    }

    for (int i = 0; i < kEveryProperty.size(); ++i) {
        for (int row = 0; row < kTracks; ++row)
            QCOMPARE(listed.at(row)->GetPropertyValue(kEveryProperty.at(i)), before.at(i).at(row));
    }
    QVERIFY(!hasChanges());
}
