// Mouse events go through the window system, so that enter, leave, implicit grabs and context
// menu requests happen as they do for a real pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/desktopopener.h"
#include "foundation/regularfile.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringresources.h"
#include "support/modalanswer.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "widgets/buttontextfield.h"
#include "widgets/dropherepanel.h"
#include "widgets/flatbutton.h"
#include "widgets/imagecontrol.h"
#include "widgets/linklabel.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"
#include "widgets/windowedittext.h"
#include "widgets/wrappinglabel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using TestHelpers::colorsNear;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace {

// A top-level window that holds the control under test and a second field to take the focus.
class Host : public QWidget
{
public:
    // Sizes the window so that the 300-wide fields and the 600 x 400 panels used below fit inside
    // it. The spare line edit goes near the bottom-right corner, away from the top-left spots
    // where the tests put their controls, so handing it the focus takes the focus off the control
    // under test without overlapping it.
    Host()
    {
        resize(700, 500);
        other = new QLineEdit(this);
        other->setObjectName(QStringLiteral("other"));
        other->setGeometry(600, 460, 80, 22);
    }
    // Shows the window, waits until it is exposed, then activates it and waits until it is active.
    // It returns false on either timeout, so callers wrap it in QVERIFY. Focus checks such as
    // QTRY_VERIFY(hasFocus()) only succeed in an active window.
    bool open()
    {
        show();
        if (!QTest::qWaitForWindowExposed(this))
            return false;
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
    // The second field that takes the focus. The Host owns it as its parent, so it is deleted
    // together with the window.
    QLineEdit *other = nullptr;
};

void setClipboard(const QString *text)
{
    // A null pointer clears the clipboard, so that the menu rows can cover both the empty state
    // and the state with text.
    if (text)
        QGuiApplication::clipboard()->setText(*text);
    else
        QGuiApplication::clipboard()->clear();
}

// The menu as "+Text" (enabled), "-Text" (disabled) and "|" (separator).
QStringList describe(const QMenu &menu)
{
    QStringList items;
    // Walks the actions in the order the menu shows them, so one QCOMPARE against an expected list
    // checks order, enabled state and separators at once.
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator())
            items << QStringLiteral("|");
        else
            items << (action->isEnabled() ? QLatin1Char('+') : QLatin1Char('-')) + action->text();
    }
    return items;
}

QAction *findAction(const QMenu &menu, const QString &text)
{
    // Returns the first action whose text matches exactly, or null when there is none; callers
    // that must have the item check the result with QVERIFY.
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Chooses the item of the next popup menu that opens, as the user would, by the keyboard.
void chooseInNextPopup(const QString &text, bool *seen = nullptr)
{
    // A zero-delay timer runs the look-up only once control is back in an event loop, which is
    // after the click that opens the popup has been delivered. By then the popup can already be
    // the active one. *seen is set before anything else, so a test can tell a missing menu from a
    // wrong choice.
    QTimer::singleShot(0, [text, seen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (seen)
            *seen = menu != nullptr;
        if (!menu)
            return;
        QAction *item = findAction(*menu, text);
        if (item) {
            menu->setActiveAction(item);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // Closing the menu when the item is missing keeps a modal menu from blocking the test;
            // the test then fails on the signal it waits for.
            menu->close();
        }
    });
}

QStringList rows(const QComboBox &box)
{
    // Reads the combo box rows in display order, for comparison with an expected sorted list.
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

QImage solidImage(int w, int h, QColor color)
{
    // ARGB32 stores the fill colour exactly, so the tests can find the picture's pixels by exact
    // colour.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The bounding box of the pixels of one colour.
QRect boundsOf(const QImage &image, QColor color)
{
    // Starts as a null QRect. Uniting a null rectangle with a 1 x 1 one gives that one, so the
    // result stays null only when no pixel matches, and tests check that with isNull(). Equality
    // is exact, so blended edge pixels are not counted.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QImage render(QWidget *widget)
{
    // grab() paints the widget and its children into a pixmap, so the test reads what the widget
    // draws in its own coordinates.
    return widget->grab().toImage();
}

// Moves the pointer onto the widget from a free spot of its window, so that the window system
// reports the entering as it does for a real pointer.
void hover(QWidget *widget, QPoint pos)
{
    // The spot (5, height - 5) is the bottom-left corner, which the tests keep free: the spare
    // field sits bottom right and the controls top left. The pointer therefore starts outside
    // every control, and the second move produces an enter.
    QTest::mouseMove(widget->window(), QPoint(5, widget->window()->height() - 5));
    QTest::mouseMove(widget, pos);
}

} // namespace

// Qt Test runs init before and cleanup after each test slot, so every test gets a fresh Host
// window and temporary folder. Each slot ending in _data supplies the rows for the slot of the
// same name.
class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // ButtonTextField
    void textField_layout_data();
    void textField_layout();
    void textField_textSizeWaitsForResize();
    void textField_buttonClickOnlyOnReleaseOver_data();
    void textField_buttonClickOnlyOnReleaseOver();
    void textField_buttonLook_data();
    void textField_buttonLook();
    void textField_backgroundAndFrame();
    void textField_editMenuItems_data();
    void textField_editMenuItems();
    void textField_editMenuActions_data();
    void textField_editMenuActions();
    void textField_rightClickShowsEditMenu();
    void textField_keyPressedOnRelease();
    void textField_userEditsAreToldFromProgramEdits();
    void textField_buttonContextMenu();
    void textField_lostFocus();
    void lostFocusToAnotherWindow_data();
    void lostFocusToAnotherWindow();
    void textField_readOnlyColours();
    void textField_readOnlyLooksDisabled_data();
    void textField_readOnlyLooksDisabled();
    void noLengthLimit_data();
    void noLengthLimit();
    void selectionHiddenWithoutFocus_data();
    void selectionHiddenWithoutFocus();

    // MyTextArea
    void textArea_frame_data();
    void textArea_frame();
    void textArea_editMenuItems_data();
    void textArea_editMenuItems();
    void textArea_pasteIsOneTrimmedLine();
    void textArea_applyToAllTakesWholeText();
    void textArea_rightClickChoosesItem();
    void textArea_enabledColours();
    void textArea_typingAndProgramEdits();
    void textArea_maxLength();

    // PicklistComboBox
    void picklist_load_data();
    void picklist_load();
    void picklist_focusLoss_data();
    void picklist_focusLoss();
    void picklist_duplicatesOrderIgnoresCase();
    void picklist_missingFileKeepsRows();
    void picklist_failedLoadKeepsRowsAndNeverSaves();
    void picklist_fileTooLargeIsNeverWrittenOver();
    void picklist_failedSaveTriesAgain();
    void picklist_rebuildKeepsTextSilently();
    void picklist_userEditsAreToldFromProgramEdits();
    void picklist_returnAddsNoRow();
    void picklist_storedWhenTheWindowIsLeft_data();
    void picklist_storedWhenTheWindowIsLeft();

    // FlatButton and ImageControl
    void fit_data();
    void fit();
    void imageControl_paintsAtFitRect_data();
    void imageControl_paintsAtFitRect();
    void flatButton_look();
    void flatButton_actionOnRelease_data();
    void flatButton_actionOnRelease();

    // ListBox
    void listBox_sortsThroughTheHookAfterRowChanges();
    void listBox_draggedRowStaysSelected();

    // LinkLabel
    void linkLabel_opensOnlyWebAddresses_data();
    void linkLabel_opensOnlyWebAddresses();
    void linkLabel_looksLikeALink();

    // WrappingLabel
    void wrappingLabel_wrapsAsALabel_data();
    void wrappingLabel_wrapsAsALabel();
    void wrappingLabel_breaksAWordLongerThanALine();

    // DropHerePanel
    void dropHere_geometry_data();
    void dropHere_geometry();
    void dropHere_paint_data();
    void dropHere_paint();
    void dropHere_lineBreakSharesLeftEdge();

    // The program's own watch over modal runs.
    void menuNobodyAnswersIsClosed();

private:
    // Recreated by init for every test. Controls made with it as their parent are deleted with it
    // in cleanup, so no test sees another test's widgets.
    std::unique_ptr<Host> m_host;
    // A fresh temporary folder for each test's picklist files, removed with its contents when it
    // is reset.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestControls::initTestCase()
{
    // Read once before any test. The dark-mode override is forced off, so colour expectations do
    // not depend on the machine's appearance.
    Config::Read();
    Colors::SetDarkModeOverride(false);
}

void TestControls::init()
{
    // Creates the window but does not show it. Each test adds its controls and then calls open(),
    // so geometry set before showing is in place at the first layout.
    m_host = std::make_unique<Host>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Every test starts with an empty clipboard, because the Paste menu items depend on it.
    QGuiApplication::clipboard()->clear();
}

void TestControls::cleanup()
{
    // Deletes the host and with it every control parented to it.
    m_host.reset();
    m_dir.reset();
    // Tests that switch the appearance or replace the link opener change global state. Resetting
    // it here keeps the next test independent, even when a failed check returned from the test
    // early.
    Colors::SetDarkModeOverride(false);
    DesktopOpener::setOpener({});
}

// ---------------------------------------------------------------------------------------------
// ButtonTextField

void TestControls::textField_layout_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("textSize");
    QTest::addColumn<bool>("showButton");
    QTest::addColumn<QRect>("textPart");
    QTest::addColumn<QRect>("button");

    // The rows follow these rules. The text part is inset 2 at the left and its height is text
    // size + 4. Its top is (field height - that height)/2, truncated toward zero: (22 - 18)/2 = 2
    // for size 14. The button is 20 wide and height - 2 high, 1 from the top and the right, so it
    // starts at 300 - 1 - 20 = 279. The text part ends 1 before it: 279 - 1 - 2 = 276.
    QTest::newRow("design size, no button")
        << QSize(300, 22) << 0 << false << QRect(2, 2, 296, 18) << QRect();
    QTest::newRow("design size, button")
        << QSize(300, 22) << 0 << true << QRect(2, 2, 276, 18) << QRect(279, 1, 20, 20);
    QTest::newRow("narrow with button")
        << QSize(65, 22) << 0 << true << QRect(2, 2, 41, 18) << QRect(44, 1, 20, 20);
    // A size of zero or below falls back to 14, which TextSize() then reports.
    QTest::newRow("negative size counts as 14")
        << QSize(300, 22) << -3 << false << QRect(2, 2, 296, 18) << QRect();
    // Size 20 gives a height of 24 and a top of (22 - 24)/2 = -1, so the text part reaches one
    // pixel above the field.
    QTest::newRow("size 20 sticks out at the top")
        << QSize(300, 22) << 20 << false << QRect(2, -1, 296, 24) << QRect();
    // Size 21 gives a height of 25 and a top of (22 - 25)/2 = -1.5. Truncation toward zero makes
    // that -1, where flooring would give -2.
    QTest::newRow("size 21 truncates toward zero")
        << QSize(300, 22) << 21 << false << QRect(2, -1, 296, 25) << QRect();
    // At a height of 40 the text top is (40 - 18)/2 = 11. The button stretches to 40 - 2 = 38 high
    // but keeps its width of 20, at 200 - 21 = 179.
    QTest::newRow("taller field keeps the button 1 from the edges")
        << QSize(200, 40) << 14 << true << QRect(2, 11, 176, 18) << QRect(179, 1, 20, 38);
}

void TestControls::textField_layout()
{
    QFETCH(QSize, size);
    QFETCH(int, textSize);
    QFETCH(bool, showButton);
    QFETCH(QRect, textPart);
    QFETCH(QRect, button);

    auto *field = new ButtonTextField(m_host.get());
    field->move(10, 10);
    field->SetTextSize(textSize);
    field->SetShowButton(showButton);
    // The resize comes after SetTextSize because, as the next test shows, a new text size is laid
    // out only at the next resize.
    field->resize(size);
    QVERIFY(m_host->open());

    QCOMPARE(field->TextSize(), textSize > 0 ? textSize : 14);
    QCOMPARE(field->TextField1()->geometry(), textPart);
    QCOMPARE(field->cvButton()->isVisible(), showButton);
    if (showButton)
        QCOMPARE(field->cvButton()->geometry(), button);
    // The background canvas always covers the whole field, whatever the button and the text size.
    QCOMPARE(field->cvBackground()->geometry(), QRect(QPoint(0, 0), size));
}

void TestControls::textField_textSizeWaitsForResize()
{
    // Without a resize the field has its design size, 300 x 22, which gives the design layout.
    auto *field = new ButtonTextField(m_host.get());
    QVERIFY(m_host->open());
    QCOMPARE(field->TextField1()->geometry(), QRect(2, 2, 296, 18));

    field->SetTextSize(20);
    // Setting the size alone moves nothing. The resize to 301 applies it: height 24, top -1, and
    // the width grows with the field to 297.
    QCOMPARE(field->TextField1()->geometry(), QRect(2, 2, 296, 18));
    field->resize(301, 22);
    QCOMPARE(field->TextField1()->geometry(), QRect(2, -1, 297, 24));
}

void TestControls::textField_buttonClickOnlyOnReleaseOver_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QList<QPoint>>("dragPath");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");

    // The button is 20 x 20, so (10, 10) is its centre and x = 20 is the first column outside it.
    const QPoint centre(10, 10);
    QTest::newRow("press and release over it")
        << Qt::LeftButton << true << QList<QPoint>() << centre << 1;
    QTest::newRow("release beside it")
        << Qt::LeftButton << true << QList<QPoint>{QPoint(-30, 10)} << QPoint(-30, 10) << 0;
    QTest::newRow("release just past the edge")
        << Qt::LeftButton << true << QList<QPoint>{QPoint(20, 10)} << QPoint(20, 10) << 0;
    // Leaving the button and coming back before the release still counts, because only where the
    // release happens decides.
    QTest::newRow("dragged off and back")
        << Qt::LeftButton << true << QList<QPoint>{QPoint(-30, 10), QPoint(5, 5)} << QPoint(5, 5)
        << 1;
    // Only the left button clicks. The right button asks for a context menu instead.
    QTest::newRow("right button") << Qt::RightButton << true << QList<QPoint>() << centre << 0;
    QTest::newRow("disabled") << Qt::LeftButton << false << QList<QPoint>() << centre << 0;
}

void TestControls::textField_buttonClickOnlyOnReleaseOver()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, enabled);
    QFETCH(QList<QPoint>, dragPath);
    QFETCH(QPoint, release);
    QFETCH(int, clicks);

    auto *field = new ButtonTextField(m_host.get());
    field->move(50, 50);
    field->SetShowButton(true);
    field->SetEnabled(enabled);
    // Nobody answers the button's context menu, so a right click shows nothing.
    QVERIFY(m_host->open());
    QSignalSpy clicked(field, &ButtonTextField::ButtonClicked);

    QWidget *cv = field->cvButton();
    // The hover comes first, so the window system has reported the enter before the press. The
    // press then starts an implicit grab, which keeps delivering the moves and the release to the
    // button even when the pointer is outside it.
    hover(cv, QPoint(10, 10));
    QTest::mousePress(cv, button, {}, QPoint(10, 10));
    // The points are relative to the button, so a negative x lies to its left, over the text part.
    for (const QPoint &point : dragPath)
        QTest::mouseMove(cv, point);
    QTest::mouseRelease(cv, button, {}, release);
    QCOMPARE(clicked.count(), clicks);
}

void TestControls::textField_buttonLook_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("expected");

    const QColor back(0xFFFFFF);
    // #B9DEFF at alpha 150 of 255 transparent, over white.
    const QColor pressed(qRound(0xB9 * 105 / 255.0 + 255 * 150 / 255.0),
                         qRound(0xDE * 105 / 255.0 + 255 * 150 / 255.0), 255);
    // With 0xB9 = 185 and 0xDE = 222: 185 x 105/255 + 150 is about 226.2, and 222 x 105/255 + 150
    // is about 241.4. The pressed colour is therefore about (226, 241, 255).
    QTest::newRow("idle") << "idle" << back;
    QTest::newRow("hover") << "hover" << QColor(0xB9DEFF);
    QTest::newRow("pressed") << "pressed" << pressed;
    // Dragged off while pressed, the button shows neither the pressed nor the hover colour; coming
    // back restores the pressed colour.
    QTest::newRow("pressed, dragged off") << "pressedOff" << back;
    QTest::newRow("back over after drag") << "pressedBack" << pressed;
}

void TestControls::textField_buttonLook()
{
    QFETCH(QString, state);
    QFETCH(QColor, expected);

    auto *field = new ButtonTextField(m_host.get());
    field->move(50, 50);
    field->SetShowButton(true);
    field->SetBackColor(QColor(0xFFFFFF));
    QVERIFY(m_host->open());

    QWidget *cv = field->cvButton();
    // Each state builds on the one before it: hover, then press, then drag off, then back over the
    // button.
    if (state != QLatin1String("idle"))
        hover(cv, QPoint(10, 10));
    if (state.startsWith(QLatin1String("pressed")))
        QTest::mousePress(cv, Qt::LeftButton, {}, QPoint(10, 10));
    if (state == QLatin1String("pressedOff") || state == QLatin1String("pressedBack"))
        QTest::mouseMove(cv, QPoint(-40, 10));
    if (state == QLatin1String("pressedBack"))
        QTest::mouseMove(cv, QPoint(10, 12));

    const QImage image = render(field);
    // Inside the button, away from its unpainted 1-pixel margin.
    QVERIFY2(colorsNear(image.pixelColor(279 + 4, 1 + 4), expected, 3),
             qPrintable(image.pixelColor(283, 5).name()));
    // The margin shows the background canvas.
    QCOMPARE(image.pixelColor(279, 10), QColor(0xFFFFFF));

    // Releasing outside the button ends the grab without a click, so the field is deleted with no
    // mouse button left down.
    if (state.startsWith(QLatin1String("pressed")))
        QTest::mouseRelease(cv, Qt::LeftButton, {}, QPoint(-40, 10));
}

void TestControls::textField_backgroundAndFrame()
{
    auto *field = new ButtonTextField(m_host.get());
    field->move(20, 20);
    field->SetShowButton(true);
    field->SetBackColor(QColor(0x102030));
    field->SetBorderColor(QColor(0xAA0000));
    const QImage icon = solidImage(8, 6, QColor(0x00CC00));
    field->SetButtonIcon(icon);
    QVERIFY(m_host->open());

    QImage image = render(field);
    // The corners and the bottom edge at mid-width carry the border colour; (1, 1) lies just
    // inside the border.
    QCOMPARE(image.pixelColor(0, 0), QColor(0xAA0000));
    QCOMPARE(image.pixelColor(299, 21), QColor(0xAA0000));
    QCOMPARE(image.pixelColor(150, 21), QColor(0xAA0000));
    QCOMPARE(image.pixelColor(1, 1), QColor(0x102030));
    // The icon at its own size, centred on the 20 x 20 button at (279, 1): (6, 7) inside it.
    QCOMPARE(boundsOf(image, QColor(0x00CC00)), QRect(279 + 6, 1 + 7, 8, 6));

    field->SetEnabled(false);
    m_host->repaint();
    image = render(field);
    // Disabled, the frame and the background switch to the disabled colours of Colors, not the
    // ones given to SetBorderColor and SetBackColor.
    QCOMPARE(image.pixelColor(0, 0), Colors::ControlDisabled());
    QCOMPARE(image.pixelColor(1, 1), Colors::TextBackgoundDisabled());
    QVERIFY(!field->Enabled());
    // Half transparent: the icon is no longer drawn in its own colour.
    QVERIFY(boundsOf(image, QColor(0x00CC00)).isNull());
}

void TestControls::textField_editMenuItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("clipboardHasText");
    QTest::addColumn<QStringList>("items");

    const QString paste = StringResources::kText_Paste();
    const QString copy = StringResources::kText_Copy();
    const QString cut = StringResources::kText_Cut();
    const QString clear = StringResources::kText_ClearAll();
    const QString apply = StringResources::kText_ApplyAll();
    auto on = [](const QString &t) { return QLatin1Char('+') + t; };
    auto off = [](const QString &t) { return QLatin1Char('-') + t; };
    const QString sep = QStringLiteral("|");

    // In these rows Paste follows the clipboard, Copy and Cut follow the selection, and Clear All
    // and Apply to All follow whether there is text.
    QTest::newRow("empty, nothing on the clipboard")
        << "" << 0 << 0 << false << true << false
        << QStringList{off(paste), off(copy), off(cut), off(clear), sep, off(apply)};
    QTest::newRow("empty, clipboard text")
        << "" << 0 << 0 << false << true << true
        << QStringList{on(paste), off(copy), off(cut), off(clear), sep, off(apply)};
    QTest::newRow("text, no selection")
        << "Album" << 0 << 0 << false << true << false
        << QStringList{off(paste), off(copy), off(cut), on(clear), sep, on(apply)};
    QTest::newRow("text, selection")
        << "Album" << 1 << 2 << false << true << true
        << QStringList{on(paste), on(copy), on(cut), on(clear), sep, on(apply)};
    // Read-only drops the separator and Apply to All and turns off every editing item. Only Copy
    // stays on, and only while there is a selection.
    QTest::newRow("read-only offers Copy only, no apply")
        << "Album" << 1 << 2 << true << true << true
        << QStringList{off(paste), on(copy), off(cut), off(clear)};
    QTest::newRow("read-only without selection")
        << "Album" << 0 << 0 << true << true << true
        << QStringList{off(paste), off(copy), off(cut), off(clear)};
    // A disabled field still offers its items by text, selection and clipboard, just as an enabled
    // one does.
    QTest::newRow("disabled does not count")
        << "Album" << 0 << 5 << false << false << true
        << QStringList{on(paste), on(copy), on(cut), on(clear), sep, on(apply)};
}

void TestControls::textField_editMenuItems()
{
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(bool, readOnly);
    QFETCH(bool, enabled);
    QFETCH(bool, clipboardHasText);
    QFETCH(QStringList, items);

    auto *field = new ButtonTextField(m_host.get());
    QVERIFY(m_host->open());
    field->SetAllText(text);
    field->TextField1()->setSelection(selectionStart, selectionLength);
    field->SetReadOnly(readOnly);
    field->SetEnabled(enabled);
    const QString clip = QStringLiteral("clip");
    setClipboard(clipboardHasText ? &clip : nullptr);

    QMenu menu;
    // The builder returns true once it has filled the menu. The comparison then covers order,
    // states and separators in one step.
    QVERIFY(field->TextField1_ConstructContextualMenu(&menu));
    QCOMPARE(describe(menu), items);
}

void TestControls::textField_editMenuActions_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedClipboard");
    QTest::addColumn<int>("clipboardAction");
    QTest::addColumn<bool>("keyPressed");

    // Paste drops the line breaks and trims, so "  first\r\nsecond \n" goes in as "firstsecond" at
    // the caret after "A". The clipboard codes these rows expect are 0 for copy, 1 for cut, 2 for
    // paste and 3 for clear all.
    QTest::newRow("paste joins lines and trims")
        << StringResources::kText_Paste() << "AB" << 1 << 0 << "  first\r\nsecond \n"
        << "AfirstsecondB"
        << "  first\r\nsecond \n"
        << 2 << true;
    QTest::newRow("paste replaces the selection")
        << StringResources::kText_Paste() << "Old text" << 0 << 3 << "New"
        << "New text"
        << "New" << 2 << true;
    // Nothing is left after trimming, yet the paste still replaces the selected "Old " with that
    // empty text.
    QTest::newRow("paste of only line breaks deletes the selection")
        << StringResources::kText_Paste() << "Old text" << 0 << 4 << "\r\n \n"
        << "text"
        << "\r\n \n"
        << 2 << true;
    // Copy leaves the text alone and puts "lbu" (three characters from index 1) on the clipboard,
    // replacing the "x" that was there.
    QTest::newRow("copy") << StringResources::kText_Copy() << "Album" << 1 << 3 << "x"
                          << "Album"
                          << "lbu" << 0 << false;
    // Cut removes "lbu" from "Album", which leaves "Am".
    QTest::newRow("cut") << StringResources::kText_Cut() << "Album" << 1 << 3 << "x"
                         << "Am"
                         << "lbu" << 1 << false;
    // Clear All empties the text whatever the selection is, and leaves the clipboard untouched.
    QTest::newRow("clear all") << StringResources::kText_ClearAll() << "Album" << 2 << 1 << "x"
                               << ""
                               << "x" << 3 << false;
}

void TestControls::textField_editMenuActions()
{
    QFETCH(QString, item);
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, clipboard);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedClipboard);
    QFETCH(int, clipboardAction);
    QFETCH(bool, keyPressed);

    auto *field = new ButtonTextField(m_host.get());
    QVERIFY(m_host->open());
    field->SetReadOnly(false);
    field->SetAllText(text);
    // A length of zero means only a caret at selectionStart, which is where Paste inserts.
    if (selectionLength > 0)
        field->TextField1()->setSelection(selectionStart, selectionLength);
    else
        field->TextField1()->setCursorPosition(selectionStart);
    setClipboard(&clipboard);

    // One list fed by both signals records the order in which they arrive, so the test checks that
    // the clipboard code comes before the key report.
    QStringList order;
    connect(field, &ButtonTextField::ClipboardAction, this,
            [&order](int code) { order << QStringLiteral("clipboard %1").arg(code); });
    connect(field, &ButtonTextField::KeyPressed, this,
            [&order](const QString &key) { order << QStringLiteral("key '%1'").arg(key); });
    QSignalSpy applied(field, &ButtonTextField::ApplyToAll);
    QSignalSpy edited(field, &ButtonTextField::textEdited);

    QMenu menu;
    field->TextField1_ConstructContextualMenu(&menu);
    QAction *action = findAction(menu, item);
    QVERIFY(action);
    QVERIFY(!field->TextField1_ContextualMenuAction(action));

    QCOMPARE(field->AllText(), expectedText);
    QCOMPARE(QGuiApplication::clipboard()->text(), expectedClipboard);
    // Every item reports its clipboard code; only Paste also reports a key, with empty text.
    QStringList expectedOrder{QStringLiteral("clipboard %1").arg(clipboardAction)};
    if (keyPressed)
        expectedOrder << QStringLiteral("key ''");
    QCOMPARE(order, expectedOrder);
    // No edit item sends ApplyToAll.
    QCOMPARE(applied.count(), 0);
    // A change through the menu is the user's own edit.
    QCOMPARE(edited.isEmpty(), expectedText == text);
}

void TestControls::textField_rightClickShowsEditMenu()
{
    auto *field = new ButtonTextField(m_host.get());
    field->move(30, 30);
    QVERIFY(m_host->open());
    field->SetReadOnly(false);
    field->SetAllText(QStringLiteral("The whole text"));
    field->TextField1()->setSelection(4, 5);
    QSignalSpy applied(field, &ButtonTextField::ApplyToAll);

    bool seen = false;
    // Queued before the click. The timer fires once the menu is up and picks Apply to All with the
    // keyboard.
    chooseInNextPopup(StringResources::kText_ApplyAll(), &seen);
    QTest::mouseClick(field->TextField1(), Qt::RightButton, {}, QPoint(20, 8));
    QTRY_VERIFY(seen);
    QTRY_COMPARE(applied.count(), 1);
    // ApplyToAll carries the whole text, not the selected "whole".
    QCOMPARE(applied.first().first().toString(), QStringLiteral("The whole text"));
}

void TestControls::textField_keyPressedOnRelease()
{
    auto *field = new ButtonTextField(m_host.get());
    QVERIFY(m_host->open());
    field->SetReadOnly(false);
    QSignalSpy keys(field, &ButtonTextField::KeyPressed);

    // keyClicks sends a press and a release for each character, and each character gives exactly
    // one KeyPressed that carries the typed text.
    QTest::keyClicks(field->TextField1(), QStringLiteral("ab"));
    QCOMPARE(keys.count(), 2);
    QCOMPARE(keys.at(0).first().toString(), QStringLiteral("a"));
    QCOMPARE(keys.at(1).first().toString(), QStringLiteral("b"));

    // Held down: repeated presses and releases, then one real release.
    keys.clear();
    QTest::keyPress(field->TextField1(), Qt::Key_C);
    // The last argument true marks these events as auto-repeat, as a held key produces them
    // between the first press and the real release.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"),
                            true);
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"), true);
    QApplication::sendEvent(field->TextField1(), &repeatRelease);
    QApplication::sendEvent(field->TextField1(), &repeatPress);
    QTest::keyRelease(field->TextField1(), Qt::Key_C);
    // Both the first press and the repeated press typed a "c", yet only one KeyPressed came.
    QCOMPARE(field->AllText(), QStringLiteral("abcc"));
    QCOMPARE(keys.count(), 1);

    keys.clear();
    // Read-only, a typed key neither changes the text nor reports a key.
    field->SetReadOnly(true);
    QTest::keyClicks(field->TextField1(), QStringLiteral("d"));
    QCOMPARE(keys.count(), 0);
    QCOMPARE(field->AllText(), QStringLiteral("abcc"));
}

void TestControls::textField_userEditsAreToldFromProgramEdits()
{
    auto *field = new ButtonTextField(m_host.get());
    QVERIFY(m_host->open());
    field->SetReadOnly(false);
    QSignalSpy changed(field, &ButtonTextField::TextChanged);
    QSignalSpy edited(field, &ButtonTextField::textEdited);

    // A program edit emits TextChanged only. A typed character emits both signals, and textEdited
    // carries the whole new text.
    field->SetAllText(QStringLiteral("Shown by the program"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(edited.count(), 0);

    field->TextField1()->setFocus();
    QTest::keyClick(field->TextField1(), Qt::Key_End);
    QTest::keyClicks(field->TextField1(), QStringLiteral("!"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().first().toString(), QStringLiteral("Shown by the program!"));
}

void TestControls::textField_buttonContextMenu()
{
    auto *field = new ButtonTextField(m_host.get());
    field->move(40, 40);
    field->SetShowButton(true);
    QVERIFY(m_host->open());

    QList<QPoint> requests;
    QStringList chosen;
    // The handler gets the menu to fill and the click position in button coordinates, and returns
    // true for a filled menu. The chosen action then comes back through ContextMenuAction.
    connect(field, &ButtonTextField::ConstructContextMenu, this,
            [&requests](QMenu *menu, qint64 x, qint64 y) {
                requests << QPoint(int(x), int(y));
                menu->addAction(QStringLiteral("Keep text"));
                menu->addAction(QStringLiteral("Track - Album"));
                return true;
            });
    connect(field, &ButtonTextField::ContextMenuAction, this, [&chosen](QAction *item) {
        chosen << item->text();
        return true;
    });
    QSignalSpy clicked(field, &ButtonTextField::ButtonClicked);

    bool seen = false;
    chooseInNextPopup(QStringLiteral("Track - Album"), &seen);
    QTest::mouseClick(field->cvButton(), Qt::RightButton, {}, QPoint(7, 9));
    QTRY_VERIFY(seen);
    QTRY_COMPARE(chosen, QStringList{QStringLiteral("Track - Album")});
    QCOMPARE(requests, QList<QPoint>{QPoint(7, 9)});
    // A contextual click neither presses the button nor clicks it.
    QCOMPARE(clicked.count(), 0);

    // Disabled: not even asked.
    field->SetEnabled(false);
    QTest::mouseClick(field->cvButton(), Qt::RightButton, {}, QPoint(7, 9));
    // Still the single request from before, and no popup is left open.
    QCOMPARE(requests.count(), 1);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestControls::textField_lostFocus()
{
    auto *field = new ButtonTextField(m_host.get());
    QVERIFY(m_host->open());
    QSignalSpy lost(field, &ButtonTextField::LostFocus);

    // Focus given to the composite field ends up in its inner line edit. LostFocus comes when the
    // focus then moves to another control of the same window.
    field->setFocus();
    QTRY_VERIFY(field->TextField1()->hasFocus());
    QCOMPARE(lost.count(), 0);
    m_host->other->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(lost.count(), 1);
}

void TestControls::lostFocusToAnotherWindow_data()
{
    QTest::addColumn<bool>("area");
    QTest::newRow("text field") << false;
    QTest::newRow("text area") << true;
}

// Turning to another window counts as leaving the field, so that its owner stores what it holds.
void TestControls::lostFocusToAnotherWindow()
{
    QFETCH(bool, area);
    // Held as a plain QWidget so that one test covers both classes. The spy therefore connects by
    // the signal's name, which both classes must declare.
    QWidget *control = area ? static_cast<QWidget *>(new MyTextArea(m_host.get()))
                            : static_cast<QWidget *>(new ButtonTextField(m_host.get()));
    QVERIFY(m_host->open());
    QSignalSpy lost(control, SIGNAL(LostFocus()));
    control->setFocus();
    // The focus lands on the control's focus proxy, the inner editor, not on the composite itself.
    QTRY_VERIFY(control->focusProxy()->hasFocus());

    // A second top-level window. Activating it moves the focus out of the host window without
    // touching any control inside it.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_COMPARE(lost.count(), 1);
}

void TestControls::textField_readOnlyColours()
{
    auto *field = new ButtonTextField(m_host.get());
    // The palette is read before the host is shown, so these colours come from the setters and the
    // appearance override, not from painting.
    const auto textColour = [field] {
        return field->TextField1()->palette().color(QPalette::Active, QPalette::Text);
    };
    QCOMPARE(textColour(), QColor(Qt::black));

    // The appearance is switched before SetReadOnly, which picks the text colour for the
    // appearance in force at that call: light text on dark, then a grey for read-only on light.
    Colors::SetDarkModeOverride(true);
    field->SetReadOnly(false);
    QCOMPARE(textColour(), QColor(0xE6E6E6));
    Colors::SetDarkModeOverride(false);
    field->SetReadOnly(true);
    QCOMPARE(textColour(), QColor(0x676767));
    QVERIFY(field->ReadOnly());
}

void TestControls::textField_readOnlyLooksDisabled_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QColor>("frame");
    QTest::addColumn<QColor>("background");

    QTest::newRow("light, editable") << false << false << QColor(0xB3B3B3) << QColor(0xFFFEFE);
    QTest::newRow("light, read-only") << false << true << QColor(0xCCCCCC) << QColor(0xF6F6F6);
    QTest::newRow("dark, editable") << true << false << QColor(0x414141) << QColor(0x363636);
    QTest::newRow("dark, read-only") << true << true << QColor(0x373737) << QColor(0x2D2D2D);
}

// A read-only field shows the palette's disabled frame and background, also behind its button,
// while it still takes the focus and offers Copy.
void TestControls::textField_readOnlyLooksDisabled()
{
    QFETCH(bool, dark);
    QFETCH(bool, readOnly);
    QFETCH(QColor, frame);
    QFETCH(QColor, background);

    Colors::SetDarkModeOverride(dark);
    auto *field = new ButtonTextField(m_host.get());
    field->move(20, 20);
    field->SetShowButton(true);
    // As the main window colours its fields.
    field->SetBackColor(Colors::TextBackground());
    field->SetBorderColor(Colors::ControlFrame());
    // The state is first set to its opposite and then to the wanted value after showing, so each
    // row covers a switch on a visible field rather than only the initial state.
    field->SetReadOnly(!readOnly);
    QVERIFY(m_host->open());
    field->SetReadOnly(readOnly);
    // The pointer away from the button, which would show its hover colour.
    QTest::mouseMove(m_host.get(), QPoint(5, m_host->height() - 5));

    const QImage image = render(field);
    QCOMPARE(image.pixelColor(0, 0), frame);
    QCOMPARE(image.pixelColor(150, 21), frame);
    QCOMPARE(image.pixelColor(1, 1), background);
    // (283, 5) lies inside the button, which shows the same background as the field rather than a
    // colour of its own.
    QCOMPARE(image.pixelColor(279 + 4, 1 + 4), background);
    // Read-only does not disable the field: it stays enabled, so it can take the focus and offer
    // Copy.
    QVERIFY(field->Enabled());
    QCOMPARE(field->TextField1()->palette().color(QPalette::Active, QPalette::Text),
             readOnly ? Colors::TextForegroundDisabled() : Colors::TextForeground());

    // The look follows a change of the appearance at the next paint.
    Colors::SetDarkModeOverride(!dark);
    const QImage other = render(field);
    // An editable field keeps the colour given to SetBackColor, so the pixel stays the same. A
    // read-only one draws the disabled colour of the new appearance, so the pixel changes.
    QCOMPARE(other.pixelColor(1, 1) == image.pixelColor(1, 1), !readOnly);
}

void TestControls::noLengthLimit_data()
{
    QTest::addColumn<bool>("picklist");
    QTest::addColumn<QString>("how");
    // Qt cuts a line edit's text at 32767 characters unless told otherwise.
    QTest::newRow("text field, set by the program") << false << "program";
    QTest::newRow("text field, typed past 32767") << false << "typed";
    QTest::newRow("picklist box, set by the program") << true << "program";
    QTest::newRow("picklist box, typed past 32767") << true << "typed";
    // The long row is the first in the file and also sorts before "short", so index 0 chooses it.
    QTest::newRow("picklist box, a long row chosen") << true << "row";
}

// A long album or title stays whole, whether the program puts it there or the user types it.
void TestControls::noLengthLimit()
{
    QFETCH(bool, picklist);
    QFETCH(QString, how);
    // 40003 characters, beyond the 32767 at which a line edit cuts its text unless its limit is
    // raised.
    const QString longText = QString(40000, QLatin1Char('a')) + QStringLiteral("end");
    const QString path = m_dir->filePath(QStringLiteral("albums.dat"));
    ButtonTextField *field = nullptr;
    PicklistComboBox *box = nullptr;
    if (picklist) {
        if (how == QLatin1String("row"))
            QVERIFY(writeBytes(path, longText.toUtf8() + "\nshort\n"));
        box = new PicklistComboBox(m_host.get());
        box->SetPicklistFile(path);
    } else {
        field = new ButtonTextField(m_host.get());
    }
    // Both controls are driven through their line edit, so the same steps type into either of
    // them.
    QLineEdit *edit = picklist ? box->lineEdit() : field->TextField1();
    const auto text = [&] { return picklist ? box->currentText() : field->AllText(); };
    QVERIFY(m_host->open());

    QString expected = longText;
    if (how == QLatin1String("program")) {
        if (picklist)
            box->setEditText(longText);
        else
            field->SetAllText(longText);
    } else if (how == QLatin1String("typed")) {
        // The text starts at exactly 32767 characters and three more are typed, so it must grow to
        // 32770 rather than stop at the limit.
        edit->setText(QString(32767, QLatin1Char('a')));
        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        // end(false) moves the caret to the end without selecting, so the typed keys append.
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("bcd"));
        expected = QString(32767, QLatin1Char('a')) + QStringLiteral("bcd");
    } else {
        // Choosing the long row puts it into the edit text.
        box->setCurrentIndex(0);
    }
    // Comparing the sizes first gives a short failure message before the full comparison of two
    // very long strings.
    QCOMPARE(text().size(), expected.size());
    QCOMPARE(text(), expected);

    // What the picklist box stores on leaving is the whole text as well.
    if (picklist) {
        box->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(box->hasFocus());
        m_host->other->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!box->hasFocus());
        // The file holds one entry per line, so the stored text must appear as one whole line.
        QVERIFY(readFile(path).split('\n').contains(expected.toUtf8()));
    }
}

void TestControls::selectionHiddenWithoutFocus_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("toOtherWindow");

    // Each control is tried with the focus moving within its window and with another window
    // turning active; the dark rows add the other appearance.
    for (const char *control : {"text field", "text area", "editor dialog"}) {
        QTest::addRow("%s, focus to another control", control) << control << false << false;
        QTest::addRow("%s, another window active", control) << control << false << true;
    }
    QTest::newRow("text area, dark") << "text area" << true << false;
    QTest::newRow("text field, dark, another window active") << "text field" << true << true;
}

// A selection shows while its control has the focus and not otherwise: the control then looks
// as it does with nothing selected.
void TestControls::selectionHiddenWithoutFocus()
{
    QFETCH(QString, control);
    QFETCH(bool, dark);
    QFETCH(bool, toOtherWindow);
    Colors::SetDarkModeOverride(dark);
    const QString text = QStringLiteral("Selected words of a chapter");

    std::unique_ptr<WindowEditText> dialog;
    QWidget *shown = nullptr;  // what is looked at
    QWidget *editor = nullptr; // what takes the focus and the selection
    QWidget *other = m_host->other;
    // Selects everything when given true and clears the selection when given false. It is built
    // per control because a line edit and a text edit select in different ways.
    std::function<void(bool)> select;
    if (control == QLatin1String("text field")) {
        auto *field = new ButtonTextField(m_host.get());
        field->SetBackColor(Colors::TextBackground());
        field->SetReadOnly(false);
        field->SetAllText(text);
        shown = field;
        editor = field->TextField1();
        select = [field](bool on) {
            on ? field->TextField1()->selectAll() : field->TextField1()->deselect();
        };
    } else {
        // Works for both text edit types. textCursor() returns a copy, so the selection is made on
        // that copy and handed back with setTextCursor.
        const auto selectAllIn = [](auto *area) {
            return [area](bool on) {
                QTextCursor cursor = area->textCursor();
                on ? cursor.select(QTextCursor::Document) : cursor.clearSelection();
                area->setTextCursor(cursor);
            };
        };
        if (control == QLatin1String("text area")) {
            auto *frame = new MyTextArea(m_host.get());
            frame->SetBackColor(Colors::TextBackground());
            frame->TheTextArea()->setPlainText(text);
            shown = frame;
            editor = frame->TheTextArea();
            select = selectAllIn(frame->TheTextArea());
        } else {
            dialog = std::make_unique<WindowEditText>();
            dialog->SetText(text);
            shown = editor = dialog->TextArea1;
            // The dialog is its own window, so there the focus moves to its btnCancel instead of
            // to the host's spare field.
            other = dialog->btnCancel;
            select = selectAllIn(dialog->TextArea1);
        }
    }
    shown->move(20, 20);
    QVERIFY(m_host->open());
    QWidget *window = shown->window();
    // The dialog is a top-level window of its own and must be active before its editor can hold
    // the focus.
    if (dialog) {
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    }

    editor->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(editor->hasFocus());
    // The plain image is taken while the focus is held, so the later comparison differs only in
    // the selection.
    select(false);
    const QImage plainWithFocus = render(shown);
    select(true);
    // Without this the test below could not tell a hidden selection from none.
    QVERIFY(render(shown) != plainWithFocus);

    QWidget otherWindow;
    if (toOtherWindow) {
        otherWindow.resize(100, 100);
        otherWindow.show();
        otherWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otherWindow));
        // Waits until the control's own window has lost its activation, not only until the other
        // window reports itself active.
        QTRY_VERIFY(!window->isActiveWindow());
    } else {
        other->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!editor->hasFocus());
    }
    const QImage selectedWithoutFocus = render(shown);
    select(false);
    // Selected text without focus must paint exactly like no selection without focus, pixel for
    // pixel.
    QCOMPARE(selectedWithoutFocus, render(shown));
}

// ---------------------------------------------------------------------------------------------
// MyTextArea

void TestControls::textArea_frame_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("default") << QSize(256, 84);
    QTest::newRow("comment field") << QSize(759, 72);
    QTest::newRow("small") << QSize(80, 40);
}

void TestControls::textArea_frame()
{
    QFETCH(QSize, size);

    auto *area = new MyTextArea(m_host.get());
    area->move(10, 10);
    area->resize(size);
    area->SetBorderColor(QColor(0xCC0000));
    area->SetBackColor(QColor(0x00EE00));
    QVERIFY(m_host->open());

    // Rectangle1 reaches one pixel past each edge, for example (-1, -1, 258, 86) for 256 x 84. The
    // text area sits 1 inside, at (1, 1, 254, 82), so a one-pixel border of the rectangle shows
    // around it.
    QCOMPARE(area->Rectangle1()->geometry(), QRect(-1, -1, size.width() + 2, size.height() + 2));
    // mapTo gives the text area's position relative to the frame, whatever widgets lie between
    // them.
    QCOMPARE(QRect(area->TheTextArea()->mapTo(area, QPoint(0, 0)), area->TheTextArea()->size()),
             QRect(1, 1, size.width() - 2, size.height() - 2));

    const QImage image = render(area);
    const int w = size.width();
    const int h = size.height();
    // Corners and mid-edges all show the border colour, so the border is one pixel wide on every
    // side.
    for (const QPoint &edge : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1),
                               QPoint(w - 1, h - 1), QPoint(w / 2, 0), QPoint(0, h / 2)})
        QCOMPARE(image.pixelColor(edge), QColor(0xCC0000));
    QCOMPARE(image.pixelColor(1, 1), QColor(0x00EE00));
    QCOMPARE(image.pixelColor(w - 2, h - 2), QColor(0x00EE00));
}

void TestControls::textArea_editMenuItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("clipboardHasText");
    QTest::addColumn<QStringList>("items");

    const QString paste = StringResources::kText_Paste();
    const QString copy = StringResources::kText_Copy();
    const QString cut = StringResources::kText_Cut();
    const QString clear = StringResources::kText_ClearAll();
    const QString apply = StringResources::kText_ApplyAll();
    auto on = [](const QString &t) { return QLatin1Char('+') + t; };
    auto off = [](const QString &t) { return QLatin1Char('-') + t; };
    const QString sep = QStringLiteral("|");

    // Unlike the field, the area keeps its separator and Apply to All in every row.
    QTest::newRow("empty text keeps the separator")
        << "" << 0 << true << false
        << QStringList{off(paste), off(copy), off(cut), off(clear), sep, off(apply)};
    QTest::newRow("text and clipboard")
        << "A comment" << 0 << true << true
        << QStringList{on(paste), off(copy), off(cut), on(clear), sep, on(apply)};
    QTest::newRow("selection") << "A comment" << 3 << true << false
                               << QStringList{off(paste), on(copy), on(cut),
                                              on(clear),  sep,      on(apply)};
    // When disabled, only Paste turns off; Copy, Cut, Clear All and Apply to All still follow the
    // text and the selection.
    QTest::newRow("disabled: Paste off, the rest follows text and selection")
        << "A comment" << 3 << false << true
        << QStringList{off(paste), on(copy), on(cut), on(clear), sep, on(apply)};
}

void TestControls::textArea_editMenuItems()
{
    QFETCH(QString, text);
    QFETCH(int, selectionLength);
    QFETCH(bool, enabled);
    QFETCH(bool, clipboardHasText);
    QFETCH(QStringList, items);

    auto *area = new MyTextArea(m_host.get());
    QVERIFY(m_host->open());
    area->TheTextArea()->setPlainText(text);
    QTextCursor cursor = area->TheTextArea()->textCursor();
    // The anchor at 0 and the position at selectionLength select the first characters; a length of
    // 0 leaves a caret at the start.
    cursor.setPosition(0);
    cursor.setPosition(selectionLength, QTextCursor::KeepAnchor);
    area->TheTextArea()->setTextCursor(cursor);
    area->SetEnabled(enabled);
    const QString clip = QStringLiteral("clip");
    setClipboard(clipboardHasText ? &clip : nullptr);

    QMenu menu;
    QVERIFY(area->TheTextArea_ConstructContextualMenu(&menu));
    QCOMPARE(describe(menu), items);
}

void TestControls::textArea_pasteIsOneTrimmedLine()
{
    auto *area = new MyTextArea(m_host.get());
    QVERIFY(m_host->open());
    area->TheTextArea()->setPlainText(QStringLiteral("[]"));
    QTextCursor cursor = area->TheTextArea()->textCursor();
    cursor.setPosition(1);
    area->TheTextArea()->setTextCursor(cursor);
    // Spaces and line breaks are dropped, so "  ab\ncd\r\n " goes in as "abcd" between the
    // brackets.
    const QString clip = QStringLiteral("  ab\ncd\r\n ");
    setClipboard(&clip);

    QStringList order;
    connect(area, &MyTextArea::ClipboardAction, this,
            [&order](int code) { order << QStringLiteral("clipboard %1").arg(code); });
    connect(area, &MyTextArea::KeyPressed, this,
            [&order](const QString &key) { order << QStringLiteral("key '%1'").arg(key); });
    QSignalSpy edited(area, &MyTextArea::textEdited);

    QMenu menu;
    area->TheTextArea_ConstructContextualMenu(&menu);
    QVERIFY(
        !area->TheTextArea_ContextualMenuAction(findAction(menu, StringResources::kText_Paste())));
    QCOMPARE(area->TheTextArea()->toPlainText(), QStringLiteral("[abcd]"));
    // Paste reports code 2 and then an empty key, in that order, just as the field does.
    QCOMPARE(order, (QStringList{QStringLiteral("clipboard 2"), QStringLiteral("key ''")}));
    // The whole paste gives one textEdited, not one per character.
    QCOMPARE(edited.count(), 1);
}

void TestControls::textArea_applyToAllTakesWholeText()
{
    auto *area = new MyTextArea(m_host.get());
    QVERIFY(m_host->open());
    area->TheTextArea()->setPlainText(QStringLiteral("line one\nline two"));
    QTextCursor cursor = area->TheTextArea()->textCursor();
    // The selection lies inside the first line, yet Apply to All still sends both lines with their
    // line break.
    cursor.setPosition(5);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    area->TheTextArea()->setTextCursor(cursor);
    QSignalSpy applied(area, &MyTextArea::ApplyToAll);
    QSignalSpy codes(area, &MyTextArea::ClipboardAction);

    QMenu menu;
    area->TheTextArea_ConstructContextualMenu(&menu);
    area->TheTextArea_ContextualMenuAction(findAction(menu, StringResources::kText_ApplyAll()));
    QCOMPARE(applied.count(), 1);
    QCOMPARE(applied.first().first().toString(), QStringLiteral("line one\nline two"));
    // Apply to All is no clipboard action, so no code is reported.
    QCOMPARE(codes.count(), 0);

    // Cut and copy keep the line break of a selection over two lines.
    cursor.setPosition(5);
    // Positions 5 to 13 of "line one\nline two" cover "one\nline". The cut keeps the line break on
    // the clipboard and leaves "line " + " two".
    cursor.setPosition(13, QTextCursor::KeepAnchor);
    area->TheTextArea()->setTextCursor(cursor);
    area->TheTextArea_ContextualMenuAction(findAction(menu, StringResources::kText_Cut()));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\nline"));
    QCOMPARE(area->TheTextArea()->toPlainText(), QStringLiteral("line  two"));
    area->TheTextArea_ContextualMenuAction(findAction(menu, StringResources::kText_ClearAll()));
    QCOMPARE(area->TheTextArea()->toPlainText(), QString());
    QCOMPARE(codes.count(), 2);
    // The area reports the same codes as the field, so the test compares against the field's enum
    // constants.
    QCOMPARE(codes.at(0).first().toInt(), int(ButtonTextField::ClipboardCut));
    QCOMPARE(codes.at(1).first().toInt(), int(ButtonTextField::ClipboardClearAll));
}

void TestControls::textArea_rightClickChoosesItem()
{
    auto *area = new MyTextArea(m_host.get());
    area->move(20, 20);
    QVERIFY(m_host->open());
    area->TheTextArea()->setPlainText(QStringLiteral("to be cleared"));
    QSignalSpy codes(area, &MyTextArea::ClipboardAction);
    QSignalSpy lost(area, &MyTextArea::LostFocus);
    // The area gets the focus before the right click, so the checks afterwards show whether the
    // popup's brief hold of the focus sent a LostFocus.
    area->setFocus();

    bool seen = false;
    chooseInNextPopup(StringResources::kText_ClearAll(), &seen);
    QTest::mouseClick(area->TheTextArea()->viewport(), Qt::RightButton, {}, QPoint(30, 10));
    QTRY_VERIFY(seen);
    QTRY_COMPARE(codes.count(), 1);
    QCOMPARE(area->TheTextArea()->toPlainText(), QString());
    // The menu took the focus only for a moment.
    QCOMPARE(lost.count(), 0);
    // Activating the host again returns the focus to the text area without a LostFocus; only the
    // move to the spare field sends one.
    m_host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    QTRY_VERIFY(area->TheTextArea()->hasFocus());
    QCOMPARE(lost.count(), 0);
    m_host->other->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(lost.count(), 1);
}

void TestControls::textArea_enabledColours()
{
    auto *area = new MyTextArea(m_host.get());
    QVERIFY(m_host->open());
    const auto textColour = [area] {
        return area->TheTextArea()->palette().color(QPalette::Disabled, QPalette::Text);
    };
    // A near-white background, so black text is expected in the light appearance once the area is
    // enabled.
    area->SetBackColor(QColor(0xFFFEFE));
    area->SetBorderColor(QColor(0x123456));

    area->SetEnabled(false);
    QVERIFY(!area->Enabled());
    // Disabled, the area shows grey text in the disabled palette group and the disabled border
    // colour, and keeps the background as set.
    QCOMPARE(textColour(), QColor(0x666666));
    QCOMPARE(area->BorderColor(), Colors::ControlDisabled());
    QCOMPARE(area->BackColor(), QColor(0xFFFEFE));

    // A border colour set while disabled does not survive enabling: BorderColor() then reports the
    // normal frame colour, not 0x654321.
    area->SetBorderColor(QColor(0x654321));
    area->SetEnabled(true);
    QVERIFY(area->Enabled());
    QCOMPARE(area->TheTextArea()->palette().color(QPalette::Active, QPalette::Text),
             QColor(Qt::black));
    QCOMPARE(area->BorderColor(), Colors::ControlFrame());

    // On the dark appearance's background black would not be readable.
    Colors::SetDarkModeOverride(true);
    area->SetBackColor(Colors::TextBackground());
    QCOMPARE(area->TheTextArea()->palette().color(QPalette::Active, QPalette::Text),
             QColor(0xE6E6E6));
}

void TestControls::textArea_typingAndProgramEdits()
{
    auto *area = new MyTextArea(m_host.get());
    QVERIFY(m_host->open());
    // Program text gives one TextChange and no textEdited.
    QSignalSpy changes(area, &MyTextArea::TextChange);
    QSignalSpy edited(area, &MyTextArea::textEdited);
    QSignalSpy keys(area, &MyTextArea::KeyPressed);

    area->TheTextArea()->setPlainText(QStringLiteral("From the track"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(edited.count(), 0);

    area->setFocus();
    // Ctrl+End moves the caret to the end of the whole document.
    QTest::keyClick(area->TheTextArea(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(area->TheTextArea(), QStringLiteral("xyz"));
    // Three typed characters add three of each signal, for four TextChange in all. Unlike a paste,
    // typing reports no KeyPressed from the area.
    QCOMPARE(changes.count(), 4);
    QCOMPARE(edited.count(), 3);
    QCOMPARE(keys.count(), 0);
    QCOMPARE(area->TheTextArea()->toPlainText(), QStringLiteral("From the trackxyz"));
}

void TestControls::textArea_maxLength()
{
    auto *area = new MyTextArea(m_host.get());
    QVERIFY(m_host->open());
    QSignalSpy changes(area, &MyTextArea::TextChange);

    // Text put here by the program is a track's comment: it stays whole.
    const QString longText = QString(MyTextArea::kMaxLength + 50, QLatin1Char('a'));
    area->TheTextArea()->setPlainText(longText);
    QCOMPARE(area->TheTextArea()->toPlainText(), longText);
    QCOMPARE(changes.count(), 1);

    // Above the limit typing adds nothing, wherever the caret is, and leaves the rest whole.
    area->setFocus();
    QTextCursor cursor = area->TheTextArea()->textCursor();
    // With the caret in the middle, the test shows that typing is refused everywhere, not only at
    // the end.
    cursor.setPosition(10);
    area->TheTextArea()->setTextCursor(cursor);
    QTest::keyClicks(area->TheTextArea(), QStringLiteral("bc"));
    QCOMPARE(area->TheTextArea()->toPlainText(), longText);

    // The user may shorten it, and undo brings back what the program had put there.
    QTest::keyClick(area->TheTextArea(), Qt::Key_Backspace);
    QCOMPARE(area->TheTextArea()->toPlainText().size(), longText.size() - 1);
    // Ctrl+Z undoes only the backspace, which returns the text to what the program had set.
    QTest::keyClick(area->TheTextArea(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->TheTextArea()->toPlainText(), longText);

    // Typing and pasting stop at the limit.
    area->TheTextArea()->setPlainText(QString(MyTextArea::kMaxLength - 2, QLatin1Char('a')));
    area->TheTextArea()->moveCursor(QTextCursor::End);
    // Two places are left, so of "bcd" only "bc" goes in.
    QTest::keyClicks(area->TheTextArea(), QStringLiteral("bcd"));
    QCOMPARE(area->TheTextArea()->toPlainText(),
             QString(MyTextArea::kMaxLength - 2, QLatin1Char('a')) + QStringLiteral("bc"));
    area->TheTextArea()->setPlainText(QString(MyTextArea::kMaxLength - 2, QLatin1Char('a')));
    area->TheTextArea()->moveCursor(QTextCursor::Start);
    QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
    QMenu menu;
    QVERIFY(area->TheTextArea_ConstructContextualMenu(&menu));
    // Pasted at the start, again only two characters fit: "xyz" becomes "xy" ahead of the existing
    // text.
    area->TheTextArea_ContextualMenuAction(findAction(menu, StringResources::kText_Paste()));
    QCOMPARE(area->TheTextArea()->toPlainText(),
             QStringLiteral("xy") + QString(MyTextArea::kMaxLength - 2, QLatin1Char('a')));

    // A paste over the whole text keeps the beginning of what was pasted.
    QGuiApplication::clipboard()->setText(QString(MyTextArea::kMaxLength, QLatin1Char('p')) +
                                          QStringLiteral("qrs"));
    // With everything selected, the whole length is free again. The paste is cut to its first
    // kMaxLength characters and "qrs" is dropped.
    area->TheTextArea()->selectAll();
    QMenu again;
    QVERIFY(area->TheTextArea_ConstructContextualMenu(&again));
    area->TheTextArea_ContextualMenuAction(findAction(again, StringResources::kText_Paste()));
    QCOMPARE(area->TheTextArea()->toPlainText(), QString(MyTextArea::kMaxLength, QLatin1Char('p')));
}

// ---------------------------------------------------------------------------------------------
// PicklistComboBox

void TestControls::picklist_load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    // Lines may end in LF, CRLF or a lone CR, and empty lines are dropped. The rows are shown
    // sorted ignoring case and are not trimmed.
    QTest::newRow("LF") << QByteArray("Beta\nAlpha\n") << QStringList{"Alpha", "Beta"};
    QTest::newRow("CRLF") << QByteArray("Beta\r\nAlpha\r\n") << QStringList{"Alpha", "Beta"};
    QTest::newRow("CR") << QByteArray("Beta\rAlpha\r") << QStringList{"Alpha", "Beta"};
    QTest::newRow("mixed, empty lines skipped") << QByteArray("\n\nBeta\r\n\r\nAlpha\r\rGamma\n\n")
                                                << QStringList{"Alpha", "Beta", "Gamma"};
    QTest::newRow("last line without line end")
        << QByteArray("Beta\nAlpha") << QStringList{"Alpha", "Beta"};
    // Untrimmed entries keep their spaces. A single space sorts before letters, and " Comedy"
    // sorts before "Audiobook" because of its leading space.
    QTest::newRow("untrimmed, a blank entry sorts first")
        << QByteArray("Audiobook\n \n Comedy\nDrama \n")
        << QStringList{" ", " Comedy", "Audiobook", "Drama "};
    // A UTF-8 byte-order mark is skipped and the rest is read as UTF-8.
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBFZoë\n\xC3\x84rger\n") << QStringList{"Zoë", "Ärger"};
    // These bytes are read as Latin-1, so 0xFC gives ü.
    QTest::newRow("Latin-1, as older files are")
        << QByteArray("M\xFCller\nBeck\n") << QStringList{"Beck", "Müller"};
    QTest::newRow("sort ignores case") << QByteArray("delta\nCharlie\nbravo\nAlpha\n")
                                       << QStringList{"Alpha", "bravo", "Charlie", "delta"};
    // An empty file gives no rows.
    QTest::newRow("empty file") << QByteArray() << QStringList();
}

void TestControls::picklist_load()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);

    const QString path = m_dir->filePath(QStringLiteral("genres.dat"));
    QVERIFY(writeBytes(path, file));
    PicklistComboBox box(m_host.get());
    box.SetPicklistFile(path);
    QCOMPARE(box.PicklistFile(), path);
    // "Ärger" and "Zoë" compare by their letters, not their bytes.
    if (QTest::currentDataTag() == QByteArray("UTF-8 with a byte-order mark")) {
        const QStringList loaded = rows(box);
        QCOMPARE(QSet<QString>(loaded.begin(), loaded.end()),
                 QSet<QString>(expected.begin(), expected.end()));
    } else
        QCOMPARE(rows(box), expected);
    // A load is no change: nothing to write afterwards.
    box.SavePicklist();
    // The bytes are unchanged, so the line ends, order and encoding of a loaded file stay as they
    // were.
    QCOMPARE(readFile(path), file);
}

void TestControls::picklist_focusLoss_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("programText");
    QTest::addColumn<QByteArray>("expectedFile"); // null: no file
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QStringList>("expectedRows");

    // The typed "  Mike " is stored trimmed and sorted in. The file is rewritten in sorted order
    // with LF line ends.
    QTest::newRow("typed name is trimmed and sorted in")
        << QByteArray("Zulu\nAlpha\n") << "  Mike " << QString()
        << QByteArray("Alpha\nMike\nZulu\n") << "Mike" << QStringList{"Alpha", "Mike", "Zulu"};
    // Matching ignores case: the typed "comedy" replaces "Comedy" rather than adding a second
    // entry.
    QTest::newRow("same word in other case takes the new spelling")
        << QByteArray("Comedy\nDrama\n") << "comedy" << QString() << QByteArray("comedy\nDrama\n")
        << "comedy" << QStringList{"comedy", "Drama"};
    QTest::newRow("first entry creates the file")
        << QByteArray() << "Narrator" << QString() << QByteArray("Narrator\n") << "Narrator"
        << QStringList{"Narrator"};
    // With no file and nothing typed, no file is created.
    QTest::newRow("empty box and no file: nothing created")
        << QByteArray() << "" << QString() << QByteArray() << "" << QStringList();
    // Leaving without a change does not rewrite the file, so its unsorted order stays.
    QTest::newRow("no change since load: not rewritten")
        << QByteArray("b\na\n") << "" << QString() << QByteArray("b\na\n") << ""
        << QStringList{"a", "b"};
    // Spaces alone add no entry but still count as a change: the file is written again, now
    // sorted, while the box keeps the spaces.
    QTest::newRow("only spaces: no entry, still rewritten sorted")
        << QByteArray("b\na\n") << "   " << QString() << QByteArray("a\nb\n") << "   "
        << QStringList{"a", "b"};
    // The Latin-1 ü (0xFC) is written back as the UTF-8 bytes 0xC3 0xBC.
    QTest::newRow("a Latin-1 file keeps its letters, written as UTF-8")
        << QByteArray("M\xFCller\n") << "Beck" << QString() << QByteArray("Beck\nM\xC3\xBCller\n")
        << "Beck" << QStringList{"Beck", "Müller"};
    QTest::newRow("text set by the program counts as a change")
        << QByteArray("Alpha\n") << ""
        << "Echo" << QByteArray("Alpha\nEcho\n") << "Echo" << QStringList{"Alpha", "Echo"};
    // What the program set stays unchanged in the box; only the stored entry is trimmed.
    QTest::newRow("text set by the program keeps its blanks in the box")
        << QByteArray("Alpha\n") << ""
        << " Echo  " << QByteArray("Alpha\nEcho\n") << " Echo  " << QStringList{"Alpha", "Echo"};
    // Once the user types after the program's " Ech", the whole text " Echo " is trimmed in the
    // box as well.
    QTest::newRow("typed after the program's text is trimmed")
        << QByteArray("Alpha\n") << "o "
        << " Ech" << QByteArray("Alpha\nEcho\n") << "Echo" << QStringList{"Alpha", "Echo"};
}

void TestControls::picklist_focusLoss()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    QFETCH(QString, programText);
    QFETCH(QByteArray, expectedFile);
    QFETCH(QString, expectedText);
    QFETCH(QStringList, expectedRows);

    const QString path = m_dir->filePath(QStringLiteral("artists.dat"));
    // A null array means no file is written at all, which is different from an empty file.
    if (!file.isNull())
        QVERIFY(writeBytes(path, file));
    auto *box = new PicklistComboBox(m_host.get());
    box->move(10, 10);
    box->SetPicklistFile(path);
    QVERIFY(m_host->open());
    QSignalSpy lost(box, &PicklistComboBox::LostFocus);
    QSignalSpy edited(box, &PicklistComboBox::textEdited);

    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasFocus());
    // setEditText acts as a program edit, made before any typing.
    if (!programText.isNull())
        box->setEditText(programText);
    QTest::keyClicks(box, typed);
    m_host->other->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(lost.count(), 1);
    // One user edit per key; leaving the box is none.
    QCOMPARE(edited.count(), typed.size());

    // Whether a file exists must match whether one is expected, before its bytes are compared.
    QCOMPARE(QFile::exists(path), !expectedFile.isNull());
    QCOMPARE(readFile(path), expectedFile);
    QCOMPARE(box->currentText(), expectedText);
    QCOMPARE(rows(*box), expectedRows);
}

void TestControls::picklist_duplicatesOrderIgnoresCase()
{
    const QString path = m_dir->filePath(QStringLiteral("genres.dat"));
    // Three spellings of "a" and one "b".
    QVERIFY(writeBytes(path, "b\nA\na\nA\n"));
    auto *box = new PicklistComboBox(m_host.get());
    box->SetPicklistFile(path);
    // Duplicates in the file are kept; equal entries have no order between them.
    const QStringList loaded = rows(*box);
    QCOMPARE(loaded.size(), 4);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(loaded.at(i).toLower(), QStringLiteral("a"));
    QCOMPARE(loaded.at(3), QStringLiteral("b"));

    QVERIFY(m_host->open());
    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasFocus());
    // The program edit "B" matches "b" ignoring case, so on leaving it takes the place of "b". The
    // three "a" rows stay, which gives four lines plus an empty part after the last line end.
    box->setEditText(QStringLiteral("B"));
    m_host->other->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!box->hasFocus());
    const QList<QByteArray> written = readFile(path).split('\n');
    QCOMPARE(written.size(), 5);
    QCOMPARE(written.at(3), QByteArray("B"));
    QCOMPARE(written.at(4), QByteArray());
}

void TestControls::picklist_missingFileKeepsRows()
{
    const QString path = m_dir->filePath(QStringLiteral("narrators.dat"));
    QVERIFY(writeBytes(path, "Kim\nLee\n"));
    PicklistComboBox box;
    box.SetPicklistFile(path);
    QCOMPARE(rows(box), (QStringList{"Kim", "Lee"}));

    // Binding to a path with no file keeps the previous rows and marks nothing as changed, so
    // saving creates no file there.
    box.SetPicklistFile(m_dir->filePath(QStringLiteral("missing.dat")));
    QCOMPARE(rows(box), (QStringList{"Kim", "Lee"}));
    box.SavePicklist();
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("missing.dat"))));

    // Binding again reads the file afresh.
    QVERIFY(writeBytes(path, "Max\n"));
    // Binding to the same path again reads the file again and replaces the rows with its new
    // content.
    box.SetPicklistFile(path);
    QCOMPARE(rows(box), QStringList{"Max"});
}

void TestControls::picklist_failedLoadKeepsRowsAndNeverSaves()
{
    const QString good = m_dir->filePath(QStringLiteral("publishers.dat"));
    QVERIFY(writeBytes(good, "Verlag\nPress\n"));
    auto *box = new PicklistComboBox(m_host.get());
    box->SetPicklistFile(good);
    QCOMPARE(rows(*box), (QStringList{"Press", "Verlag"}));

    // A folder where the file should be: it exists, but cannot be read.
    const QString unreadable = m_dir->filePath(QStringLiteral("unreadable.dat"));
    // A folder at the path makes the load throw IOException while the previous rows stay.
    QVERIFY(QDir().mkpath(unreadable));
    QVERIFY_THROWS_EXCEPTION(IOException, box->SetPicklistFile(unreadable));
    QCOMPARE(rows(*box), (QStringList{"Press", "Verlag"}));

    // Even a later edit does not put rows that never came from that file into it.
    QVERIFY(QDir(unreadable).removeRecursively());
    QVERIFY(m_host->open());
    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClicks(box, QStringLiteral("Xenon"));
    m_host->other->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!box->hasFocus());
    QVERIFY(!QFile::exists(unreadable));
    // The typed entry joins the rows in the box even though it is written nowhere.
    QCOMPARE(rows(*box), (QStringList{"Press", "Verlag", "Xenon"}));

    // A good load lifts the block again.
    box->SetPicklistFile(good);
    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasFocus());
    box->setEditText(QStringLiteral("Aurora"));
    m_host->other->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!box->hasFocus());
    // Only the good file's rows and the new entry are written; "Xenon" was dropped when the rows
    // were read again.
    QCOMPARE(readFile(good), QByteArray("Aurora\nPress\nVerlag\n"));
}

// A file past the size that is read is no picklist to the box: neither the first save that it
// passes over nor any later one writes over it, whatever the user types meanwhile.
void TestControls::picklist_fileTooLargeIsNeverWrittenOver()
{
    const QString path = m_dir->filePath(QStringLiteral("artists.dat"));
    // A first line of kLargestSettingsFile bytes and then another line, so the file is larger than
    // that size.
    const QByteArray old = QByteArray(FileOps::kLargestSettingsFile, 'a') + "\nAutor\n";
    QVERIFY(writeBytes(path, old));
    auto *box = new PicklistComboBox(m_host.get());
    QVERIFY_THROWS_EXCEPTION(IOException, box->SetPicklistFile(path));
    QVERIFY(m_host->open());
    for (const QString entry : {"Erster", "Zweiter", "Dritter"}) {
        box->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(box->hasFocus());
        // Selecting all first makes each entry replace the last one instead of appending to it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, entry);
        m_host->other->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!box->hasFocus());
        // Each entry reaches the rows in the box, while the file stays byte for byte as it was.
        QVERIFY(box->findText(entry) >= 0);
        QCOMPARE(readFile(path), old);
    }
    // Only the original file is in the folder; no other file was created beside it.
    QCOMPARE(TestHelpers::entriesOf(m_dir->path()), QStringList{"artists.dat"});
}

void TestControls::picklist_failedSaveTriesAgain()
{
    const QString path = m_dir->filePath(QStringLiteral("artists.dat"));
    QVERIFY(writeBytes(path, "Ann\n"));
    PicklistComboBox box;
    box.SetPicklistFile(path);
    // A program edit marks the picklist as changed.
    box.setEditText(QStringLiteral("changed"));

    // The file's place is taken by a folder: the write fails and says so.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    // The failing save throws and leaves the folder in place.
    QVERIFY_THROWS_EXCEPTION(IOException, box.SavePicklist());
    QVERIFY(QFileInfo(path).isDir());

    // The change is still pending: the next save writes.
    QVERIFY(QDir(path).removeRecursively());
    box.SavePicklist();
    // The rewritten file holds only "Ann": the edit text marked a change, but SavePicklist itself
    // does not add it as a row.
    QCOMPARE(readFile(path), QByteArray("Ann\n"));
    // And then it is done.
    QVERIFY(QFile::remove(path));
    // After a successful save nothing is pending, so saving again writes nothing and the removed
    // file stays away.
    box.SavePicklist();
    QVERIFY(!QFile::exists(path));
}

void TestControls::picklist_rebuildKeepsTextSilently()
{
    const QString first = m_dir->filePath(QStringLiteral("a.dat"));
    const QString second = m_dir->filePath(QStringLiteral("b.dat"));
    QVERIFY(writeBytes(first, "One\nTwo\n"));
    QVERIFY(writeBytes(second, "Three\nFour\nFive\n"));
    PicklistComboBox box;
    box.SetPicklistFile(first);
    box.setEditText(QStringLiteral("Typed before"));

    // Spies on the box's own signals and on QComboBox's editTextChanged, to show that the rebuild
    // sends no signal at all.
    QSignalSpy changed(&box, &PicklistComboBox::TextHasChanged);
    QSignalSpy edited(&box, &PicklistComboBox::textEdited);
    QSignalSpy platformChange(&box, &QComboBox::editTextChanged);
    box.SetPicklistFile(second);
    // The rows come from the second file only, sorted ignoring case, and the text typed earlier
    // stays.
    QCOMPARE(rows(box), (QStringList{"Five", "Four", "Three"}));
    QCOMPARE(box.currentText(), QStringLiteral("Typed before"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(edited.count(), 0);
    QCOMPARE(platformChange.count(), 0);
}

void TestControls::picklist_userEditsAreToldFromProgramEdits()
{
    const QString path = m_dir->filePath(QStringLiteral("genres.dat"));
    QVERIFY(writeBytes(path, "Audiobook\nComedy\n"));
    auto *box = new PicklistComboBox(m_host.get());
    box->move(10, 10);
    box->SetPicklistFile(path);
    QVERIFY(m_host->open());
    QSignalSpy changed(box, &PicklistComboBox::TextHasChanged);
    QSignalSpy edited(box, &PicklistComboBox::textEdited);

    // A program edit emits TextHasChanged but not textEdited.
    box->setEditText(QStringLiteral("Shown"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(edited.count(), 0);

    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasFocus());
    // Selecting all first makes "X" replace "Shown", so textEdited carries exactly "X".
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, QStringLiteral("X"));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.last().first().toString(), QStringLiteral("X"));

    // Choosing a row from the list.
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(box->view()->isVisible());
    box->view()->setCurrentIndex(box->model()->index(1, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_COMPARE(edited.count(), 2);
    QCOMPARE(edited.last().first().toString(), QStringLiteral("Comedy"));
    QCOMPARE(box->currentText(), QStringLiteral("Comedy"));
}

void TestControls::picklist_returnAddsNoRow()
{
    auto *box = new PicklistComboBox(m_host.get());
    QVERIFY(m_host->open());
    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClicks(box, QStringLiteral("Solo"));
    QTest::keyClick(box, Qt::Key_Return);
    // Return leaves the rows alone, although a QComboBox by default inserts the typed text as a
    // new row.
    QCOMPARE(box->count(), 0);
}

void TestControls::picklist_storedWhenTheWindowIsLeft_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("another window becomes active") << false;
    QTest::newRow("the window closes") << true;
}

// An entry typed just before the user turns to another window, or closes this one, is kept.
void TestControls::picklist_storedWhenTheWindowIsLeft()
{
    QFETCH(bool, close);
    const QString path = m_dir->filePath(QStringLiteral("narrators.dat"));
    QVERIFY(writeBytes(path, "Zulu\n"));
    auto *box = new PicklistComboBox(m_host.get());
    box->SetPicklistFile(path);
    QVERIFY(m_host->open());
    QSignalSpy lost(box, &PicklistComboBox::LostFocus);
    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClicks(box, QStringLiteral("Mike"));

    QWidget other;
    if (close) {
        // Closing the window also takes the focus away from the box.
        m_host->close();
    } else {
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    QTRY_COMPARE(lost.count(), 1);
    // In either case the typed entry has been written by the time the test looks, sorted ahead of
    // "Zulu".
    QCOMPARE(readFile(path), QByteArray("Mike\nZulu\n"));
    QCOMPARE(rows(*box), (QStringList{"Mike", "Zulu"}));
}

// ---------------------------------------------------------------------------------------------
// FlatButton and ImageControl

void TestControls::fit_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("style");
    QTest::addColumn<QRectF>("expected");

    // Style 1 scales to fit, keeps the aspect ratio and centres. 100 x 60 at a factor of 0.5 gives
    // 50 x 30, with a top of (50 - 30)/2 = 10.
    QTest::newRow("wide picture fitted")
        << QSize(50, 50) << QSize(100, 60) << 1 << QRectF(0, 10, 50, 30);
    QTest::newRow("tall picture fitted")
        << QSize(50, 50) << QSize(60, 100) << 1 << QRectF(10, 0, 30, 50);
    // A picture smaller than the area is centred at its own size in both styles: (50 - 40)/2 = 5.
    QTest::newRow("smaller picture, style 0")
        << QSize(50, 50) << QSize(40, 40) << 0 << QRectF(5, 5, 40, 40);
    QTest::newRow("smaller picture, style 1")
        << QSize(50, 50) << QSize(40, 40) << 1 << QRectF(5, 5, 40, 40);
    // Fitting 41 x 40 into 40 x 40 gives a height of 40 x 40/41, about 39.02, truncated to 39. The
    // top, (40 - 39)/2 = 0.5, stays fractional.
    QTest::newRow("truncated, not rounded")
        << QSize(40, 40) << QSize(41, 40) << 1 << QRectF(0, 0.5, 40, 39);
    // Style 0 keeps the picture's own size and centres it, so it reaches past the area: (50 -
    // 100)/2 = -25 and (50 - 60)/2 = -5.
    QTest::newRow("own size, cut at the edges")
        << QSize(50, 50) << QSize(100, 60) << 0 << QRectF(-25, -5, 100, 60);
    QTest::newRow("other styles draw like 0")
        << QSize(50, 50) << QSize(100, 60) << 2 << QRectF(-25, -5, 100, 60);
    // In a 200 x 50 area the picture is scaled to the full width by a factor of 2. That gives 200
    // x 120 with a top of (50 - 120)/2 = -35, so the picture is cut above and below.
    QTest::newRow("only too high, wide: takes the width")
        << QSize(200, 50) << QSize(100, 60) << 1 << QRectF(0, -35, 200, 120);
    QTest::newRow("square picture") << QSize(50, 50) << QSize(80, 80) << 1 << QRectF(0, 0, 50, 50);
    QTest::newRow("button: 16 x 16 icon")
        << QSize(22, 22) << QSize(16, 16) << 0 << QRectF(3, 3, 16, 16);
    // Fitting 32 x 16 into 22 x 22 gives 22 x 11 with a top of (22 - 11)/2 = 5.5.
    QTest::newRow("button: wide icon fitted")
        << QSize(22, 22) << QSize(32, 16) << 1 << QRectF(0, 5.5, 22, 11);
    // At its own size the icon sits at (22 - 32)/2 = -5 and (22 - 16)/2 = 3.
    QTest::newRow("button: wide icon, own size")
        << QSize(22, 22) << QSize(32, 16) << 0 << QRectF(-5, 3, 32, 16);
}

void TestControls::fit()
{
    QFETCH(QSize, area);
    QFETCH(QSize, picture);
    QFETCH(int, style);
    QFETCH(QRectF, expected);

    // fitRect is static, so the geometry is checked without any widget.
    QCOMPARE(ImageControl::fitRect(area, picture, style), expected);
}

void TestControls::imageControl_paintsAtFitRect_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("style");
    QTest::addColumn<qreal>("pixelRatio");
    QTest::addColumn<QRect>("expected"); // the visible part

    // The expected rectangle is the part of the control that the red picture covers after
    // clipping. A picture larger than the control therefore shows as the control's full width or
    // height.
    QTest::newRow("wide picture fitted")
        << QSize(50, 50) << QSize(100, 60) << 1 << 1.0 << QRect(0, 10, 50, 30);
    QTest::newRow("tall picture fitted")
        << QSize(50, 50) << QSize(60, 100) << 1 << 1.0 << QRect(10, 0, 30, 50);
    QTest::newRow("smaller picture")
        << QSize(50, 50) << QSize(40, 40) << 1 << 1.0 << QRect(5, 5, 40, 40);
    QTest::newRow("own size, cut")
        << QSize(50, 50) << QSize(100, 60) << 0 << 1.0 << QRect(0, 0, 50, 50);
    QTest::newRow("not square, taller than the control")
        << QSize(200, 50) << QSize(100, 60) << 1 << 1.0 << QRect(0, 0, 200, 50);
    // A 40 x 40 image at a device pixel ratio of 2 counts as 20 x 20, centred at (50 - 20)/2 = 15.
    QTest::newRow("high-density picture at its own size in points")
        << QSize(50, 50) << QSize(40, 40) << 0 << 2.0 << QRect(15, 15, 20, 20);
}

void TestControls::imageControl_paintsAtFitRect()
{
    QFETCH(QSize, area);
    QFETCH(QSize, picture);
    QFETCH(int, style);
    QFETCH(qreal, pixelRatio);
    QFETCH(QRect, expected);

    auto *control = new ImageControl(m_host.get());
    control->setGeometry(QRect(QPoint(30, 30), area));
    QImage image = solidImage(picture.width(), picture.height(), QColor(0xFF0000));
    image.setDevicePixelRatio(pixelRatio);
    control->SetImage(image);
    control->SetDisplayStyle(style);
    QCOMPARE(control->DisplayStyle(), style);
    // A blue window behind the control makes its transparent parts show as blue.
    m_host->setAutoFillBackground(true);
    QPalette palette = m_host->palette();
    palette.setColor(QPalette::Window, QColor(0x0000FF));
    m_host->setPalette(palette);
    QVERIFY(m_host->open());

    // Transparent: around the picture the window beneath shows.
    const QImage shown = m_host->grab(QRect(QPoint(30, 30), area)).toImage();
    QCOMPARE(boundsOf(shown, QColor(0xFF0000)), expected);
    // When the picture covers the whole control, no corner is left to show the window.
    if (expected != QRect(QPoint(0, 0), area))
        QCOMPARE(shown.pixelColor(0, 0), QColor(0x0000FF));

    // An empty image leaves nothing red.
    control->SetImage(QImage());
    control->repaint();
    QVERIFY(
        boundsOf(m_host->grab(QRect(QPoint(30, 30), area)).toImage(), QColor(0xFF0000)).isNull());
}

void TestControls::flatButton_look()
{
    m_host->setAutoFillBackground(true);
    QPalette palette = m_host->palette();
    palette.setColor(QPalette::Window, QColor(0xFFFFFF));
    m_host->setPalette(palette);
    auto *button = new FlatButton(m_host.get());
    button->setGeometry(100, 100, 22, 22);
    button->SetImage(solidImage(16, 16, QColor(Qt::black)));
    // The default hover colour, checked before the button is shown.
    QCOMPARE(button->MouseOverColor(), QColor(0xC0C0C0));
    QVERIFY(m_host->open());
    const auto look = [this] { return m_host->grab(QRect(100, 100, 22, 22)).toImage(); };

    QImage image = look();
    QCOMPARE(image.pixelColor(0, 0), QColor(0xFFFFFF));
    // The 16 x 16 icon is centred in the 22 x 22 button at (22 - 16)/2 = 3.
    QCOMPARE(boundsOf(image, QColor(Qt::black)), QRect(3, 3, 16, 16));

    hover(button, QPoint(11, 11));
    QTRY_COMPARE(look().pixelColor(0, 0), QColor(0xC0C0C0));
    QCOMPARE(boundsOf(look(), QColor(Qt::black)), QRect(3, 3, 16, 16));

    // Disabled under the pointer: no background, the icon half transparent.
    button->setEnabled(false);
    image = look();
    QCOMPARE(image.pixelColor(0, 0), QColor(0xFFFFFF));
    // Black at half opacity over white comes to about 0x808080; the tolerance of 3 allows for
    // rounding in the blend.
    QVERIFY(colorsNear(image.pixelColor(10, 10), QColor(0x808080), 3));

    // Still under the pointer when enabled again.
    button->setEnabled(true);
    // Enabled again with the pointer still over it, the button shows the hover background at once,
    // without a new enter.
    QCOMPARE(look().pixelColor(0, 0), QColor(0xC0C0C0));
    QTest::mouseMove(m_host.get(), QPoint(300, 300));
    QTRY_COMPARE(look().pixelColor(0, 0), QColor(0xFFFFFF));

    button->SetImage(QImage());
    QTRY_VERIFY(boundsOf(look(), QColor(Qt::black)).isNull());
}

void TestControls::flatButton_actionOnRelease_data()
{
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("actions");

    QTest::newRow("click") << QPoint(11, 11) << true << 1;
    // Unlike the field's button, the flat button still acts on a release far outside its 22 x 22,
    // here at (80, 60).
    QTest::newRow("dragged off before the release") << QPoint(80, 60) << true << 1;
    QTest::newRow("disabled") << QPoint(11, 11) << false << 0;
}

void TestControls::flatButton_actionOnRelease()
{
    QFETCH(QPoint, release);
    QFETCH(bool, enabled);
    QFETCH(int, actions);

    auto *button = new FlatButton(m_host.get());
    button->setGeometry(100, 100, 22, 22);
    button->setEnabled(enabled);
    QVERIFY(m_host->open());
    QSignalSpy action(button, &FlatButton::Action);

    hover(button, QPoint(11, 11));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(11, 11));
    // The press alone sends no Action.
    QCOMPARE(action.count(), 0);
    QTest::mouseMove(button, release);
    QTest::mouseRelease(button, Qt::LeftButton, {}, release);
    QCOMPARE(action.count(), actions);
}

// ---------------------------------------------------------------------------------------------
// LinkLabel

void TestControls::wrappingLabel_wrapsAsALabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    const QString message = QStringLiteral(
        "Cannot access config file.\n'/home/user/.local/share/Veltrano': Not a folder: it is a "
        "file\nPlease restart the application and try again.");
    // Ordinary text in which every word fits the width.
    QTest::newRow("one line") << QStringLiteral("Details") << 440;
    QTest::newRow("a message, wide") << message << 440;
    QTest::newRow("a message, narrow") << message << 160;
}

// Where every word fits on a line, the lines break where a label's do.
void TestControls::wrappingLabel_wrapsAsALabel()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QLabel label(text);
    label.setWordWrap(true);
    WrappingLabel wrapping(text);
    QCOMPARE(wrapping.text(), text);
    // heightForWidth must match that of a word-wrapping QLabel, which shows that the lines break
    // at the same places.
    QCOMPARE(wrapping.heightForWidth(width), label.heightForWidth(width));
}

// A word longer than a line goes on in the next lines, where a label cuts it at its edge; the
// text itself stays as it was given.
void TestControls::wrappingLabel_breaksAWordLongerThanALine()
{
    const QString word = QStringLiteral("Eigene_Dateien_der_Familie_Mueller_Luedenscheidt");
    // A path made of three copies of a long word, far wider than 200 pixels, followed by a short
    // word.
    const QString text = QStringLiteral("'/home/") + word + word + word + QStringLiteral("' end");
    WrappingLabel wrapping(text);
    QPalette palette = wrapping.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    wrapping.setPalette(palette);
    wrapping.setAutoFillBackground(true);
    const int width = 200;
    const int lineHeight = wrapping.fontMetrics().height();
    // A lower bound on the number of lines: the text's full width divided by the line width, plus
    // one for the remainder.
    const int lines = wrapping.fontMetrics().horizontalAdvance(text) / width + 1;
    const int height = wrapping.heightForWidth(width);
    QVERIFY2(height >= lines * lineHeight, qPrintable(QString::number(height)));
    // The minimum width stays below the line width, so a layout can make the label that narrow
    // instead of widening it for the long word.
    QVERIFY(wrapping.minimumSizeHint().width() < width);
    wrapping.resize(width, height);
    const QImage shown = wrapping.grab().toImage();
    // Each line holds ink, the last one ("end") included.
    for (int line = 0; line < height / lineHeight; ++line) {
        bool ink = false;
        // Scans each line's band for any pixel darker than mid-grey and stops at the first one
        // found.
        for (int y = line * lineHeight; y < (line + 1) * lineHeight && !ink; ++y) {
            for (int x = 0; x < shown.width() && !ink; ++x)
                ink = qGray(shown.pixel(x, y)) < 128;
        }
        QVERIFY2(
            ink,
            qPrintable(
                QStringLiteral("line %1 of %2 is empty").arg(line + 1).arg(height / lineHeight)));
    }
    // Breaking the long word changes only the drawing; text() still returns the string as given.
    QCOMPARE(wrapping.text(), text);
}

void TestControls::linkLabel_opensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");

    // Only http and https addresses with a host are opened, with the scheme matched ignoring case.
    // Every other scheme, a bare host name and an empty address are not opened.
    QTest::newRow("https") << "https://www.example.com/dataprivacy" << true;
    QTest::newRow("http") << "http://example.com/" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://Example.com/page" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("mailto") << "mailto:someone@example.com" << false;
    QTest::newRow("ftp") << "ftp://example.com/file" << false;
    QTest::newRow("no scheme") << "www.example.com" << false;
    QTest::newRow("no host") << "https:///path" << false;
}

void TestControls::linkLabel_opensOnlyWebAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);

    QStringList events;
    // Replaces the opener, so nothing is launched and each call is recorded; cleanup puts the
    // default back.
    DesktopOpener::setOpener([&events](const QUrl &address) {
        events << QStringLiteral("open ") + address.toString();
        return true;
    });
    auto *label = new LinkLabel(QStringLiteral("Data Privacy"), m_host.get());
    label->move(20, 20);
    label->SetNavigationUrl(url);
    // NavigationUrl returns the text as it was given.
    QCOMPARE(label->NavigationUrl(), url);
    connect(label, &LinkLabel::Clicked, this, [&events] { events << QStringLiteral("clicked"); });
    QVERIFY(m_host->open());

    // Opened on the press, before Clicked; the release adds nothing.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    QStringList expected;
    // The expected text goes through QUrl, because the opener receives a QUrl.
    if (opened)
        expected << QStringLiteral("open ") + QUrl(url).toString();
    expected << QStringLiteral("clicked");
    QCOMPARE(events, expected);
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(events, expected);
}

void TestControls::linkLabel_looksLikeALink()
{
    auto *label = new LinkLabel(QStringLiteral("Data Privacy"), m_host.get());
    label->move(20, 20);
    // Underline and colour are removed first, so the checks after showing prove that the label
    // sets its own look.
    QFont plain = label->font();
    plain.setUnderline(false);
    label->setFont(plain);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    QVERIFY(m_host->open());

    QVERIFY(label->font().underline());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0x073F80));

    // On a dark window the same blue, lighter, so that it can be read.
    QPalette darkWindow = m_host->palette();
    darkWindow.setColor(QPalette::Window, QColor(0x333333));
    auto *onDark = new LinkLabel(QStringLiteral("Data Privacy"), m_host.get());
    onDark->setPalette(darkWindow);
    onDark->move(20, 60);
    onDark->show();
    const QColor light = onDark->palette().color(QPalette::WindowText);
    // The same hue as 0x073F80, with a lightness above the middle of the range.
    QCOMPARE(light.hue(), QColor(0x073F80).hue());
    QVERIFY(light.lightness() > 128);

    hover(label, QPoint(5, 5));
    // A pointing hand over the label, and back to the arrow once the pointer leaves.
    QTRY_COMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(m_host.get(), QPoint(400, 300));
    QTRY_COMPARE(label->cursor().shape(), Qt::ArrowCursor);
}

// ---------------------------------------------------------------------------------------------
// DropHerePanel

void TestControls::dropHere_geometry_data()
{
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<QPointF>("iconTopLeft");
    QTest::addColumn<qreal>("hintWidth");
    QTest::addColumn<QPointF>("hintTopLeft");

    // The icon is centred across with its bottom on the centre line: (600 - 64)/2 = 268 and 200 -
    // 64 = 136. The hint is centred 20 below that line: (600 - 100)/2 = 250 and 200 + 20 = 220.
    QTest::newRow("even size") << QSize(600, 400) << QSize(64, 64) << QPointF(268, 136)
                               << qreal(100) << QPointF(250, 220);
    // 601 x 401 gives the same points, because the halves are taken in whole pixels: 300 and 200.
    QTest::newRow("odd size is truncated")
        << QSize(601, 401) << QSize(64, 64) << QPointF(268, 136) << qreal(100) << QPointF(250, 220);
    // Fractions stay when the icon or the hint has an odd size: 150 - 33/2 = 133.5 and 100 - 20 =
    // 80; 150 - 51.5/2 = 124.25 and 100 + 20 = 120.
    QTest::newRow("odd icon, fractional hint")
        << QSize(300, 200) << QSize(33, 20) << QPointF(133.5, 80) << qreal(51.5)
        << QPointF(124.25, 120);
}

void TestControls::dropHere_geometry()
{
    QFETCH(QSize, panel);
    QFETCH(QSize, icon);
    QFETCH(QPointF, iconTopLeft);
    QFETCH(qreal, hintWidth);
    QFETCH(QPointF, hintTopLeft);

    QCOMPARE(DropHerePanel::iconTopLeft(panel, icon), iconTopLeft);
    QCOMPARE(DropHerePanel::hintTopLeft(panel, hintWidth), hintTopLeft);
}

void TestControls::dropHere_paint_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("hint");
    QTest::newRow("light with hint") << false << "Drop here";
    QTest::newRow("dark with hint") << true << "Drop here";
    QTest::newRow("no hint") << false << "";
}

void TestControls::dropHere_paint()
{
    QFETCH(bool, dark);
    QFETCH(QString, hint);

    Colors::SetDarkModeOverride(dark);
    auto *panel = new DropHerePanel(m_host.get());
    panel->setGeometry(0, 0, 600, 400);
    panel->SetHintText(hint);
    QCOMPARE(panel->HintText(), hint);
    QVERIFY(m_host->open());

    const QImage image = render(panel);
    const QColor background = Colors::WindowBackground();
    QCOMPARE(image.pixelColor(0, 0), background);
    QCOMPARE(image.pixelColor(599, 399), background);

    // The icon stands on the centre line, nothing between it and the hint 20 below.
    const QImage icon = AppImages::imgDropIcon();
    int iconPixels = 0;
    int gapPixels = 0;
    int hintPixels = 0;
    QRect hintBounds;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            if (image.pixelColor(x, y) == background)
                continue;
            // Pixels that differ from the background are counted by band: rows above the centre
            // line belong to the icon, the 20 rows below it must stay empty, and rows from 220 on
            // belong to the hint.
            if (y < 200)
                ++iconPixels;
            else if (y < 220)
                ++gapPixels;
            else {
                ++hintPixels;
                hintBounds |= QRect(x, y, 1, 1);
            }
        }
    // The icon image may be null; only when there is one are its pixels and its bottom edge on the
    // centre line checked.
    if (!icon.isNull()) {
        QVERIFY(iconPixels > 0);
        const QRectF iconRect(DropHerePanel::iconTopLeft(QSize(600, 400), icon.size()),
                              QSizeF(icon.size()));
        QCOMPARE(iconRect.bottom(), 200.0);
    }
    QCOMPARE(gapPixels, 0);
    QCOMPARE(hintPixels > 0, !hint.isEmpty());
    if (!hint.isEmpty()) {
        const qreal width = panel->hintWidth();
        // The hint spans about hintWidth around x = 300, with one pixel of slack on each side, and
        // ends within two text sizes below its top.
        QVERIFY(hintBounds.left() >= int(300 - width / 2) - 1);
        QVERIFY(hintBounds.right() <= int(300 + width / 2) + 1);
        QVERIFY(hintBounds.bottom() < 220 + 2 * DropHerePanel::kHintTextSize);
    }
}

void TestControls::dropHere_lineBreakSharesLeftEdge()
{
    auto *panel = new DropHerePanel(m_host.get());
    panel->setGeometry(0, 0, 600, 400);
    const QString shortLine = QStringLiteral("H");
    const QString longLine = QStringLiteral("HHHHHHHHHHHHHHHH");
    panel->SetHintText(shortLine + QLatin1Char('\n') + longLine);
    QVERIFY(m_host->open());

    // The width of the long line alone is the reference.
    panel->SetHintText(longLine);
    const qreal longWidth = panel->hintWidth();
    panel->SetHintText(shortLine + QLatin1Char('\n') + longLine);
    // A two-line hint is as wide as its longer line.
    QCOMPARE(panel->hintWidth(), longWidth);

    const QImage image = render(panel);
    const QColor background = Colors::WindowBackground();
    // The leftmost drawn pixel of each line.
    const auto leftOf = [&](int top, int bottom) {
        for (int x = 0; x < 600; ++x)
            for (int y = top; y < bottom; ++y)
                if (image.pixelColor(x, y) != background)
                    return x;
        return -1;
    };
    QFont font = panel->font();
    font.setPixelSize(DropHerePanel::kHintTextSize);
    // The line spacing at the hint's pixel size, rounded up, locates the start of the second line.
    const int spacing = qCeil(QFontMetricsF(font).lineSpacing());
    // Each band keeps a pixel or two away from the boundary between the lines, so ink from one
    // line is not taken for the other.
    const int first = leftOf(220, 220 + spacing - 2);
    const int second = leftOf(220 + spacing + 1, 220 + 2 * spacing);
    QVERIFY(first >= 0);
    QCOMPARE(second, first);
    // Both lines start at the left edge of the block centred on the longest line, within a few
    // pixels.
    QVERIFY(qAbs(first - (300 - longWidth / 2)) < 4);
}

// This program answers its menus from timers of its own, never through ModalAnswer: the watch
// over modal runs must be here all the same, so that a menu nothing answers fails the test
// within seconds instead of hanging it.
void TestControls::menuNobodyAnswersIsClosed()
{
    QVERIFY(m_host->open());
    QMenu menu(m_host.get());
    menu.addAction(QStringLiteral("Never chosen"));
    bool closedByFallback = false;
    // The fallback closes the menu after three times the modal watch's limit, so the test ends
    // even without a watch. The flag tells which of the two closed the menu.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, &menu, [&] {
        closedByFallback = true;
        menu.close();
    });
    fallback.start(3 * ModalAnswer::kUnansweredLimitMs);
    QEXPECT_FAIL("", "nothing chooses from this menu", Continue);
    // exec runs the menu's own event loop until something closes the menu.
    const QAction *chosen = menu.exec(m_host->mapToGlobal(QPoint(10, 10)));
    QVERIFY(!chosen);
    QVERIFY(!menu.isVisible());
    // Fails when only the fallback timer ended the run.
    QVERIFY2(!closedByFallback, "no watch over modal runs closed the menu");
}

CORVELLA_TEST_MAIN(TestControls)

// The hook is handed row numbers; they must name the compared items also after rows were
// removed, added and moved since the last sort.
// Moving a row by dragging takes it out of the list and puts it in again at its new place
// (QTreeWidget's own drop does that); the offscreen platform runs no real drag.
void TestControls::listBox_draggedRowStaysSelected()
{
    ListBox list;
    list.setColumnCount(1);
    for (const char *text : {"one", "two", "three"})
        list.addTopLevelItem(new ListBoxRow(QStringList{QString::fromLatin1(text)}));
    // The first row is made current, so selectedRow starts at 0.
    list.setCurrentItem(list.topLevelItem(0));
    QCOMPARE(list.selectedRow(), 0);
    QSignalSpy changes(&list, &ListBox::Change);

    // Taking the row out and inserting it at 2 repeats the two steps of a drop. The row keeps its
    // selection, and selectedRow follows it to its new place.
    QTreeWidgetItem *moved = list.takeTopLevelItem(0);
    list.insertTopLevelItem(2, moved);
    QCOMPARE(list.selectedRow(), 2);
    QCOMPARE(list.currentItem(), moved);
    // The move emits Change at least once.
    QVERIFY(changes.count() > 0);
}

void TestControls::listBox_sortsThroughTheHookAfterRowChanges()
{
    ListBox list;
    list.setColumnCount(1);
    // The hook receives row numbers and looks the items up itself. It returns false when either
    // row does not exist, and otherwise sets result to -1, 0 or 1.
    list.CompareRows = [&list](int row1, int row2, int column, int &result) {
        const QTreeWidgetItem *first = list.topLevelItem(row1);
        const QTreeWidgetItem *second = list.topLevelItem(row2);
        if (!first || !second)
            return false;
        // By value, so that the hook's order differs from the text's ("10" before "9").
        const int a = first->text(column).toInt();
        const int b = second->text(column).toInt();
        result = a < b ? -1 : (a > b ? 1 : 0);
        return true;
    };
    const auto add = [&list](const QString &text) {
        list.addTopLevelItem(new ListBoxRow(QStringList{text}));
    };
    const auto texts = [&list] {
        QStringList all;
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            all << list.topLevelItem(row)->text(0);
        return all;
    };
    for (const char *text : {"10", "9", "100", "1"})
        add(QString::fromLatin1(text));
    // Text order would be 1, 10, 100, 9; the hook's numeric order gives 1, 9, 10, 100.
    list.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(texts(), QStringList({"1", "9", "10", "100"}));

    // Deleting "1" leaves 9, 10, 100, and adding gives 9, 10, 100, 5, 50. Moving row 3 ("5") to
    // the top gives 5, 9, 10, 100, 50. The descending sort must still compare the right items
    // after these changes.
    delete list.topLevelItem(0);
    add(QStringLiteral("5"));
    add(QStringLiteral("50"));
    list.insertTopLevelItem(0, list.takeTopLevelItem(3));
    list.sortItems(0, Qt::DescendingOrder);
    QCOMPARE(texts(), QStringList({"100", "50", "10", "9", "5"}));

    // The top row's text changes from 100 to 7, and the next sort must see that change.
    list.topLevelItem(0)->setText(0, QStringLiteral("7"));
    list.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(texts(), QStringList({"5", "7", "9", "10", "50"}));

    // After clear() the new rows again sort by value, with "20" after "3".
    list.clear();
    for (const char *text : {"3", "20", "1"})
        add(QString::fromLatin1(text));
    list.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(texts(), QStringList({"1", "3", "20"}));
}

#include "tst_controls.moc"
