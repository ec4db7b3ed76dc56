#include "foundation/colors.h"
#include "foundation/logging.h"
#include "foundation/runtimeexception.h"
#include "foundation/texts.h"
#include "support/modalanswer.h"
#include "support/testenvironment.h"
#include "widgets/controlextensions.h"
#include "widgets/edgelayout.h"
#include "widgets/footercontrol.h"
#include "widgets/spellchecker.h"
#include "widgets/spellhighlighter.h"
#include "widgets/windowbase.h"
#include "widgets/windowedittext.h"
#include "widgets/windowmsg.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using ControlExtensions::ListboxColumn;

// Lets QTest data columns and QFETCH carry Qt::Edges values, which the edge-layout tables use for
// their sets of locked sides.
Q_DECLARE_METATYPE(Qt::Edges)

namespace {

// The five ways a test ends a shown dialog; the message box and editor tables map each one to the
// result they expect, and for the editor only CloseBox leaves it closed rather than merely hidden.
enum class Answer { OkClick, ReturnKey, CancelClick, EscapeKey, CloseBox };

// Picks the widget a real key press would reach: the dialog's focus widget, or the dialog itself
// when nothing inside has focus, so Return and Escape go through the same handlers as typed keys.
QWidget *keyTarget(QWidget *dialog)
{
    QWidget *focus = dialog->focusWidget();
    return focus ? focus : dialog;
}

// Ends a shown dialog the chosen way; the button cases rely on the object names btnOk and
// btnCancel, while CloseBox calls close(), which the editor protocol test tells apart from hiding.
void answer(QWidget *dialog, Answer how)
{
    switch (how) {
    case Answer::OkClick:
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOk")),
                          Qt::LeftButton);
        break;
    case Answer::ReturnKey:
        QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
        break;
    case Answer::CancelClick:
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")),
                          Qt::LeftButton);
        break;
    case Answer::EscapeKey:
        QTest::keyClick(keyTarget(dialog), Qt::Key_Escape);
        break;
    case Answer::CloseBox:
        dialog->close();
        break;
    }
}

// A bare dialog of the family with an OK button that confirms and hides.
struct PlainDialog
{
    // The window under test; a plain member, so it is destroyed with the struct and takes its OK
    // button with it as a child.
    WindowBase dialog;
    QPushButton *ok = nullptr;

    // The default size is the one msg_contents expects of the message box; the placement tables
    // pass their own sizes.
    explicit PlainDialog(const QSize &size = QSize(454, 194))
    {
        dialog.resize(size);
        ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setObjectName(QStringLiteral("btnOk"));
        ok->setGeometry(10, 10, 100, 20);
        // OK sets ReturnOk first and then hides, so the showing that ends with the hide reports
        // true, as the showing tests expect; the capture of this ties the slot to this struct,
        // which stays in place for the whole of each test.
        QObject::connect(ok, &QPushButton::clicked, &dialog, [this] {
            dialog.ReturnOk = true;
            dialog.hide();
        });
    }
};

// A window of the family that brings its own colouring, as the main window does.
class OwnColoursDialog : public WindowBase
{
public:
    // Counted so replacedSetColorsRaisesNoColorModeChanged can expect exactly one call per
    // showing.
    int setColorsCalls = 0;
    // Replaces the base colouring outright; the test expects ColorModeChanged to stay silent when
    // this override runs instead of the base version.
    void SetColors() override { ++setColorsCalls; }
};

// Paints a widget into an image cleared to transparent; the empty render flags leave out the
// window background, so only the widget's own painting lands in the image and any pixel with alpha
// 0 was not drawn.
QImage render(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// A loose test for a strongly red pixel that survives antialiasing: mostly opaque, with red above
// twice green plus 60 and above twice blue plus 60. A colour whose three channels are equal can
// never pass, since red would have to exceed 2r + 60.
bool isRed(QRgb pixel)
{
    return qAlpha(pixel) > 160 && qRed(pixel) > 2 * qGreen(pixel) + 60 &&
           qRed(pixel) > 2 * qBlue(pixel) + 60;
}

// Whether the spelling underline covers the word (its first occurrence).
bool markedMisspelled(const QTextEdit *area, const QString &word)
{
    // Only the first occurrence is checked, so callers pick words that appear once in the text.
    const int at = area->toPlainText().indexOf(word);
    if (at < 0)
        return false;
    // Formats are kept per block, relative to the block's start, so the document position is made
    // block-relative; this is how a word on the second line is found.
    const QTextBlock block = area->document()->findBlock(at);
    const int start = at - block.position();
    // Highlighter marks show up as format ranges on the block's layout; a range counts only if it
    // has the spell-check underline and covers the whole word, so a mark on a neighbouring word or
    // on part of this one is not enough.
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline &&
            range.start <= start && range.start + range.length >= start + word.size())
            return true;
    }
    return false;
}

// Opens the text area's context menu on the word as a right click does, notes its items and
// chooses the one with the text ("" chooses none).
QStringList contextMenuOnWord(QTextEdit *area, const QString &word, const QString &choose)
{
    // One character into the word, so the cursor rectangle and thus the click point lie inside it
    // rather than on its boundary with the preceding text.
    QTextCursor cursor(area->document());
    cursor.setPosition(area->toPlainText().indexOf(word) + 1);
    // The click goes to the centre of that cursor rectangle, in viewport coordinates as the event
    // below needs.
    const QPoint pos = area->cursorRect(cursor).center();
    QStringList items;
    // Queued before the event is sent so that it runs once the menu is up; it notes each item, a
    // separator as "|", and either triggers the wanted item or closes the menu so the call can
    // return.
    QTimer::singleShot(0, [&items, choose] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // No active popup means the menu never opened; items then stays empty, which callers check
        // for.
        if (!menu)
            return;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            items << (action->isSeparator() ? QStringLiteral("|") : action->text());
            if (!action->isSeparator() && action->text() == choose)
                chosen = action;
        }
        // Making the item active and pressing Return triggers it through the menu's own key
        // handling, as a user's choice would.
        if (chosen) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    // A mouse-reason context menu event sent straight to the viewport, which is where a text edit
    // receives right clicks; the global position is derived from the same point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, area->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(area->viewport(), &event);
    // The list was filled by the queued callback while the event was being handled.
    return items;
}

// Records the log's warnings while it lives.
class WarningLog
{
public:
    // Hooks the global log callback; the lambda keeps only the messages of entries whose level is
    // WARN.
    WarningLog()
    {
        Logging::LogEntryAdded = [this](const std::shared_ptr<const Logging::LogEntry> &entry) {
            if (entry->Level == QLatin1String("WARN"))
                messages << entry->Message;
        };
    }
    // Unhooks the callback so no later log entry calls into a destroyed object; since each
    // WarningLog replaces the one callback, only one can record at a time.
    ~WarningLog() { Logging::LogEntryAdded = nullptr; }
    // Not copyable: the callback captures this, so a copy would leave the hook pointing at the
    // original object.
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;
    // Warning texts in the order they were logged.
    QStringList messages;
};

} // namespace

// Test fixture whose private slots are the test functions; each slot ending in _data feeds the
// test of the same name row by row.
class TestDialogs : public QObject
{
    Q_OBJECT

private:
    // Owns the current parent window, which lives until the next parentWindow() call or until
    // cleanup().
    std::unique_ptr<QWidget> m_parent;

    // Creates, shows and waits for a fresh top-level parent, replacing and so destroying any
    // earlier one; a window that never gets exposed only logs a warning, and the test goes on.
    QWidget *parentWindow(const QRect &geometry = QRect(100, 100, 800, 400))
    {
        m_parent = std::make_unique<QWidget>();
        m_parent->setGeometry(geometry);
        m_parent->show();
        if (!QTest::qWaitForWindowExposed(m_parent.get()))
            qWarning("parent window not exposed");
        return m_parent.get();
    }

    // Runs pending deleteLater deletions at once, so QPointers to closed windows turn null and a
    // shared instance is really gone before the next test asks for one.
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    // Fixes the light appearance before any test, so colour expectations do not follow the
    // machine's setting.
    void initTestCase() { Colors::SetDarkModeOverride(false); }

    // QtTest calls this after every test function, a failed one too: an unused modal answer would
    // fire on the next test's dialog, and leftover shared windows, parents or translation tables
    // would leak into it.
    void cleanup()
    {
        ModalAnswer::cancel();
        closeSharedInstance<WindowMsg>();
        closeSharedInstance<WindowEditText>();
        // Closing only schedules deletion; flushing removes the windows before their parent goes,
        // and the next test finds no existing instance.
        flushDeletes();
        m_parent.reset();
        Texts::clearTables();
        Colors::SetDarkModeOverride(false);
    }

    // --- Edge layout -----------------------------------------------------------------------

    void edgeLayout_data()
    {
        QTest::addColumn<Qt::Edges>("locks");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");

        // Design: container 400 x 300, control at 10, 20, 100 x 50.
        const QSize grown(500, 350);
        const QSize shrunk(350, 280);
        // An empty set of locks; the table expects it to behave like left and top.
        const Qt::Edges none;
        const Qt::Edges lt = Qt::LeftEdge | Qt::TopEdge;
        const Qt::Edges r = Qt::RightEdge;
        const Qt::Edges lr = Qt::LeftEdge | Qt::RightEdge;
        const Qt::Edges b = Qt::BottomEdge;
        const Qt::Edges tb = Qt::TopEdge | Qt::BottomEdge;
        const Qt::Edges rb = Qt::RightEdge | Qt::BottomEdge;
        const Qt::Edges lb = Qt::LeftEdge | Qt::BottomEdge;
        const Qt::Edges all = EdgeLayout::AllEdges;

        // Left and top locks keep the control at its design place whatever the size.
        QTest::newRow("left top, grown") << lt << grown << QRect(10, 20, 100, 50);
        QTest::newRow("no lock, grown") << none << grown << QRect(10, 20, 100, 50);
        // Right only: the right distance stays, so x moves by the width change, 10 + 100 = 110.
        QTest::newRow("right only, grown") << r << grown << QRect(110, 20, 100, 50);
        // Left and right: both distances stay, so the width takes the whole change, 100 + 100 =
        // 200.
        QTest::newRow("left right, grown") << lr << grown << QRect(10, 20, 200, 50);
        // Bottom only: y moves by the height change, 20 + 50 = 70.
        QTest::newRow("bottom only, grown") << b << grown << QRect(10, 70, 100, 50);
        // Top and bottom: the height takes the change, 50 + 50 = 100.
        QTest::newRow("top bottom, grown") << tb << grown << QRect(10, 20, 100, 100);
        QTest::newRow("right bottom, grown") << rb << grown << QRect(110, 70, 100, 50);
        QTest::newRow("left bottom, grown") << lb << grown << QRect(10, 70, 100, 50);
        QTest::newRow("all edges, grown") << all << grown << QRect(10, 20, 200, 100);
        QTest::newRow("left top, shrunk") << lt << shrunk << QRect(10, 20, 100, 50);
        // Right and bottom when shrunk: the corner moves by -50 and -20 to -40, 0; a negative x is
        // kept.
        QTest::newRow("right bottom, shrunk") << rb << shrunk << QRect(-40, 0, 100, 50);
        // All edges when shrunk: 100 - 50 = 50 wide and 50 - 20 = 30 high.
        QTest::newRow("all edges, shrunk") << all << shrunk << QRect(10, 20, 50, 30);
        // At 250 x 200 the changes of -150 and -100 would give -50 x -50; the size stops at 0 x 0
        // while the corner stays.
        QTest::newRow("all edges, below nothing") << all << QSize(250, 200) << QRect(10, 20, 0, 0);
        // At the design size every set of locks gives the design rectangle back.
        QTest::newRow("all edges, design size") << all << QSize(400, 300) << QRect(10, 20, 100, 50);
    }

    // Checks the live layout after a resize against the static EdgeLayout::placed() for the same
    // row, so both paths follow one rule.
    void edgeLayout()
    {
        QFETCH(Qt::Edges, locks);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);

        QWidget container;
        // The constructor gives the container the design size, as the next comparison expects.
        auto *layout = new EdgeLayout(&container, QSize(400, 300));
        QCOMPARE(container.size(), QSize(400, 300));
        auto *control = new QWidget; // no parent yet: add() makes it the container's child
        layout->add(control, QRect(10, 20, 100, 50), locks);
        // add() reparents the control into the container and puts it at its design rectangle
        // straight away.
        QCOMPARE(control->parentWidget(), &container);
        QCOMPARE(control->geometry(), QRect(10, 20, 100, 50));

        // Shown and exposed before resizing, so the resize arrives as a real resize event the
        // layout reacts to.
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        container.resize(size);
        QCOMPARE(container.size(), size);
        QCOMPARE(control->geometry(), expected);
        QCOMPARE(EdgeLayout::placed(QRect(10, 20, 100, 50), locks, QSize(400, 300), size),
                 expected);

        // Back at the design size every control is at its design rectangle again.
        container.resize(400, 300);
        QCOMPARE(control->geometry(), QRect(10, 20, 100, 50));
    }

    // A text that needs more room than its design rectangle: the design rectangle of a label
    // `short` pixels too narrow (or too low) beside a field, with a button below.
    void edgeLayout_fitTexts_data()
    {
        // Each row gives how the label is shaped, where the field starts, the expected rectangles
        // after fitting, the window size, and whether the window is fixed or only has a minimum.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("fieldLeft");
        QTest::addColumn<QRect>("labelAfter");
        QTest::addColumn<QRect>("fieldAfter");
        QTest::addColumn<QRect>("buttonAfter");
        QTest::addColumn<QSize>("containerAfter");
        QTest::addColumn<bool>("fixed");
        // Label at 60, 10, 100 x 20, 30 pixels short (a wrapped one 30 pixels too low); the
        // container is a window of a fixed 300 x 100, or one of at least that size.
        QTest::newRow("fits") << "fits" << 200 << QRect(60, 10, 100, 20) << QRect(200, 10, 60, 20)
                              << QRect(10, 60, 80, 20) << QSize(300, 100) << true;
        // A left-aligned label grows to the right to 130; its new right end, 60 + 130 = 190, stays
        // short of the field at 200, so nothing else moves.
        QTest::newRow("free room to the right")
            << "left" << 200 << QRect(60, 10, 130, 20) << QRect(200, 10, 60, 20)
            << QRect(10, 60, 80, 20) << QSize(300, 100) << true;
        // With the field at 170 the grown label reaches past it; the field moves right by the
        // label's growth of 30, to 200, and the window grows by the same 30, to 330.
        QTest::newRow("a field beside it moves, the window grows")
            << "left" << 170 << QRect(60, 10, 130, 20) << QRect(200, 10, 60, 20)
            << QRect(10, 60, 80, 20) << QSize(330, 100) << true;
        // Right-aligned text grows to the left: x becomes 60 - 30 = 30 and the right end stays at
        // 160, so the field at 170 and the window width stay.
        QTest::newRow("right-aligned into the room to its left")
            << "right" << 170 << QRect(30, 10, 130, 20) << QRect(170, 10, 60, 20)
            << QRect(10, 60, 80, 20) << QSize(300, 100) << true;
        // The wrapped label's height is that of its text.
        QTest::newRow("wrapped, the button below moves, the window grows")
            << "wrapped" << 170 << QRect(60, 10, 100, 0) << QRect(170, 10, 60, 20)
            << QRect(10, 60 + 30, 80, 20) << QSize(300, 130) << true;
        // Its larger minimum size must not grow it a second time.
        QTest::newRow("a field beside it moves, a window of at least its size grows once")
            << "left" << 170 << QRect(60, 10, 130, 20) << QRect(200, 10, 60, 20)
            << QRect(10, 60, 80, 20) << QSize(330, 100) << false;
        QTest::newRow("wrapped, a window of at least its size grows once")
            << "wrapped" << 170 << QRect(60, 10, 100, 0) << QRect(170, 10, 60, 20)
            << QRect(10, 60 + 30, 80, 20) << QSize(300, 130) << false;
    }

    // Builds a label text of a measured size, adds label, field and button to a layout, then
    // expects the shown window to hold the fitted rectangles and a second fitTexts() call to
    // change nothing.
    void edgeLayout_fitTexts()
    {
        QFETCH(QString, shape);
        QFETCH(int, fieldLeft);
        QFETCH(QRect, labelAfter);
        QFETCH(QRect, fieldAfter);
        QFETCH(QRect, buttonAfter);
        QFETCH(QSize, containerAfter);
        QFETCH(bool, fixed);

        QWidget container;
        auto *layout = new EdgeLayout(&container, QSize(300, 100));
        // A fixed size and a mere minimum size are the two ways the window can be made to grow.
        if (fixed)
            container.setFixedSize(300, 100);
        else
            container.setMinimumSize(300, 100);
        auto *label = new QLabel(&container);
        label->setAlignment(shape == QLatin1String("right") ? Qt::AlignRight | Qt::AlignVCenter
                                                            : Qt::AlignLeft | Qt::AlignVCenter);
        label->setWordWrap(shape == QLatin1String("wrapped"));
        // A text of a known size: one line 130 pixels wide, or lines 30 pixels higher than the
        // rectangle.
        QRect design(60, 10, 100, 20);
        // Indent 0 first, so the measured width is that of the text alone.
        label->setIndent(0);
        label->setText(QStringLiteral("W"));
        // Words are added until the text, wrapped at width 100, is more than 50 high; the design
        // height is then set 30 below what it needs.
        if (shape == QLatin1String("wrapped")) {
            while (label->heightForWidth(100) <= 50)
                label->setText(label->text() + QStringLiteral(" W"));
            const int height = label->heightForWidth(100);
            // At most 80 keeps the design rectangle's bottom, 10 + (height - 30), at or above the
            // button's top at 60, so the button counts as below the label.
            QVERIFY(height <= 80);
            design.setHeight(height - 30);
            labelAfter.setHeight(height);
        } else if (shape != QLatin1String("fits")) {
            // One more W at a time until the hint passes 130, then the last W goes: the text is
            // now at most 130 wide.
            for (;;) {
                label->setText(label->text() + QStringLiteral("W"));
                if (label->sizeHint().width() > 130) {
                    label->setText(label->text().chopped(1));
                    break;
                }
            }
            // The indent pads the hint to exactly 130, so the label is 30 pixels wider than its
            // 100-wide design rectangle whatever the font.
            label->setIndent(130 - label->sizeHint().width());
            QCOMPARE(label->sizeHint().width(), 130);
        }
        layout->add(label, design);
        auto *field = new QWidget(&container);
        layout->add(field, QRect(fieldLeft, 10, 60, 20));
        auto *button = new QPushButton(QStringLiteral("OK"), &container);
        layout->add(button, QRect(10, 60, 80, 20));

        // The fitted geometry is expected as soon as the window has been shown and exposed.
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        QCOMPARE(label->geometry(), labelAfter);
        QCOMPARE(field->geometry(), fieldAfter);
        QCOMPARE(button->geometry(), buttonAfter);
        QCOMPARE(container.size(), containerAfter);
        // A second fit finds nothing more to do.
        layout->fitTexts();
        QCOMPARE(label->geometry(), labelAfter);
        QCOMPARE(container.size(), containerAfter);
    }

    // Right and bottom locks at 400 x 300 keep 20 pixels to the right edge and 30 to the bottom,
    // so at 500 x 400 the control is at 400, 350.
    void edgeLayout_placeKeepsNewDistances()
    {
        QWidget container;
        auto *layout = new EdgeLayout(&container, QSize(400, 300));
        auto *button = new QWidget(&container);
        layout->add(button, QRect(300, 250, 80, 20), Qt::RightEdge | Qt::BottomEdge);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));

        container.resize(500, 400);
        QCOMPARE(button->geometry(), QRect(400, 350, 80, 20));
        // Moved at run time to 50 from the right and 20 from the bottom edge...
        layout->place(button, QRect(370, 360, 80, 20));
        // place() moves the control at once and records the matching design rectangle, taken back
        // to the 400 x 300 design: 370 - 100, 360 - 100 = 270, 260.
        QCOMPARE(button->geometry(), QRect(370, 360, 80, 20));
        QCOMPARE(layout->designRect(button), QRect(270, 260, 80, 20));
        // ...it keeps those distances from then on.
        container.resize(600, 450);
        // At 600 x 450 the new distances give 600 - 50 - 80 = 470 and 450 - 20 - 20 = 410.
        QCOMPARE(button->geometry(), QRect(470, 410, 80, 20));

        // A control deleted by its owner is simply dropped.
        delete button;
        // The resize must leave the destroyed widget alone; designRect() for its stale pointer
        // then gives an invalid rectangle, so the layout has forgotten it.
        container.resize(450, 350);
        QVERIFY(!layout->designRect(button).isValid());
    }

    void edgeLayout_addedAgainIsOneControl_data()
    {
        // Whether the control is added with addWithin() as a child of a page inside the container,
        // or with add() as a direct child.
        QTest::addColumn<bool>("within");
        QTest::newRow("add") << false;
        QTest::newRow("addWithin") << true;
    }

    // Adding a held control again gives it the new rectangle and locks; a later move then
    // holds, with no older copy of it placing it back.
    void edgeLayout_addedAgainIsOneControl()
    {
        QFETCH(bool, within);
        QWidget container;
        auto *layout = new EdgeLayout(&container, QSize(400, 300));
        // The page covers the whole design area, so positions inside it equal positions in the
        // container.
        auto *page = new QWidget(&container);
        page->setGeometry(0, 0, 400, 300);
        auto *control = new QWidget(within ? page : &container);
        const auto addIt = [&](const QRect &rect, Qt::Edges locks) {
            if (within)
                layout->addWithin(control, rect, locks);
            else
                layout->add(control, rect, locks);
        };
        // The first entry locks all edges; if it stayed beside the second, growing the container
        // would stretch the control.
        addIt(QRect(10, 20, 100, 50), EdgeLayout::AllEdges);
        addIt(QRect(30, 40, 100, 50), EdgeLayout::LeftTop);
        // The second add wins: the design rectangle is the newer one.
        QCOMPARE(layout->designRect(control), QRect(30, 40, 100, 50));
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));

        container.resize(500, 400);
        // Left and top locks only, so growing by 100 x 100 leaves the control in place.
        QCOMPARE(control->geometry(), QRect(30, 40, 100, 50));
        // After a run-time place(), shrinking must keep the new position, which an older all-edges
        // entry would overwrite.
        layout->place(control, QRect(60, 70, 100, 50));
        container.resize(450, 350);
        QCOMPARE(control->geometry(), QRect(60, 70, 100, 50));
    }

    // --- Placement over the parent ---------------------------------------------------------

    void placement_data()
    {
        QTest::addColumn<QRect>("parentGeometry");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("availableHeight");
        QTest::addColumn<QPoint>("expected");

        // The rows fit x = (2 x left + parent width - width) / 2 truncated toward zero and y =
        // parent top + 30: here (200 + 800 - 454) / 2 = 273 and 200 + 30 = 230.
        QTest::newRow("centred, 30 below")
            << QRect(100, 200, 800, 300) << QSize(454, 194) << 2000 << QPoint(273, 230);
        // The odd width gives 547 / 2 = 273.5, truncated to 273.
        QTest::newRow("half point truncated")
            << QRect(100, 200, 801, 300) << QSize(454, 194) << 2000 << QPoint(273, 230);
        // (0 + 300 - 455) / 2 = -77.5 truncates toward zero to -77, not down to -78.
        QTest::newRow("negative truncated toward zero")
            << QRect(0, 200, 300, 300) << QSize(455, 194) << 2000 << QPoint(-77, 230);
        // 630 + 194 = 824 would pass 800, so the top is pulled up to 800 - 194 = 606.
        QTest::newRow("pulled up above the available height")
            << QRect(100, 600, 800, 300) << QSize(454, 194) << 800 << QPoint(273, 606);
        // 576 + 30 = 606 ends exactly at 800 and is kept.
        QTest::newRow("ending exactly at the available height stays")
            << QRect(100, 576, 800, 300) << QSize(454, 194) << 800 << QPoint(273, 606);
        // Taller than the room: the bottom is put at 600, so the top is 600 - 700 = -100, above
        // zero.
        QTest::newRow("taller than the available height")
            << QRect(100, 0, 800, 300) << QSize(454, 700) << 600 << QPoint(273, -100);
    }

    // A pure calculation, so no window is shown.
    void placement()
    {
        QFETCH(QRect, parentGeometry);
        QFETCH(QSize, size);
        QFETCH(int, availableHeight);
        QFETCH(QPoint, expected);
        QCOMPARE(WindowPlacement::topLeftOver(parentGeometry, size, availableHeight), expected);
    }

    void showModalWithin_placesOverParent_data()
    {
        QTest::addColumn<QRect>("parentGeometry");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");

        // The same rules on the real first screen; the rows near its bottom are built from its
        // available height.
        const int h = WindowPlacement::availableHeightOfFirstScreen();
        // Needed so the pulled-up rows keep positive coordinates.
        QVERIFY(h > 300);
        QTest::newRow("centred, 30 below")
            << QRect(100, 50, 800, 200) << QSize(454, 194) << QPoint(273, 80);
        QTest::newRow("half point truncated")
            << QRect(100, 50, 801, 200) << QSize(454, 194) << QPoint(273, 80);
        // (2 x 200 + 300 - 455) / 2 = 122.5 gives 122; halving only the difference and adding it
        // to 200 would give 123, so the rows pin down where the truncation happens.
        QTest::newRow("narrower parent")
            << QRect(200, 50, 300, 200) << QSize(455, 194) << QPoint(122, 80);
        // h - 200 + 30 + 194 passes h by 24, so the top becomes h - 194.
        QTest::newRow("pulled up above the available height")
            << QRect(100, h - 200, 800, 150) << QSize(454, 194) << QPoint(273, h - 194);
        // h - 224 + 30 = h - 194 ends exactly at h and stays.
        QTest::newRow("ending exactly at the available height stays")
            << QRect(100, h - 224, 800, 150) << QSize(454, 194) << QPoint(273, h - 194);
        // Negative places are left to the table above: the offscreen platform moves a window
        // that would start off the screen.
    }

    // A real modal showing: the answer callback records where the dialog appeared and how it is
    // modal, then clicks OK.
    void showModalWithin_placesOverParent()
    {
        QFETCH(QRect, parentGeometry);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);

        QWidget *parent = parentWindow(parentGeometry);
        PlainDialog plain(size);
        QRect shownAt;
        bool modal = false;
        ModalAnswer::whenShown([&](QWidget *dialog) {
            shownAt = dialog->geometry();
            // Window modality, blocking only the parent, is what a showing within a parent must
            // use.
            modal = dialog->isModal() && dialog->windowModality() == Qt::WindowModal;
            answer(dialog, Answer::OkClick);
        });
        QVERIFY(plain.dialog.ShowModalWithin(parent));
        // Nothing pending means the callback ran, so the dialog was really shown and answered.
        QVERIFY(!ModalAnswer::pending());
        QCOMPARE(shownAt, QRect(expected, size));
        QVERIFY(modal);
        // Showing within a parent also reparents the dialog to it.
        QCOMPARE(plain.dialog.parentWidget(), parent);
    }

    // --- Dialog base -------------------------------------------------------------------------

    void returnOkResetAtEveryShowing_data()
    {
        // The same check through both showing calls: the one that returns the result and the one
        // whose result is read from ReturnOk.
        QTest::addColumn<bool>("boolForm");
        QTest::newRow("ShowModalWithin") << true;
        QTest::newRow("showModalWithinNoResult") << false;
    }

    void returnOkResetAtEveryShowing()
    {
        QFETCH(bool, boolForm);
        QWidget *parent = parentWindow();
        PlainDialog plain;
        // Registers the answer, shows the dialog and returns the outcome; every showing needs its
        // own whenShown call.
        auto run = [&](Answer how) {
            ModalAnswer::whenShown([how](QWidget *dialog) { answer(dialog, how); });
            bool result = false;
            if (boolForm) {
                result = plain.dialog.ShowModalWithin(parent);
            } else {
                plain.dialog.showModalWithinNoResult(parent);
                result = plain.dialog.ReturnOk;
            }
            // QVERIFY returns from the enclosing function on failure, which a lambda returning
            // bool cannot do with a bare return, so the check sits in a void lambda called at
            // once.
            [&] { QVERIFY(!ModalAnswer::pending()); }();
            return result;
        };

        QVERIFY(run(Answer::OkClick));
        QVERIFY(plain.dialog.ReturnOk);
        // OK only hides the window, so the same instance can be shown again.
        QVERIFY(plain.dialog.isHidden());
        // The True of the first showing does not turn the close box into an OK.
        QVERIFY(!run(Answer::CloseBox));
        // Checked on the member as well as on the returned value, which matters for the form that
        // returns nothing.
        QVERIFY(!plain.dialog.ReturnOk);
        // A third showing answered with OK gives true again after the close box.
        QVERIFY(run(Answer::OkClick));
    }

    // A null parent must throw NilObjectException before the dialog changes anything: the OK flag,
    // the hidden state, geometry, parent and modality below all keep the values they had before
    // the calls.
    void showModalWithin_nilParentThrows()
    {
        PlainDialog plain;
        plain.dialog.ReturnOk = true;
        plain.dialog.setGeometry(QRect(5, 6, 454, 194));
        QVERIFY_THROWS_EXCEPTION(NilObjectException, plain.dialog.ShowModalWithin(nullptr));
        QVERIFY_THROWS_EXCEPTION(NilObjectException, plain.dialog.showModalWithinNoResult(nullptr));
        QVERIFY(plain.dialog.ReturnOk);
        QVERIFY(plain.dialog.isHidden());
        QCOMPARE(plain.dialog.geometry(), QRect(5, 6, 454, 194));
        QCOMPARE(plain.dialog.parentWidget(), nullptr);
        QCOMPARE(plain.dialog.windowModality(), Qt::NonModal);

        // The message box throws as well, and leaves no instance behind.
        QVERIFY_THROWS_EXCEPTION(NilObjectException,
                                 WindowMsg::Show(QStringLiteral("m"), QStringLiteral("c"),
                                                 QStringLiteral("t"), 1, QImage(), nullptr));
        QCOMPARE(existingInstance<WindowMsg>(), nullptr);
    }

    void openSetsColoursOnceThenRaisesOpen_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Records the order of ColorModeChanged and Open on the first showing, and the background in
    // place when Open fires, in light and in dark mode.
    void openSetsColoursOnceThenRaisesOpen()
    {
        QFETCH(bool, dark);
        Colors::SetDarkModeOverride(dark);
        QWidget *parent = parentWindow();
        PlainDialog plain;
        QStringList events;
        QColor backgroundAtOpen;
        QObject::connect(&plain.dialog, &WindowBase::ColorModeChanged, &plain.dialog,
                         [&] { events << QStringLiteral("ColorModeChanged"); });
        QObject::connect(&plain.dialog, &WindowBase::Open, &plain.dialog, [&] {
            events << QStringLiteral("Open");
            backgroundAtOpen = plain.dialog.palette().color(QPalette::Window);
        });
        QVERIFY(events.isEmpty()); // nothing before the first showing

        ModalAnswer::whenShown([](QWidget *dialog) { answer(dialog, Answer::OkClick); });
        plain.dialog.ShowModalWithin(parent);
        // The colours are set before Open, so handlers of Open already see the final palette.
        QCOMPARE(events, QStringList({"ColorModeChanged", "Open"}));
        QCOMPARE(backgroundAtOpen, Colors::WindowBackground());
        QCOMPARE(backgroundAtOpen, dark ? QColor(0x333333) : QColor(0xF5F6F7));
        // autoFillBackground makes the palette's Window colour actually paint.
        QVERIFY(plain.dialog.autoFillBackground());

        // Colours once per instance: a change of appearance and a second call change nothing.
        Colors::SetDarkModeOverride(!dark);
        // Neither the explicit call nor the second showing adds an event; the list still holds the
        // first showing's two.
        plain.dialog.SetColors();
        ModalAnswer::whenShown([](QWidget *dialog) { answer(dialog, Answer::OkClick); });
        plain.dialog.ShowModalWithin(parent);
        QCOMPARE(events, QStringList({"ColorModeChanged", "Open"}));
        QCOMPARE(plain.dialog.palette().color(QPalette::Window), backgroundAtOpen);
    }

    // When a subclass replaces SetColors(), the showing calls the replacement once and raises
    // Open, while ColorModeChanged is not raised at all.
    void replacedSetColorsRaisesNoColorModeChanged()
    {
        QWidget *parent = parentWindow();
        OwnColoursDialog dialog;
        dialog.resize(300, 200);
        int colorModeChanged = 0;
        int opened = 0;
        QObject::connect(&dialog, &WindowBase::ColorModeChanged, &dialog,
                         [&] { ++colorModeChanged; });
        QObject::connect(&dialog, &WindowBase::Open, &dialog, [&] { ++opened; });
        // Closing the window answers the showing with false.
        ModalAnswer::whenShown([](QWidget *shown) { answer(shown, Answer::CloseBox); });
        QVERIFY(!dialog.ShowModalWithin(parent));
        QCOMPARE(dialog.setColorsCalls, 1);
        QCOMPARE(opened, 1);
        QCOMPARE(colorModeChanged, 0);
    }

    // PlainDialog has no button named btnCancel; Escape must then leave the dialog open, and OK
    // ends it afterwards so the showing still returns.
    void escapeWithoutCancelButtonDoesNothing()
    {
        QWidget *parent = parentWindow();
        PlainDialog plain;
        bool visibleAfterEscape = false;
        ModalAnswer::whenShown([&](QWidget *dialog) {
            answer(dialog, Answer::EscapeKey);
            visibleAfterEscape = dialog->isVisible();
            answer(dialog, Answer::OkClick);
        });
        QVERIFY(plain.dialog.ShowModalWithin(parent));
        QVERIFY(visibleAfterEscape);
    }

    // existingInstance() only looks, while sharedInstance() creates on demand and then keeps
    // returning the same object.
    void sharedInstanceEndsWhenClosed()
    {
        QCOMPARE(existingInstance<WindowEditText>(), nullptr);
        QPointer<WindowEditText> first = sharedInstance<WindowEditText>();
        QCOMPARE(sharedInstance<WindowEditText>(), first.data());
        QCOMPARE(existingInstance<WindowEditText>(), first.data());

        first->show();
        first->hide(); // hiding keeps the instance
        QCOMPARE(sharedInstance<WindowEditText>(), first.data());

        // Closing, unlike hiding, marks the instance closed and detaches it at once, before the
        // object itself is deleted.
        first->close();
        QVERIFY(first->isClosed());
        QCOMPARE(existingInstance<WindowEditText>(), nullptr);
        // The object itself goes only with the deferred deletions.
        flushDeletes();
        QVERIFY(first.isNull());
        // The next request builds a fresh instance that is not closed.
        WindowEditText *second = sharedInstance<WindowEditText>();
        QVERIFY(second);
        QVERIFY(!second->isClosed());
    }

    // --- Message box -------------------------------------------------------------------------

    void msg_answers_data()
    {
        // Every way of ending the box: OK and Return answer true, Cancel, Escape and the close box
        // false.
        QTest::addColumn<Answer>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("OK button") << Answer::OkClick << true;
        QTest::newRow("Return") << Answer::ReturnKey << true;
        QTest::newRow("Cancel button") << Answer::CancelClick << false;
        QTest::newRow("Escape") << Answer::EscapeKey << false;
        QTest::newRow("close box") << Answer::CloseBox << false;
    }

    // Each row answers a fresh message box; the QPointer shows whether the answered box object is
    // deleted afterwards.
    void msg_answers()
    {
        QFETCH(Answer, how);
        QFETCH(bool, expected);
        QWidget *parent = parentWindow();
        QPointer<QWidget> shown;
        ModalAnswer::whenShown([&](QWidget *dialog) {
            shown = dialog;
            answer(dialog, how);
        });
        QCOMPARE(WindowMsg::Show(QStringLiteral("Save anyway?"), QStringLiteral("Check failed"),
                                 QStringLiteral("Corvella"), 1, QImage(), parent),
                 expected);
        QVERIFY(!ModalAnswer::pending());
        // The callback was really handed the message box.
        QVERIFY(qobject_cast<WindowMsg *>(shown.data()));
        // Every answer closes the box and so ends its instance.
        QCOMPARE(existingInstance<WindowMsg>(), nullptr);
        flushDeletes();
        QVERIFY(shown.isNull());
    }

    // The focused Cancel button gets the Return key itself, and the box still answers true.
    void msg_returnAnswersOkWhileCancelHasFocus()
    {
        QWidget *parent = parentWindow();
        ModalAnswer::whenShown([](QWidget *dialog) {
            auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("btnCancel"));
            cancel->setFocus();
            QTest::keyClick(cancel, Qt::Key_Return);
        });
        QVERIFY(WindowMsg::Show(QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("t"), 1,
                                QImage(), parent));
    }

    void msg_buttonCodes_data()
    {
        // The buttons code: 1 shows OK and Cancel; every other value tried, 0, 2 and -1, shows OK
        // alone.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("cancelShown");
        QTest::addColumn<int>("okLeft");
        // With Cancel, OK sits at 121 and Cancel at 233, 12 pixels after OK's 100-pixel width.
        QTest::newRow("1: OK and Cancel") << 1 << true << 121;
        // Alone, OK is centred in the 454-wide box: (454 - 100) / 2 = 177.
        QTest::newRow("0: OK alone") << 0 << false << 177;
        QTest::newRow("2: OK alone") << 2 << false << 177;
        QTest::newRow("-1: OK alone") << -1 << false << 177;
    }

    // Reads both buttons while shown, then sends Escape: with Cancel the box closes on it, without
    // Cancel it stays open and OK ends it.
    void msg_buttonCodes()
    {
        QFETCH(int, buttons);
        QFETCH(bool, cancelShown);
        QFETCH(int, okLeft);
        QWidget *parent = parentWindow();
        QRect ok;
        QRect cancel;
        bool cancelVisible = false;
        bool okVisible = false;
        bool visibleAfterEscape = false;
        ModalAnswer::whenShown([&](QWidget *dialog) {
            // The shown widget is the message box itself, so the cast is how the test reaches its
            // buttons.
            auto *box = static_cast<WindowMsg *>(dialog);
            ok = box->btnOk->geometry();
            okVisible = box->btnOk->isVisible();
            cancel = box->btnCancel->geometry();
            cancelVisible = box->btnCancel->isVisible();
            // Without Cancel, Escape has nothing to answer.
            QTest::keyClick(keyTarget(dialog), Qt::Key_Escape);
            visibleAfterEscape = dialog->isVisible();
            if (visibleAfterEscape)
                answer(dialog, Answer::OkClick);
        });
        WindowMsg::Show(QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("t"), buttons,
                        QImage(), parent);
        QVERIFY(!ModalAnswer::pending());
        QVERIFY(okVisible);
        QCOMPARE(ok, QRect(okLeft, 154, 100, 20));
        QCOMPARE(cancelVisible, cancelShown);
        QCOMPARE(visibleAfterEscape, !cancelShown);
        if (cancelShown)
            QCOMPARE(cancel, QRect(233, 154, 100, 20));
    }

    // OK is placed anew on each showing: centred in a box without Cancel, then back beside Cancel
    // in the next box.
    void msg_okCentredThenBackBesideCancel()
    {
        QWidget *parent = parentWindow();
        QList<int> okLefts;
        QList<QWidget *> boxes;
        // One recorder for both showings; whenShown is called again before the second showing, as
        // every showing needs its own answer.
        auto record = [&](QWidget *dialog) {
            okLefts << static_cast<WindowMsg *>(dialog)->btnOk->x();
            boxes << dialog;
            answer(dialog, Answer::OkClick);
        };
        ModalAnswer::whenShown(record);
        QVERIFY(WindowMsg::Show(QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("t"), 0,
                                QImage(), parent));
        ModalAnswer::whenShown(record);
        QVERIFY(WindowMsg::Show(QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("t"), 1,
                                QImage(), parent));
        QCOMPARE(okLefts, QList<int>({177, 121}));
        QCOMPARE(boxes.size(), 2);
    }

    // A caption and a message too long for their design sizes wrap, and the box grows so that
    // both show whole above the buttons.
    void msg_longTextsShowWhole()
    {
        QWidget *parent = parentWindow();
        const QString caption =
            QStringLiteral("Could not save changes. Please check the files and try again.");
        QString message;
        // Twelve sentences make a message far longer than its design rectangle holds.
        for (int i = 1; i <= 12; ++i)
            message += QStringLiteral("Chapter %1.mp3 could not be written to its folder. ").arg(i);
        QRect box, captionRect, messageRect, ok, cancel;
        int captionNeeds = 0;
        int messageNeeds = 0;
        bool captionWraps = false;
        ModalAnswer::whenShown([&](QWidget *dialog) {
            auto *msg = static_cast<WindowMsg *>(dialog);
            box = msg->rect();
            captionWraps = msg->lbCaption->wordWrap();
            captionRect = msg->lbCaption->geometry();
            messageRect = msg->lbMessage->geometry();
            // heightForWidth at the label's actual width is the height its wrapped text needs.
            captionNeeds = msg->lbCaption->heightForWidth(captionRect.width());
            messageNeeds = msg->lbMessage->heightForWidth(messageRect.width());
            ok = msg->btnOk->geometry();
            cancel = msg->btnCancel->geometry();
            answer(dialog, Answer::OkClick);
        });
        QVERIFY(WindowMsg::Show(message, caption, QStringLiteral("t"), 1, QImage(), parent));
        QVERIFY(!ModalAnswer::pending());
        QVERIFY(captionWraps);
        // The widths stay at their design values; only the heights grow.
        QCOMPARE(captionRect.width(), 330);
        QCOMPARE(messageRect.width(), 312);
        QVERIFY2(captionRect.height() >= captionNeeds, qPrintable(QString::number(captionNeeds)));
        // Guards the test itself: a caption that fits on one line would prove nothing about
        // wrapping.
        QVERIFY2(captionNeeds > 29, "the caption fits on one line: make it longer");
        QVERIFY2(messageRect.height() >= messageNeeds, qPrintable(QString::number(messageNeeds)));
        QVERIFY(messageRect.top() >= captionRect.bottom());
        QVERIFY(ok.top() > messageRect.bottom());
        QCOMPARE(cancel.top(), ok.top());
        // The box grows only downwards and keeps its design width.
        QCOMPARE(box.width(), 454);
        // OK keeps its design distance from the bottom edge: in the 194-high design it ends at
        // 174, 20 above.
        QCOMPARE(box.bottom() - ok.bottom(), 194 - 174);
        QVERIFY(box.contains(ok));
    }

    // A message taller than the screen stops growing at the screen's height, once shown too, so
    // that its OK button stays reachable.
    void msg_veryLongMessageFitsTheScreen()
    {
        // 120 lines need far more height than the screen offers; the box must stop at the
        // available height.
        QWidget *parent = parentWindow();
        QStringList lines;
        for (int i = 1; i <= 120; ++i)
            lines << QStringLiteral("Chapter %1.mp3 could not be written.").arg(i);
        QRect box, ok, screen;
        ModalAnswer::whenShown([&](QWidget *dialog) {
            auto *msg = static_cast<WindowMsg *>(dialog);
            box = msg->geometry();
            // OK's rectangle in global coordinates, to compare with the screen's available area.
            ok = QRect(msg->btnOk->mapToGlobal(QPoint(0, 0)), msg->btnOk->size());
            screen = msg->screen()->availableGeometry();
            answer(dialog, Answer::OkClick);
        });
        QVERIFY(WindowMsg::Show(lines.join(QLatin1Char('\n')), QStringLiteral("c"),
                                QStringLiteral("t"), 1, QImage(), parent));
        QVERIFY(!ModalAnswer::pending());
        QVERIFY2(box.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(box.height()).arg(screen.height())));
        // The box must lie wholly inside the available area, not only be short enough.
        QVERIFY(screen.contains(box));
        QVERIFY(box.contains(ok));
        QVERIFY(screen.contains(ok));
    }

    void msg_contents()
    {
        // Installs a translation for Cancel in the user's language; cleanup() clears the tables
        // again.
        Texts::installTable(Texts::userLanguage(),
                            {{QStringLiteral("WindowMsg.btnCancel_Caption"), "Abbrechen"}});
        QWidget *parent = parentWindow();
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        QString title, caption, message, cancelText;
        QSize size;
        bool fixed = false;
        // Starts at AutoText so the check proves the label was set to plain text.
        Qt::TextFormat format = Qt::AutoText;
        QSize iconShown, canvas;
        ModalAnswer::whenShown([&](QWidget *dialog) {
            auto *box = static_cast<WindowMsg *>(dialog);
            title = box->windowTitle();
            caption = box->lbCaption->text();
            message = box->lbMessage->text();
            format = box->lbMessage->textFormat();
            cancelText = box->btnCancel->text();
            size = box->size();
            // Equal minimum and maximum sizes mean the box cannot be resized.
            fixed = box->minimumSize() == box->maximumSize();
            iconShown = box->Canvas1->pixmap().size();
            canvas = box->Canvas1->size();
            answer(dialog, Answer::CancelClick);
        });
        // Cancel answers false; the markup in the message must show as literal characters.
        QVERIFY(!WindowMsg::Show(QStringLiteral("<b>file.mp3</b> could not be saved"),
                                 QStringLiteral("Error"), QStringLiteral("Saving"), 1, icon,
                                 parent));
        QCOMPARE(title, QStringLiteral("Saving"));
        QCOMPARE(caption, QStringLiteral("Error"));
        QCOMPARE(message, QStringLiteral("<b>file.mp3</b> could not be saved"));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(cancelText, QStringLiteral("Abbrechen"));
        QCOMPARE(size, QSize(454, 194));
        QVERIFY(fixed);
        QCOMPARE(iconShown, QSize(64, 64)); // not scaled...
        QCOMPARE(canvas, QSize(48, 48));    // ...but cut at the canvas

        // A nil icon and empty texts leave the areas empty on the new instance.
        ModalAnswer::whenShown([&](QWidget *dialog) {
            auto *box = static_cast<WindowMsg *>(dialog);
            iconShown = box->Canvas1->pixmap().size();
            caption = box->lbCaption->text();
            message = box->lbMessage->text();
            answer(dialog, Answer::OkClick);
        });
        // A second Show builds a new box, so nothing of the first one's icon or texts may carry
        // over.
        QVERIFY(WindowMsg::Show(QString(), QString(), QStringLiteral("t"), 1, QImage(), parent));
        // A null image leaves an empty pixmap.
        QVERIFY(iconShown.isEmpty());
        QVERIFY(caption.isEmpty());
        QVERIFY(message.isEmpty());
    }

    // --- Text editor dialog --------------------------------------------------------------------

    void edit_protocol_data()
    {
        // closed says whether the editor ends closed, which only the close box does; the other
        // answers just hide it.
        QTest::addColumn<Answer>("how");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("closed");
        QTest::newRow("OK") << Answer::OkClick << true << false;
        QTest::newRow("Cancel") << Answer::CancelClick << false << false;
        QTest::newRow("Escape") << Answer::EscapeKey << false << false;
        QTest::newRow("close box") << Answer::CloseBox << false << true;
    }

    // Types into the shared editor while it is shown, ends the showing one way, then checks the
    // result, the editor's state, and that the text reads back edited in every case.
    void edit_protocol()
    {
        QFETCH(Answer, how);
        QFETCH(bool, expected);
        QFETCH(bool, closed);
        QWidget *parent = parentWindow();
        QPointer<WindowEditText> editor = sharedInstance<WindowEditText>();
        editor->SetText(QStringLiteral("first line"));
        ModalAnswer::whenShown([how](QWidget *dialog) {
            // Focus and a cursor at the end, so the typed text lands after "first line".
            auto *area = static_cast<WindowEditText *>(dialog)->TextArea1;
            area->setFocus();
            area->moveCursor(QTextCursor::End);
            QTest::keyClicks(area, QStringLiteral(" edited"));
            answer(dialog, how);
        });
        QCOMPARE(editor->ShowModalWithin(parent), expected);
        QVERIFY(!ModalAnswer::pending());
        // The QPointer is still set: even after the close box the editor exists until deferred
        // deletions run.
        QVERIFY(editor);
        QVERIFY(editor->isHidden());
        QCOMPARE(editor->isClosed(), closed);
        // OK and Cancel only hide: the instance and its text are still there to be read.
        QCOMPARE(existingInstance<WindowEditText>(), closed ? nullptr : editor.data());
        // Cancel, Escape and the close box keep the typed text too; the result only says how the
        // showing ended.
        QCOMPARE(editor->GetText(), QStringLiteral("first line edited"));

        // Closing and flushing removes this instance, so the next one can be checked for a fresh
        // state.
        editor->close();
        flushDeletes();
        QVERIFY(editor.isNull());
        WindowEditText *next = sharedInstance<WindowEditText>();
        QVERIFY(next->GetText().isEmpty());
        QVERIFY(!next->ReturnOk);
    }

    void edit_emptyTextAndExactRoundTrip_data()
    {
        // An empty text, one with empty and trailing lines, and a non-breaking space must all come
        // back unchanged after a showing answered with OK.
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("lines") << QStringLiteral("one\ntwo\n\nthree\n");
        QTest::newRow("non-breaking space") << QStringLiteral("a\u00A0b");
    }

    void edit_emptyTextAndExactRoundTrip()
    {
        QFETCH(QString, text);
        QWidget *parent = parentWindow();
        WindowEditText *editor = sharedInstance<WindowEditText>();
        editor->SetText(text);
        ModalAnswer::whenShown([](QWidget *dialog) { answer(dialog, Answer::OkClick); });
        QVERIFY(editor->ShowModalWithin(parent));
        QCOMPARE(editor->GetText(), text);
    }

    // The editor's design: title, start size, resize limits and the rectangles of its controls
    // before any resize.
    void edit_layout()
    {
        WindowEditText *editor = sharedInstance<WindowEditText>();
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Text"));
        QCOMPARE(editor->size(), QSize(540, 230));
        QCOMPARE(editor->minimumSize(), QSize(280, 120));
        QCOMPARE(editor->maximumSize(), QSize(32000, 32000));
        // The text area leaves 1 pixel left and right, 2 above, and 230 - 2 - 182 = 46 below for
        // the button frame.
        QCOMPARE(editor->TextArea1->geometry(), QRect(1, 2, 538, 182));
        // Until the first resize step the frame stays where the layout put it.
        QCOMPARE(editor->Rectangle1->geometry(), QRect(159, 186, 223, 44));
        QCOMPARE(editor->btnOk->geometry(), QRect(9, 11, 100, 20));
        QCOMPARE(editor->btnCancel->geometry(), QRect(116, 11, 100, 20));
        QCOMPARE(editor->btnCancel->text(), QStringLiteral("Cancel"));
        // OK is neither default nor auto-default, so Return in the text area inserts a line
        // instead of answering.
        QVERIFY(!editor->btnOk->isDefault());
        QVERIFY(!editor->btnOk->autoDefault());
        // Tab moves focus instead of inserting a tab, as edit_returnAndTab checks.
        QVERIFY(editor->TextArea1->tabChangesFocus());
        QCOMPARE(editor->TextArea1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(editor->TextArea1->font().pointSize(), 13);
        QCOMPARE(editor->TextArea1->palette().color(QPalette::Base), QColor(Qt::white));
    }

    // frameLeft is the frame's x after a resize, centred and truncated: (281 - 223) / 2 = 29, (540
    // - 223) / 2 = 158.
    void edit_resize_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("frameLeft");

        QTest::newRow("minimum width") << QSize(280, 230) << QSize(280, 230) << 28;
        QTest::newRow("one more") << QSize(281, 230) << QSize(281, 230) << 29;
        QTest::newRow("layout width") << QSize(540, 230) << QSize(540, 230) << 158;
        QTest::newRow("wide and tall") << QSize(1000, 600) << QSize(1000, 600) << 388;
        // A size below the minimum is raised to 280 x 120, which puts the frame at 28.
        QTest::newRow("below the minimum") << QSize(100, 50) << QSize(280, 120) << 28;
        // At the minimum height the frame starts at 120 - 44 = 76 and the text area is 120 - 48 =
        // 72 high.
        QTest::newRow("minimum height") << QSize(540, 120) << QSize(540, 120) << 158;
    }

    void edit_resize()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, size);
        QFETCH(int, frameLeft);
        WindowEditText *editor = sharedInstance<WindowEditText>();
        // Shown first, so the resizes go through the real resize events the layout reacts to.
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // Shrinking to 1 x 1 first makes every row's resize a real change of size, also the row
        // asking for the current 540 x 230, so the frame is always placed by a resize step; that
        // row expects 158 where edit_layout sees 159.
        editor->resize(1, 1);
        editor->resize(requested);
        QCOMPARE(editor->size(), size);
        // The frame sits on the bottom edge, centred; the text area keeps 1, 2, 1 and 46.
        QCOMPARE(editor->Rectangle1->geometry(), QRect(frameLeft, size.height() - 44, 223, 44));
        QCOMPARE(editor->TextArea1->geometry(), QRect(1, 2, size.width() - 2, size.height() - 48));
        // The button rectangles do not change with the window size.
        QCOMPARE(editor->btnOk->geometry(), QRect(9, 11, 100, 20));
        QCOMPARE(editor->btnCancel->geometry(), QRect(116, 11, 100, 20));
        if (size.height() == 120) {
            QCOMPARE(editor->Rectangle1->y(), 76);
            QCOMPARE(editor->TextArea1->height(), 72);
        }
    }

    // Return in the text area adds a line and leaves the dialog open; Tab leaves the area for the
    // Cancel button.
    void edit_returnAndTab()
    {
        QWidget *parent = parentWindow();
        WindowEditText *editor = sharedInstance<WindowEditText>();
        editor->SetText(QStringLiteral("ab"));
        bool visibleAfterReturn = false;
        QWidget *focusAfterTab = nullptr;
        ModalAnswer::whenShown([&](QWidget *dialog) {
            // The area is reached through the captured editor, the same object as the shown
            // dialog.
            auto *area = editor->TextArea1;
            area->setFocus();
            area->moveCursor(QTextCursor::End);
            QTest::keyClick(area, Qt::Key_Return);
            QTest::keyClicks(area, QStringLiteral("c"));
            visibleAfterReturn = dialog->isVisible();
            QTest::keyClick(area, Qt::Key_Tab);
            focusAfterTab = dialog->focusWidget();
            answer(dialog, Answer::OkClick);
        });
        QVERIFY(editor->ShowModalWithin(parent));
        QVERIFY(visibleAfterReturn);
        QCOMPARE(focusAfterTab, editor->btnCancel);
        QCOMPARE(editor->GetText(), QStringLiteral("ab\nc"));
    }

    // Exercises kTypingLimit: typed and pasted input stops at the limit, SetText is not limited,
    // and a text above the limit can be shortened but not lengthened.
    void edit_typingLimit()
    {
        WindowEditText *editor = sharedInstance<WindowEditText>();
        QTextEdit *area = editor->TextArea1;
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        area->setFocus();
        const int limit = WindowEditText::kTypingLimit;

        // Typing stops at the limit.
        editor->SetText(QString(limit - 2, QLatin1Char('a')));
        // limit - 2 characters leave room for two, so of "bcd" only b and c go in.
        area->moveCursor(QTextCursor::End);
        QTest::keyClicks(area, QStringLiteral("bcd"));
        QCOMPARE(editor->GetText().size(), limit);
        QVERIFY(editor->GetText().endsWith(QStringLiteral("abc")));
        // Return is input too and is refused at the limit.
        QTest::keyClick(area, Qt::Key_Return);
        QCOMPARE(editor->GetText().size(), limit);

        // Typing in the middle keeps the text after the cursor.
        editor->SetText(QString(limit - 1, QLatin1Char('a')) + QStringLiteral("Z"));
        // At the limit nothing typed goes in, even at the start; the text after the cursor is kept
        // instead of being pushed off the end.
        area->moveCursor(QTextCursor::Start);
        QTest::keyClicks(area, QStringLiteral("xy"));
        QCOMPARE(editor->GetText().size(), limit);
        QVERIFY(editor->GetText().startsWith(QStringLiteral("aaa")));
        QVERIFY(editor->GetText().endsWith(QStringLiteral("aZ")));

        // A paste is cut to what still fits.
        editor->SetText(QString(limit - 2, QLatin1Char('a')));
        area->moveCursor(QTextCursor::End);
        // Clipboard content for the Ctrl+V below; of its five characters only two fit.
        QGuiApplication::clipboard()->setText(QStringLiteral("12345"));
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->GetText().size(), limit);
        QVERIFY(editor->GetText().endsWith(QStringLiteral("a12")));
        // Undo takes the whole paste back.
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        // One undo step removes the whole paste, shortened as it was.
        QCOMPARE(editor->GetText(), QString(limit - 2, QLatin1Char('a')));

        // A paste that replaces a selection may add up to the limit.
        editor->SetText(QString(limit, QLatin1Char('a')));
        // The selected text counts as free room: the full limit is replaced by the five pasted
        // characters.
        area->selectAll();
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->GetText(), QStringLiteral("12345"));

        // SetText keeps a longer text whole; typing cannot make it longer still...
        const QString longText = QString(limit + 500, QLatin1Char('L'));
        editor->SetText(longText);
        QCOMPARE(editor->GetText(), longText);
        area->moveCursor(QTextCursor::End);
        // At limit + 500 the text is already over the limit, so the typed x is refused.
        QTest::keyClicks(area, QStringLiteral("x"));
        QCOMPARE(editor->GetText(), longText);
        // ...but deleting from it works, and so does typing back to where it was.
        QTest::keyClick(area, Qt::Key_Backspace);
        QTest::keyClick(area, Qt::Key_Backspace);
        // Two backspaces leave limit + 498.
        QCOMPARE(editor->GetText().size(), limit + 498);
        QTest::keyClicks(area, QStringLiteral("x"));
        // The typed x is refused again, since the text is still longer than the limit.
        QCOMPARE(editor->GetText().size(), limit + 498);
    }

    void edit_lineSpacing_data()
    {
        // Four ways lines come about: SetText, a typed Return, a paste with mixed line endings,
        // and an area cleared and typed anew.
        QTest::addColumn<QString>("how");
        QTest::newRow("set by the program") << "program";
        QTest::newRow("Return typed") << "typed";
        QTest::newRow("lines pasted") << "pasted";
        QTest::newRow("all deleted, then typed anew") << "cleared";
    }

    // After each way every block must have a proportional line height of 110, and the laid-out
    // distance between lines must be 1.1 times that of a plain document with the same font, text
    // and width.
    void edit_lineSpacing()
    {
        QFETCH(QString, how);
        WindowEditText *editor = sharedInstance<WindowEditText>();
        QTextEdit *area = editor->TextArea1;
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        area->setFocus();

        editor->SetText(QStringLiteral("one\ntwo\nthree"));
        // The spacing is no edit of the user's that undo would take back.
        QVERIFY(!area->document()->isUndoAvailable());
        area->moveCursor(QTextCursor::End);
        if (how == QLatin1String("typed")) {
            QTest::keyClick(area, Qt::Key_Return);
            QTest::keyClicks(area, QStringLiteral("four"));
        } else if (how == QLatin1String("pasted")) {
            // The pasted text mixes \n and \r\n; no carriage return may reach the stored text.
            QGuiApplication::clipboard()->setText(QStringLiteral("\nfour\r\nfive\nsix"));
            QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
        } else if (how == QLatin1String("cleared")) {
            // Clearing removes the blocks the spacing was set on, so the lines typed afterwards
            // must get it anew.
            area->selectAll();
            QTest::keyClick(area, Qt::Key_Delete);
            QTest::keyClicks(area, QStringLiteral("one"));
            QTest::keyClick(area, Qt::Key_Return);
            QTest::keyClicks(area, QStringLiteral("two"));
        }

        QVERIFY(area->document()->blockCount() >= 2);
        for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeightType(),
                     int(QTextBlockFormat::ProportionalHeight));
            // With the proportional type, 110 means 110 percent of the normal line height.
            QCOMPARE(block.blockFormat().lineHeight(), 110.0);
        }
        QVERIFY(!editor->GetText().contains(QLatin1Char('\r')));

        // The lines stand 1.1 times as far apart as in a text area without the spacing.
        QTextDocument plain;
        // The comparison document copies font, text and width, so only the spacing differs.
        plain.setDefaultFont(area->font());
        plain.setPlainText(area->toPlainText());
        plain.setTextWidth(area->document()->textWidth());
        // The distance from the top of the first block to the top of the second: one line plus
        // whatever spacing applies.
        const auto lineDistance = [](const QTextDocument *document) {
            const QAbstractTextDocumentLayout *layout = document->documentLayout();
            const QTextBlock first = document->begin();
            return layout->blockBoundingRect(first.next()).top() -
                   layout->blockBoundingRect(first).top();
        };
        const qreal ratio = lineDistance(area->document()) / lineDistance(&plain);
        // Within 0.02 to allow for line heights rounded to whole pixels.
        QVERIFY2(qAbs(ratio - 1.1) < 0.02, qPrintable(QString::number(ratio)));
    }

    // --- Spell checking in the text editor ------------------------------------------------------

    void spelling_languages_data()
    {
        // Each locale's list begins with its own name, then en_US and en; the C locale and en_US
        // give just the English pair, without a duplicate.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("German") << "de_DE" << QStringList{"de_DE", "en_US", "en"};
        QTest::newRow("British English") << "en_GB" << QStringList{"en_GB", "en_US", "en"};
        QTest::newRow("American English") << "en_US" << QStringList{"en_US", "en"};
        QTest::newRow("C locale: English only") << "C" << QStringList{"en_US", "en"};
    }

    // The user's language first, English as the fallback.
    void spelling_languages()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, languages);
        QCOMPARE(SpellChecker::languagesFor(QLocale(locale)), languages);
    }

    void spelling_marksMisspelledWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("marked");
        // One text with misspellings on both lines, plus words that must stay unmarked: a correct
        // word, a contraction, a code with digits and a number.
        const QString text = QStringLiteral("The speling of this chapter is wrong, teh narrator "
                                            "said, and don't fix MP3 tags in 1984.\nAlso recieve.");
        QTest::newRow("misspelled") << text << "speling" << true;
        QTest::newRow("misspelled short word") << text << "teh" << true;
        QTest::newRow("misspelled on the second line") << text << "recieve" << true;
        QTest::newRow("correct") << text << "chapter" << false;
        QTest::newRow("correct with an apostrophe") << text << "don't" << false;
        QTest::newRow("a code with digits") << text << "MP3" << false;
        QTest::newRow("a number") << text << "1984" << false;
    }

    // Skips when the build has no spell-checker library, and fails outright when there is no
    // English dictionary.
    void spelling_marksMisspelledWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(bool, marked);
        if (!SpellChecker::isSupported())
            QSKIP("built without Enchant");
        QVERIFY2(SpellChecker::shared()->isAvailable(), "no English dictionary (hunspell-en-us)");
        // The expectations below hold only for an English dictionary.
        QVERIFY(SpellChecker::shared()->language().startsWith(QLatin1String("en")));
        WindowEditText *editor = sharedInstance<WindowEditText>();
        editor->SetText(text);
        QCOMPARE(markedMisspelled(editor->TextArea1, word), marked);

        // As the user types: a word becomes marked once it is misspelled, and unmarked when mended.
        QTextEdit *area = editor->TextArea1;
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        area->setFocus();
        // Starts empty, so only the typed words are in the document.
        editor->SetText(QString());
        QTest::keyClicks(area, QStringLiteral("A wrd"));
        // The mark is expected right after typing, with no separate check call.
        QVERIFY(markedMisspelled(area, QStringLiteral("wrd")));
        QVERIFY(!markedMisspelled(area, QStringLiteral("A")));
        // Two steps left put the cursor between w and r, where the o goes.
        QTest::keyClick(area, Qt::Key_Left);
        QTest::keyClick(area, Qt::Key_Left);
        QTest::keyClicks(area, QStringLiteral("o"));
        QCOMPARE(editor->GetText(), QStringLiteral("A word"));
        QVERIFY(!markedMisspelled(area, QStringLiteral("word")));
    }

    void spelling_contextMenu_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<bool>("spellingItems");
        // Rows: choosing a suggestion, adding a word to the dictionary, closing the menu without a
        // choice, and a menu on a correct word.
        const QString text = QStringLiteral("My speling of Quorvelian names, correct words.");
        QTest::newRow("a suggestion replaces the word")
            << "speling"
            << "spelling"
            << "My spelling of Quorvelian names, correct words." << true;
        QTest::newRow("added to the dictionary")
            << "Quorvelian" << WindowEditText::kText_AddToDictionary() << text << true;
        QTest::newRow("nothing chosen") << "speling"
                                        << "" << text << true;
        // On a correct word the menu holds only the standard edit items.
        QTest::newRow("a correct word: only the edit items") << "correct"
                                                             << "" << text << false;
    }

    // Opens the context menu on the word, checks the order of its items and the effect of the
    // choice on the text, the marks and the personal word list.
    void spelling_contextMenu()
    {
        QFETCH(QString, word);
        QFETCH(QString, choose);
        QFETCH(QString, expectedText);
        QFETCH(bool, spellingItems);
        const QString text = QStringLiteral("My speling of Quorvelian names, correct words.");
        if (!SpellChecker::isSupported())
            QSKIP("built without Enchant");
        WindowEditText *editor = sharedInstance<WindowEditText>();
        QTextEdit *area = editor->TextArea1;
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        area->setFocus();
        editor->SetText(text);
        // Only marked words get spelling items, so the mark and the items go together.
        QVERIFY(markedMisspelled(area, word) == spellingItems);

        const QStringList items = contextMenuOnWord(area, word, choose);
        // An empty list would mean the menu never opened.
        QVERIFY(!items.isEmpty());
        // The add-to-dictionary item anchors the checks: suggestions before it, a separator right
        // after it, the edit items after that.
        const int add = items.indexOf(WindowEditText::kText_AddToDictionary());
        QCOMPARE(add >= 0, spellingItems);
        if (spellingItems) {
            // Suggestions first, then the dictionary item and a separator above the edit items.
            QCOMPARE(items.value(add + 1), QStringLiteral("|"));
            // At least one edit item must follow the separator.
            QVERIFY(items.size() > add + 2);
            if (word == QLatin1String("speling"))
                QVERIFY(items.mid(0, add).contains(QStringLiteral("spelling")));
        }
        QCOMPARE(editor->GetText(), expectedText);

        if (choose == QLatin1String("spelling")) {
            // The replacement is spelled correctly and so is not marked.
            QVERIFY(!markedMisspelled(area, QStringLiteral("spelling")));
            // One step of undo brings the word back.
            QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(editor->GetText(), text);
        } else if (choose == WindowEditText::kText_AddToDictionary()) {
            // The added word is no longer marked in the open editor.
            QVERIFY(!markedMisspelled(area, word));
            // Enchant keeps the word in the personal word list of its configuration folder, here
            // the test's own.
            const QString configDir = qEnvironmentVariable("ENCHANT_CONFIG_DIR");
            // Makes sure the word list read below lies under the home folder the test runs with.
            QVERIFY(configDir.startsWith(qEnvironmentVariable("HOME")));
            // The personal list sits in the configuration folder and is named after the checker's
            // language with .dic.
            const QString wordList = configDir + QLatin1Char('/') +
                                     SpellChecker::shared()->language() + QStringLiteral(".dic");
            QFile file(wordList);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(wordList));
            QVERIFY(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')).contains(word));
            // A checker made afterwards knows it too.
            SpellChecker later(SpellChecker::languagesFor(QLocale()));
            QVERIFY(later.isCorrect(word));
        }
    }

    // Without a dictionary the editor edits as before, marks nothing and offers no spelling items;
    // the missing dictionary is logged once.
    void spelling_withoutDictionary()
    {
        // Created before the checker, so the warning about the missing dictionary is recorded.
        WarningLog log;
        // A checker for a language with no dictionary replaces the shared one; the guard calls
        // setShared(nullptr) on every way out, including a failed check that returns early.
        SpellChecker::setShared(
            std::make_shared<SpellChecker>(QStringList{QStringLiteral("zz_ZZ")}));
        const auto restore = qScopeGuard([] { SpellChecker::setShared(nullptr); });
        // Exactly one warning, and it names the missing language.
        QCOMPARE(log.messages.size(), 1);
        QVERIFY(log.messages.first().contains(QLatin1String("zz_ZZ")));
        QVERIFY(!SpellChecker::shared()->isAvailable());
        // Without a dictionary every word counts as correct and nothing is suggested.
        QVERIFY(SpellChecker::shared()->isCorrect(QStringLiteral("speling")));
        QVERIFY(SpellChecker::shared()->suggestions(QStringLiteral("speling")).isEmpty());

        QWidget *parent = parentWindow();
        WindowEditText *editor = sharedInstance<WindowEditText>();
        // No highlighter is attached to the editor's document.
        QVERIFY(!editor->TextArea1->document()->findChild<SpellHighlighter *>());
        editor->SetText(QStringLiteral("My speling"));
        QStringList items;
        ModalAnswer::whenShown([&](QWidget *dialog) {
            QTextEdit *area = editor->TextArea1;
            area->setFocus();
            area->moveCursor(QTextCursor::End);
            QTest::keyClicks(area, QStringLiteral(" tset"));
            // The context menu is opened inside the showing, while the editor is modal.
            items = contextMenuOnWord(area, QStringLiteral("speling"), QString());
            answer(dialog, Answer::OkClick);
        });
        QVERIFY(editor->ShowModalWithin(parent));
        QCOMPARE(editor->GetText(), QStringLiteral("My speling tset"));
        QVERIFY(!markedMisspelled(editor->TextArea1, QStringLiteral("speling")));
        QVERIFY(!items.isEmpty());
        // The menu still opens, with edit items but no spelling items.
        QVERIFY(!items.contains(WindowEditText::kText_AddToDictionary()));
        // One warning for the run, however often the editor opens.
        QCOMPARE(log.messages.size(), 1);
    }

    // --- List-column helpers -------------------------------------------------------------------

    void columns_tenColumns()
    {
        // Ten descriptions added one by one get indices 0 to 9 and can be read back by column.
        QTreeWidget list;
        // Without stretching, the last column keeps its given width of 900 instead of filling the
        // rest.
        list.header()->setStretchLastSection(false);
        // Starting from zero columns, so the first description gets a new column instead of taking
        // over the default one, as columns_firstColumn shows.
        list.setColumnCount(0);
        const QList<std::shared_ptr<ListboxColumn>> columns = {
            std::make_shared<ListboxColumn>("image", "-", "20"),
            std::make_shared<ListboxColumn>("track", "Track", "50"),
            std::make_shared<ListboxColumn>("title", "Title", "160"),
            std::make_shared<ListboxColumn>("artist", "Artist", "160"),
            std::make_shared<ListboxColumn>("album", "Album", "160"),
            std::make_shared<ListboxColumn>("narrator", "Narrator", "160"),
            std::make_shared<ListboxColumn>("genre", "Genre", "100"),
            std::make_shared<ListboxColumn>("year", "Year", "60"),
            std::make_shared<ListboxColumn>("length", "", "60"),
            std::make_shared<ListboxColumn>("file", "Filename", "900"),
        };
        for (const auto &column : columns)
            ControlExtensions::AddColumn(&list, column);
        QCOMPARE(list.columnCount(), 10);
        for (int i = 0; i < 10; ++i) {
            // AddColumn writes the column's index into its description.
            QCOMPARE(columns.at(i)->Index, i);
            QCOMPARE(ControlExtensions::columnTag(&list, i), columns.at(i));
        }

        // Headings and widths come from the descriptions, the width text becoming pixels; the
        // empty heading stays empty.
        ControlExtensions::CreateHeader(&list);
        QStringList headings;
        QList<int> widths;
        for (int i = 0; i < list.columnCount(); ++i) {
            headings << list.headerItem()->text(i);
            widths << list.header()->sectionSize(i);
        }
        QCOMPARE(headings, QStringList({"-", "Track", "Title", "Artist", "Album", "Narrator",
                                        "Genre", "Year", "", "Filename"}));
        QCOMPARE(widths, QList<int>({20, 50, 160, 160, 160, 160, 100, 60, 60, 900}));
        QCOMPARE(ControlExtensions::columnTag(&list, 3)->Name, QStringLiteral("artist"));
    }

    void columns_firstColumn()
    {
        // A new list has one untagged column, which the first description takes over.
        QTreeWidget list;
        QCOMPARE(list.columnCount(), 1);
        auto first = std::make_shared<ListboxColumn>("a", "A", "10");
        ControlExtensions::AddColumn(&list, first);
        // Still one column: the untagged default column was taken over.
        QCOMPARE(list.columnCount(), 1);
        QCOMPARE(first->Index, 0);

        // A tagged column 0 stays as it is; the next description gets a new column.
        auto second = std::make_shared<ListboxColumn>("b", "B", "10");
        ControlExtensions::AddColumn(&list, second);
        QCOMPARE(list.columnCount(), 2);
        QCOMPARE(second->Index, 1);
        QCOMPARE(ControlExtensions::columnTag(&list, 0), first);
        QCOMPARE(ControlExtensions::columnTag(&list, 1), second);
        // A column that does not exist has no tag.
        QCOMPARE(ControlExtensions::columnTag(&list, 2), nullptr);
    }

    // The list holds a shared reference to each description, so it outlives the local pointer;
    // rebuilding the columns releases it.
    void columns_tagKeepsDescriptionAlive()
    {
        QTreeWidget list;
        list.setColumnCount(0);
        std::weak_ptr<ListboxColumn> watched;
        {
            auto column = std::make_shared<ListboxColumn>("track", "Track", "50");
            watched = column;
            ControlExtensions::AddColumn(&list, column);
        }
        // The description survives its local shared_ptr leaving scope.
        QVERIFY(!watched.expired());
        QCOMPARE(watched.lock()->Name, QStringLiteral("track"));
        // Rebuilding the columns lets the old descriptions go.
        list.setColumnCount(0);
        QVERIFY(watched.expired());
        // The list starts again from zero columns, so this description becomes column 0.
        ControlExtensions::AddColumn(&list, std::make_shared<ListboxColumn>("x", "X", "5"));
        QCOMPARE(list.columnCount(), 1);
        QCOMPARE(ControlExtensions::columnTag(&list, 0)->Name, QStringLiteral("x"));
    }

    void append_data()
    {
        // A checked item, an unchecked one, and "-", which becomes a separator.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checked");
        QTest::newRow("checked") << QStringLiteral("Keep text") << true;
        QTest::newRow("not checked") << QStringLiteral("Edit manually") << false;
        QTest::newRow("separator") << QStringLiteral("-") << false;
    }

    // Append adds the item after the existing one under the given object name, so findChild
    // reaches it.
    void append()
    {
        QFETCH(QString, text);
        QFETCH(bool, checked);
        QMenu menu;
        menu.addAction(QStringLiteral("first"));
        ControlExtensions::Append(&menu, QStringLiteral("mnItem"), text, checked);
        QCOMPARE(menu.actions().size(), 2);
        QAction *item = menu.actions().last();
        QCOMPARE(item->objectName(), QStringLiteral("mnItem"));
        QCOMPARE(item->isChecked(), checked);
        QCOMPARE(item->isSeparator(), text == QLatin1String("-"));
        // A separator's text would show in the menu.
        QCOMPARE(item->text(), item->isSeparator() ? QString() : text);
        QCOMPARE(menu.findChild<QAction *>(QStringLiteral("mnItem")), item);
    }

    // --- Status bar -----------------------------------------------------------------------------

    void footer_fill_data()
    {
        // fullPixels is the fully covered width, width x percent / 100 truncated; partialPixel
        // says one more pixel is partly covered, e.g. 150 x 1% = 1.5 gives one full pixel and one
        // partial.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("fullPixels");
        QTest::addColumn<bool>("partialPixel");

        QTest::newRow("half of 584") << 584 << 50 << 292 << false;
        QTest::newRow("nothing") << 584 << 0 << 0 << false;
        QTest::newRow("all") << 584 << 100 << 584 << false;
        QTest::newRow("1.5 pixels") << 150 << 1 << 1 << true;
    }

    // Renders the bar and checks its top, middle and bottom rows: full pixels in the progress
    // colour, then one partly transparent pixel when the fill ends inside a pixel, then nothing.
    void footer_fill()
    {
        QFETCH(int, width);
        QFETCH(int, percent);
        QFETCH(int, fullPixels);
        QFETCH(bool, partialPixel);
        FooterControl bar;
        bar.resize(width, 22);
        // The right border is off, so it cannot be taken for fill at the right edge in the full
        // row.
        bar.RightBorder = false;
        bar.ProgressColor = QColor(0x0F7FFE);
        bar.SetProgressPercent(percent);
        QCOMPARE(bar.ProgressPercent(), percent);

        const QImage image = render(&bar);
        for (int y : {0, 11, 21}) {
            for (int x = 0; x < fullPixels; ++x)
                QCOMPARE(image.pixel(x, y), QColor(0x0F7FFE).rgba());
            int next = fullPixels;
            if (partialPixel) {
                const int alpha = qAlpha(image.pixel(next, y));
                QVERIFY2(alpha > 0 && alpha < 255, qPrintable(QString::number(alpha)));
                ++next;
            }
            for (int x = next; x < width; ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        }
    }

    void footer_borders_data()
    {
        // The borders are one-pixel lines at x 1 and at width - 1, so x 0, 2 and width - 2 must
        // stay empty.
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::newRow("the main window's: right only") << false << true;
        QTest::newRow("left only") << true << false;
        QTest::newRow("both") << true << true;
        QTest::newRow("none") << false << false;
    }

    void footer_borders()
    {
        QFETCH(bool, left);
        QFETCH(bool, right);
        FooterControl bar;
        bar.resize(200, 22);
        bar.LeftBorder = left;
        bar.LeftBorderColor = QColor(0x5A5A5A);
        bar.RightBorder = right;
        bar.RightBorderColor = QColor(0xB3B3B3);
        const QImage image = render(&bar);
        for (int y = 0; y < 22; ++y) {
            QCOMPARE(qAlpha(image.pixel(0, y)), 0);
            // Without a border the pixel is fully transparent, 0.
            QCOMPARE(image.pixel(1, y), left ? QColor(0x5A5A5A).rgba() : 0u);
            QCOMPARE(qAlpha(image.pixel(2, y)), 0);
            QCOMPARE(qAlpha(image.pixel(198, y)), 0);
            QCOMPARE(image.pixel(199, y), right ? QColor(0xB3B3B3).rgba() : 0u);
        }
    }

    // Counts paint events with an event filter to show that the setters paint within the call
    // itself rather than scheduling an update.
    void footer_repaintsAtOnce()
    {
        FooterControl bar;
        bar.resize(300, 22);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // Lets the paints that follow showing happen before counting starts.
        QCoreApplication::processEvents();

        int paints = 0;
        // An event filter local to this test that adds one to the given counter for each paint
        // event.
        struct PaintCounter : QObject
        {
            int *count;
            explicit PaintCounter(int *c)
                : count(c)
            {
            }
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*count;
                // Returns false so the paint still goes ahead.
                return false;
            }
        } counter(&paints);
        bar.installEventFilter(&counter);

        bar.SetStatusText(QStringLiteral("Saving"));
        QCOMPARE(paints, 1);
        bar.SetStatusText(QStringLiteral("Saving")); // the same text repaints all the same
        QCOMPARE(paints, 2);
        bar.SetProgressPercent(40);
        QCOMPARE(paints, 3);
        bar.SetProgressPercent(40);
        QCOMPARE(paints, 4);
        bar.StatusAsError = true; // a plain value: shows at the next paint
        bar.TextColor = Qt::black;
        // Setting the plain fields painted nothing, so the count stays at 4.
        QCOMPARE(paints, 4);
        bar.removeEventFilter(&counter);
    }

    // Counts strongly red pixels: none in the normal text colour, some once StatusAsError selects
    // the error colour; then checks where the text sits and that an empty text paints nothing.
    void footer_textColour()
    {
        FooterControl bar;
        bar.resize(300, 22);
        // Without the right border only the text's pixels are drawn.
        bar.RightBorder = false;
        bar.TextColor = QColor(0x4C4C4C);
        bar.ErrorColor = QColor(0xF40000);
        bar.SetStatusText(QStringLiteral("WWW MMM HHH"));
        auto redPixels = [&] {
            const QImage image = render(&bar);
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += isRed(image.pixel(x, y)) ? 1 : 0;
            return count;
        };
        QCOMPARE(redPixels(), 0);
        bar.StatusAsError = true;
        QVERIFY(redPixels() > 0);

        // The text starts 6 pixels in and stands on a baseline 7 above the bottom edge.
        const QImage image = render(&bar);
        int leftmost = image.width();
        int lowest = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    leftmost = std::min(leftmost, x);
                    lowest = std::max(lowest, y);
                }
        // Some slack around the 6-pixel inset for the glyphs' side bearings and antialiasing.
        QVERIFY2(leftmost >= 5 && leftmost <= 8, qPrintable(QString::number(leftmost)));
        // The sample has no letters that reach below the baseline, so its lowest row is at or just
        // above 22 - 7 = 15; 13 allows for antialiasing.
        QVERIFY2(lowest <= 22 - 7 && lowest >= 22 - 9, qPrintable(QString::number(lowest)));

        // An empty text draws nothing.
        bar.SetStatusText(QString());
        const QImage empty = render(&bar);
        for (int y = 0; y < empty.height(); ++y)
            for (int x = 0; x < empty.width(); ++x)
                QCOMPARE(qAlpha(empty.pixel(x, y)), 0);
    }

    // A 300-character text in a 150-wide bar is stored whole but shown cut, ending in an ellipsis,
    // within the width less the 6-pixel inset.
    void footer_shortening()
    {
        FooterControl bar;
        bar.resize(150, 22);
        const QString longText = QString(300, QLatin1Char('W'));
        bar.SetStatusText(longText);
        QCOMPARE(bar.StatusText(), longText);
        const QString shown = bar.visibleText();
        QVERIFY(shown.startsWith(QStringLiteral("WWW")));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // 150 - 6 = 144 pixels is the room for the shown text.
        QVERIFY(bar.fontMetrics().horizontalAdvance(shown) <= 150 - 6);

        // Its right end reaches the right edge: little is left over.
        const QImage image = render(&bar);
        int rightmost = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 148; ++x) // leave out the border line
                if (qAlpha(image.pixel(x, y)) > 0)
                    rightmost = std::max(rightmost, x);
        // The cut leaves less than two W widths unused, so it keeps as much as fits.
        QVERIFY2(rightmost > 150 - 6 - 2 * bar.fontMetrics().horizontalAdvance(QLatin1Char('W')),
                 qPrintable(QString::number(rightmost)));

        // One line, also for a text with line breaks; a short text stays whole.
        bar.SetStatusText(QStringLiteral("one\ntwo\r\nthree"));
        // Line breaks of either kind become single spaces in the shown text.
        QCOMPARE(bar.visibleText(), QStringLiteral("one two three"));
    }

    // A tooltip with markup must show its characters as they are: the text handed to QToolTip,
    // parsed as HTML, must give back the original string.
    void footer_tooltipIsPlainText()
    {
        QWidget window;
        window.resize(300, 50);
        auto *bar = new FooterControl(&window);
        bar->setGeometry(0, 28, 300, 22);
        bar->setToolTip(QStringLiteral("<b>file.mp3</b>"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A help event at a point inside the bar, as hovering there would send.
        QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), bar->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(bar, &help);
        QVERIFY(QToolTip::isVisible());
        // Markup that shows the text as it is.
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), QStringLiteral("<b>file.mp3</b>"));
        // Hides the tooltip so it cannot linger into later tests.
        QToolTip::hideText();
    }

    // --- Answers to modal dialogs in tests ---------------------------------------------------

    void modalAnswerWaitsForTheActiveDialog()
    {
        // A window-modal QDialog under the fixture's parent; the helper must wait until it is the
        // active window before running the answer.
        QDialog dialog(parentWindow());
        dialog.setWindowModality(Qt::WindowModal);
        bool wasActive = false;
        ModalAnswer::whenShown([&wasActive](QWidget *shown) {
            wasActive = shown->isActiveWindow();
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        // Escape rejects a plain QDialog, so exec() returns Rejected.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!ModalAnswer::pending());
        QVERIFY(wasActive);
    }

    void modalAnswerGivesUpOnADialogNobodyAnswers_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("no answer set up") << false;
        QTest::newRow("left open by its answer") << true;
    }

    // The test fails with a message instead of hanging, and goes on.
    void modalAnswerGivesUpOnADialogNobodyAnswers()
    {
        // Without an answer, or with one that leaves the dialog open, the helper must close the
        // dialog itself and report a failure.
        QFETCH(bool, answered);
        QDialog dialog(parentWindow());
        dialog.setObjectName(QStringLiteral("Forgotten"));
        dialog.setWindowModality(Qt::WindowModal);
        if (answered)
            ModalAnswer::whenShown([](QWidget *) {});
        // Marks the reported failure as expected and continues, so the checks after exec() still
        // run.
        QEXPECT_FAIL("", "nothing closes this dialog", Continue);
        const int result = dialog.exec();
        // The dialog ends rejected and hidden, with no answer left waiting.
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QVERIFY(!ModalAnswer::pending());
    }

    // The same for a popup menu: once the helper closes it, exec() returns null.
    void modalAnswerClosesAMenuNobodyAnswers()
    {
        QWidget *parent = parentWindow();
        QMenu menu(parent);
        menu.addAction(QStringLiteral("Never chosen"));
        QEXPECT_FAIL("", "nothing chooses from this menu", Continue);
        const QAction *chosen = menu.exec(parent->mapToGlobal(QPoint(10, 10)));
        QVERIFY(!chosen);
        QVERIFY(!menu.isVisible());
    }
};

// The moc output included after the macro provides the meta-object for the Q_OBJECT class declared
// in this source file.
CORVELLA_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
