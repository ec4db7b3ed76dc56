// A paste with nothing on the clipboard, or with data that holds no text, in every multi-line
// text area of the program and by every way of pasting: the program goes on and the text stays
// as it was. A clipboard whose owner has gone offers data without a single format.

#include "tst_editor.h"

#include "app/mainmenubar.h"
#include "services/windowunhandlederror.h"
#include "support/modalanswer.h"
#include "viewers/windowintro.h"
#include "widgets/flatbutton.h"
#include "widgets/mytextarea.h"
#include "widgets/windowedittext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using Property = AudioFile::AudioFileProperties;

namespace {

enum class Place { CommentArea, CommentEditor, ErrorWindow, Intro };
enum class Clipboard { Cleared, WithoutFormat, PictureOnly, Text };
enum class Way { ControlV, ShiftInsert, EditMenu };

const QString kOnTheClipboard = QStringLiteral("Aus der Ablage");

void fillClipboard(Clipboard content)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    switch (content) {
    case Clipboard::Cleared:
        clipboard->clear();
        break;
    case Clipboard::WithoutFormat:
        clipboard->setMimeData(new QMimeData);
        break;
    case Clipboard::PictureOnly: {
        auto *data = new QMimeData;
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::green);
        data->setImageData(picture);
        clipboard->setMimeData(data);
        break;
    }
    case Clipboard::Text:
        clipboard->setText(kOnTheClipboard);
        break;
    }
}

// Every multi-line text area of a window, read-only ones included.
QList<QAbstractScrollArea *> textAreasOf(const QWidget *window)
{
    QList<QAbstractScrollArea *> areas;
    for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>()) {
        if (qobject_cast<QPlainTextEdit *>(area) || qobject_cast<QTextEdit *>(area))
            areas << area;
    }
    return areas;
}

QString textOf(const QAbstractScrollArea *area)
{
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(area))
        return plain->toPlainText();
    return qobject_cast<const QTextEdit *>(area)->toPlainText();
}

bool isReadOnly(const QAbstractScrollArea *area)
{
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(area))
        return plain->isReadOnly();
    return qobject_cast<const QTextEdit *>(area)->isReadOnly();
}

void selectAll(QAbstractScrollArea *area)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(area))
        plain->selectAll();
    else
        qobject_cast<QTextEdit *>(area)->selectAll();
}

QAction *editPaste(QWidget *mainWindow)
{
    auto *bar = qobject_cast<MainMenuBar *>(static_cast<QMainWindow *>(mainWindow)->menuBar());
    return bar ? bar->findItem(QStringLiteral("EditPaste")) : nullptr;
}

void pasteBy(Way way, QWidget *area, QAction *menuItem)
{
    // Keys through the window system, where the menu's shortcuts are looked up as well.
    QWindow *window = area->window()->windowHandle();
    switch (way) {
    case Way::ControlV:
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::ShiftInsert:
        QTest::keyClick(window, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::EditMenu:
        menuItem->trigger();
        break;
    }
}

// Pastes into each text area of the window with all of its text selected; the areas that did
// not end as they should, each with its text; empty when all did.
QStringList pasteIntoEveryArea(QWidget *window, Clipboard content, Way way, QAction *menuItem,
                               int &areas)
{
    QStringList wrong;
    const QList<QAbstractScrollArea *> found = textAreasOf(window);
    areas = int(found.size());
    for (QAbstractScrollArea *area : found) {
        // A disabled area (the intro's page) takes no input: the paste goes where the focus is.
        if (area->isEnabled()) {
            area->setFocus(Qt::MouseFocusReason);
            if (!area->hasFocus()) {
                wrong << area->objectName() + QStringLiteral(": took no focus");
                continue;
            }
        }
        selectAll(area);
        const QString before = textOf(area);
        fillClipboard(content);
        pasteBy(way, area, menuItem);
        const bool pastes = content == Clipboard::Text && !isReadOnly(area) && area->isEnabled();
        const QString expected = pastes ? kOnTheClipboard : before;
        if (before.isEmpty() || textOf(area) != expected)
            wrong << area->objectName() + QStringLiteral(": ") + textOf(area).left(80);
    }
    return wrong;
}

QString placeName(Place place)
{
    switch (place) {
    case Place::CommentArea:
        return QStringLiteral("comment area");
    case Place::CommentEditor:
        return QStringLiteral("comment editor");
    case Place::ErrorWindow:
        return QStringLiteral("error window");
    case Place::Intro:
        return QStringLiteral("intro");
    }
    return QString();
}

} // namespace

void TestEditor::pastingNothing_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("way");

    const QList<QPair<const char *, Clipboard>> contents = {
        {"cleared clipboard", Clipboard::Cleared},
        {"data without a format", Clipboard::WithoutFormat},
        {"a picture only", Clipboard::PictureOnly},
        // The same ways with text, so that each is seen to reach the area.
        {"text", Clipboard::Text}};
    const QList<QPair<const char *, Way>> ways = {{"Ctrl+V", Way::ControlV},
                                                  {"Shift+Insert", Way::ShiftInsert},
                                                  {"Edit > Paste", Way::EditMenu}};
    for (Place place :
         {Place::CommentArea, Place::CommentEditor, Place::ErrorWindow, Place::Intro}) {
        for (const auto &content : contents) {
            for (const auto &way : ways) {
                QTest::addRow("%s, %s, %s", qPrintable(placeName(place)), content.first, way.first)
                    << int(place) << int(content.second) << int(way.second);
            }
        }
    }
}

void TestEditor::pastingNothing()
{
    QFETCH(int, place);
    QFETCH(int, content);
    QFETCH(int, way);

    QVERIFY(openBook());
    QAction *menuItem = editPaste(m_window);
    QVERIFY(menuItem);
    QStringList wrong;
    int areas = 0;
    const auto paste = [&](QWidget *window) {
        wrong = pasteIntoEveryArea(window, Clipboard(content), Way(way), menuItem, areas);
    };
    switch (Place(place)) {
    case Place::CommentArea:
        paste(m_window);
        break;
    case Place::CommentEditor:
        ModalAnswer::whenShown([&](QWidget *dialog) {
            paste(dialog);
            QTest::mouseClick(qobject_cast<WindowEditText *>(dialog)->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(m_window->findChild<FlatButton *>("btnEditComment"), Qt::LeftButton);
        QVERIFY(!ModalAnswer::pending());
        break;
    case Place::ErrorWindow: {
        auto *error = sharedInstance<WindowUnhandledError>();
        error->showDetails({QStringLiteral("RuntimeException"),
                            QStringLiteral("Fehler"),
                            QString(),
                            {QStringLiteral("Aufruf 1"), QStringLiteral("Aufruf 2")},
                            std::nullopt});
        error->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(error));
        paste(error);
        break;
    }
    case Place::Intro:
        ModalAnswer::whenShown([&](QWidget *dialog) {
            paste(dialog);
            QTest::mouseClick(qobject_cast<WindowIntro *>(dialog)->PushButton1, Qt::LeftButton);
        });
        sharedInstance<WindowIntro>()->ShowModalWithin(m_window, false);
        QVERIFY(!ModalAnswer::pending());
        break;
    }
    QVERIFY(areas > 0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // Nothing pasted is no edit: the track keeps its comment.
    if (Place(place) == Place::CommentArea && Clipboard(content) != Clipboard::Text) {
        QCOMPARE(tracks().at(0)->Comment, QStringLiteral("Notiz 1"));
        QVERIFY(!hasChanges());
    }
}
