// The Edit menu's commands, chosen from the menu and given by their keys, on every kind of control
// of the main window: text is cut, copied, pasted, undone, deleted and selected where the control
// allows it, what has no such command is left alone, and no command ever runs itself again.

#include "tst_editor.h"

#include "app/mainmenubar.h"
#include "foundation/stringutils.h"
#include "widgets/buttontextfield.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextCursor>
#include <QtTest>

using EditorFields::inputOf;
using EditorFields::textOf;
using Property = AudioFile::AudioFileProperties;

namespace {

enum class Kind { Editable, ReadOnly, List, Button };
enum class Way { Menu, Key };

struct Control
{
    const char *row;
    const char *name;
    Property property;
    Kind kind;
};

const QList<Control> kControls = {
    {"album", "tbAlbum", Property::Album, Kind::Editable},
    {"year", "tbYear", Property::Year, Kind::Editable},
    {"title by hand", "tbTitle", Property::Title, Kind::Editable},
    {"read-only title", "tbTitle", Property::Title, Kind::ReadOnly},
    {"track", "tbTrack", Property::Track, Kind::ReadOnly},
    {"author", "tbArtist", Property::Artist, Kind::Editable},
    {"narrator", "tbNarrator", Property::Narrator, Kind::Editable},
    {"genre", "tbGenre", Property::Genre, Kind::Editable},
    {"publisher", "tbPublisher", Property::Publisher, Kind::Editable},
    {"reading", "tbReading", Property::Reading, Kind::Editable},
    {"comment", "tbComment", Property::Comment, Kind::Editable},
    {"track list", "listAudioFiles", Property::Title, Kind::List},
    {"comment's edit button", "btnEditComment", Property::Comment, Kind::Button},
};

struct Command
{
    const char *item;
    Qt::Key key; // Qt::Key_unknown: the item has no key
};

const QList<Command> kCommands = {
    {"EditUndo", Qt::Key_Z},  {"EditCut", Qt::Key_X},         {"EditCopy", Qt::Key_C},
    {"EditPaste", Qt::Key_V}, {"EditClear", Qt::Key_unknown}, {"EditSelectAll", Qt::Key_A},
};

const QString kOnTheClipboard = QStringLiteral("Aus der Ablage");
const QString kTyped = QStringLiteral(" neu");

// The line of an editable combo box or a text field, or nullptr for a text area.
QLineEdit *lineOf(QWidget *input)
{
    if (auto *box = qobject_cast<QComboBox *>(input))
        return box->lineEdit();
    return qobject_cast<QLineEdit *>(input);
}

void selectEverything(QWidget *input)
{
    if (QLineEdit *line = lineOf(input))
        line->selectAll();
    else if (auto *area = qobject_cast<QPlainTextEdit *>(input))
        area->selectAll();
}

void selectNothing(QWidget *input)
{
    if (QLineEdit *line = lineOf(input))
        line->end(false);
    else if (auto *area = qobject_cast<QPlainTextEdit *>(input))
        area->moveCursor(QTextCursor::End);
}

// An edit that Undo takes back.
void typeAtTheEnd(QWidget *input)
{
    selectNothing(input);
    if (QLineEdit *line = lineOf(input))
        line->insert(kTyped);
    else if (auto *area = qobject_cast<QPlainTextEdit *>(input))
        area->insertPlainText(kTyped);
}

// The caret at the start of the text, nothing selected.
void caretAtTheStart(QWidget *input)
{
    if (QLineEdit *line = lineOf(input))
        line->home(false);
    else if (auto *area = qobject_cast<QPlainTextEdit *>(input))
        area->moveCursor(QTextCursor::Start);
}

QString selectedTextOf(QWidget *input)
{
    if (QLineEdit *line = lineOf(input))
        return line->selectedText();
    if (auto *area = qobject_cast<QPlainTextEdit *>(input))
        return area->textCursor().selectedText();
    return QString();
}

// The track's value as the field shows it.
QString shownValue(const AudioFile &track, Property property)
{
    const QVariant value = track.GetPropertyValue(property);
    return property == Property::Year ? QString::number(value.toLongLong()) : value.toString();
}

QString valueOfText(const QString &text, Property property)
{
    return property == Property::Year ? QString::number(StringUtils::Val(text)) : text;
}

QList<int> selectedRows(const ListBox *list)
{
    QList<int> rows;
    for (const QTreeWidgetItem *item : list->selectedItems())
        rows << list->rowOf(item);
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

QWidget *TestEditor::focusForEditCommand(const QString &name, int property, int kind)
{
    switch (Kind(kind)) {
    case Kind::Editable:
        return focusField(name, property);
    case Kind::ReadOnly: {
        clickRow(3);
        ButtonTextField *field = textField(qPrintable(name));
        QTest::mouseClick(field->TextField1(), Qt::LeftButton, {},
                          QPoint(8, field->TextField1()->height() / 2));
        return field->ReadOnly() && field->TextField1()->hasFocus() ? field : nullptr;
    }
    case Kind::List:
        clickRow(3);
        return list()->hasFocus() ? list() : nullptr;
    case Kind::Button: {
        clickRow(3);
        auto *button = m_window->findChild<QWidget *>(name);
        button->setFocus(Qt::TabFocusReason);
        return button->hasFocus() ? button : nullptr;
    }
    }
    return nullptr;
}

void TestEditor::editCommands_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("property");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("way");

    for (const Control &control : kControls) {
        for (const Command &command : kCommands) {
            QTest::addRow("%s, %s from the menu", control.row, command.item)
                << control.name << int(control.property) << int(control.kind) << command.item
                << int(command.key) << int(Way::Menu);
            if (command.key == Qt::Key_unknown)
                continue;
            QTest::addRow("%s, %s by its key", control.row, command.item)
                << control.name << int(control.property) << int(control.kind) << command.item
                << int(command.key) << int(Way::Key);
        }
    }
}

// With the focus in a control, an Edit command from the menu or its key (through the window
// system, where the menu's shortcuts are looked up) does what the control allows, exactly once.
void TestEditor::editCommands()
{
    QFETCH(QString, control);
    QFETCH(int, property);
    QFETCH(int, kind);
    QFETCH(QString, item);
    QFETCH(int, key);
    QFETCH(int, way);

    QVERIFY(openBook());
    QWidget *focused = focusForEditCommand(control, property, kind);
    QVERIFY2(focused, "the focus did not go there");
    const bool isText = Kind(kind) == Kind::Editable || Kind(kind) == Kind::ReadOnly;
    QWidget *input = inputOf(focused);
    const QString shown = isText ? textOf(focused) : QString();
    const QString comment = textOf(this->comment());
    const QString valueBefore = shownValue(*tracks().at(3), Property(property));
    QVERIFY(!isText || !shown.isEmpty());
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(kOnTheClipboard);
    if (item == QLatin1String("EditSelectAll"))
        selectNothing(input);
    else if (item == QLatin1String("EditUndo") && Kind(kind) == Kind::Editable)
        typeAtTheEnd(input);
    else
        selectEverything(input);

    auto *bar = qobject_cast<MainMenuBar *>(m_window->menuBar());
    QAction *action = bar ? bar->findItem(item) : nullptr;
    QVERIFY(action);
    int runs = 0;
    const QMetaObject::Connection counting =
        connect(action, &QAction::triggered, this, [&runs] { ++runs; });
    if (Way(way) == Way::Menu)
        action->trigger();
    else
        QTest::keyClick(m_window->windowHandle(), Qt::Key(key), Qt::ControlModifier);
    disconnect(counting);
    // From the menu once; by its key once, or not at all where the control takes the key itself.
    QVERIFY2(Way(way) == Way::Menu ? runs == 1 : runs <= 1, qPrintable(QString::number(runs)));

    const bool editable = Kind(kind) == Kind::Editable;
    QString text = shown;
    QString onTheClipboard = kOnTheClipboard;
    if (item == QLatin1String("EditCut") && editable) {
        text.clear();
        onTheClipboard = shown;
    } else if (item == QLatin1String("EditCopy") && isText) {
        onTheClipboard = shown;
    } else if (item == QLatin1String("EditPaste") && editable) {
        text = kOnTheClipboard;
    } else if (item == QLatin1String("EditClear") && editable) {
        text.clear();
    }
    QCOMPARE(clipboard->text(), onTheClipboard);
    if (isText) {
        QCOMPARE(textOf(focused), text);
        if (item == QLatin1String("EditSelectAll"))
            QCOMPARE(selectedTextOf(input), shown);
    } else {
        QVERIFY(focused->hasFocus());
        QCOMPARE(textOf(this->comment()), comment);
    }
    // The selected track holds what an editable field shows.
    QCOMPARE(shownValue(*tracks().at(3), Property(property)),
             editable ? valueOfText(text, Property(property)) : valueBefore);
    // The track list holds one row at a time: Select All keeps it.
    QCOMPARE(selectedRows(list()), QList<int>{3});
}

void TestEditor::deleteWithoutSelection_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("property");
    for (const Control &control : kControls) {
        if (control.kind == Kind::Editable)
            QTest::addRow("%s", control.row) << control.name << int(control.property);
    }
}

// Edit > Delete takes the selection only: with none, the character after the caret stays.
void TestEditor::deleteWithoutSelection()
{
    QFETCH(QString, control);
    QFETCH(int, property);

    QVERIFY(openBook());
    QWidget *focused = focusForEditCommand(control, property, int(Kind::Editable));
    QVERIFY2(focused, "the focus did not go there");
    const QString shown = textOf(focused);
    const QString valueBefore = shownValue(*tracks().at(3), Property(property));
    QVERIFY(!shown.isEmpty());
    caretAtTheStart(inputOf(focused));
    QVERIFY(selectedTextOf(inputOf(focused)).isEmpty());

    auto *bar = qobject_cast<MainMenuBar *>(m_window->menuBar());
    QAction *action = bar ? bar->findItem(QStringLiteral("EditClear")) : nullptr;
    QVERIFY(action);
    action->trigger();

    QCOMPARE(textOf(focused), shown);
    QCOMPARE(shownValue(*tracks().at(3), Property(property)), valueBefore);
    QVERIFY(focused->hasFocus());
}

void TestEditor::menuPasteIntoTheComment_data()
{
    QTest::addColumn<bool>("overTheWholeText");
    QTest::newRow("over the whole text") << true;
    QTest::newRow("after the text") << false;
}

// Edit > Paste in the comment area is the user's edit: it stops at the area's limit, as typing
// does, and the area tells of it as of the user's edits.
void TestEditor::menuPasteIntoTheComment()
{
    QFETCH(bool, overTheWholeText);

    QVERIFY(openBook());
    QWidget *focused = focusForEditCommand(QStringLiteral("tbComment"), int(Property::Comment),
                                           int(Kind::Editable));
    QVERIFY2(focused, "the focus did not go there");
    auto *area = comment()->TheTextArea();
    const QString shown = area->toPlainText();
    QVERIFY(!shown.isEmpty());
    if (overTheWholeText)
        area->selectAll();
    else
        area->moveCursor(QTextCursor::End);
    const QString pasted =
        QString(MyTextArea::kMaxLength, QLatin1Char('p')) + QStringLiteral("qrs");
    QGuiApplication::clipboard()->setText(pasted);
    QSignalSpy edited(comment(), &MyTextArea::textEdited);

    auto *bar = qobject_cast<MainMenuBar *>(m_window->menuBar());
    QAction *action = bar ? bar->findItem(QStringLiteral("EditPaste")) : nullptr;
    QVERIFY(action);
    action->trigger();

    const QString expected =
        (overTheWholeText ? pasted : shown + pasted).left(MyTextArea::kMaxLength);
    QCOMPARE(area->toPlainText().size(), MyTextArea::kMaxLength);
    QCOMPARE(area->toPlainText(), expected);
    QVERIFY(edited.count() > 0);
    QCOMPARE(tracks().at(3)->Comment, expected);
}
