// Every window of the program, made at the default font and at larger ones: no label, check box
// or button shows less of its text than it holds, no text field or combo box cuts its line (the
// font's full height, descenders included), and no control lies over a text.

#include "app/app.h"
#include "editor/windowrenumberstart.h"
#include "foundation/appimages.h"
#include "foundation/config.h"
#include "foundation/filetypes.h"
#include "foundation/runtimeexception.h"
#include "model/taglib.h"
#include "preferences/windowsettings.h"
#include "saving/windowsave.h"
#include "services/windowabout.h"
#include "services/windowunhandlederror.h"
#include "splitter/windowsplitfile.h"
#include "support/appmain.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/offlinewindowmain.h"
#include "support/testenvironment.h"
#include "tracklist/windowaskloadfolders.h"
#include "viewers/windowcoverimage.h"
#include "viewers/windowintro.h"
#include "viewers/windowlogging.h"
#include "viewers/windowtags.h"
#include "widgets/windowedittext.h"
#include "widgets/windowmsg.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// A message that names a file deep in the user's folders, as errors at the start do.
QString longMessage(int folders)
{
    QString path = QStringLiteral("/home/a.user.with.a.rather.long.name/.local/share");
    for (int i = 0; i < folders; ++i)
        path += QStringLiteral("/Folder %1").arg(i);
    return QStringLiteral("Cannot read '%1/Veltrano/config.cfg': Permission denied").arg(path);
}

// The text as shown, without the mnemonic marks of a caption.
QString shownText(const QString &caption)
{
    QString text = caption;
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    return text.replace(QChar(0x1), QLatin1Char('&'));
}

QString described(const QWidget *control, const QString &text, QSize needed)
{
    return QStringLiteral("%1 %2 \"%3\": needs %4x%5, has %6x%7")
        .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName(),
             text.left(60))
        .arg(needed.width())
        .arg(needed.height())
        .arg(control->width())
        .arg(control->height());
}

// What the label's text needs beyond the label: a wrapped text its height for the label's width,
// a single line its width.
QString labelOverflow(const QLabel *label)
{
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return {};
    if (label->wordWrap()) {
        const int height = label->heightForWidth(label->width());
        if (height > label->height())
            return described(label, label->text(), QSize(label->width(), height));
        // A word the label does not break runs past its right edge.
        const int widest = label->minimumSizeHint().width();
        if (widest > label->width())
            return described(label, label->text(), QSize(widest, label->height()));
        return {};
    }
    const QSize needed = label->sizeHint();
    if (needed.width() > label->width())
        return described(label, label->text(), needed);
    return {};
}

// Check boxes and radio buttons by their size hint; a push button's hint has a style minimum
// beyond its text, so it is measured by the text and the style's margin.
QString buttonOverflow(const QAbstractButton *button)
{
    if (button->text().isEmpty() || qobject_cast<const QToolButton *>(button))
        return {};
    const QString text = shownText(button->text());
    QSize needed;
    if (qobject_cast<const QPushButton *>(button)) {
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        needed = QSize(button->fontMetrics().horizontalAdvance(text) + margin,
                       button->fontMetrics().height());
    } else {
        needed = button->sizeHint();
    }
    if (needed.width() > button->width())
        return described(button, text, needed);
    return {};
}

// Where a line of the font's full height stands in a rectangle, centred as the controls do.
QRect centredLine(const QRect &room, const QFontMetrics &metrics)
{
    const int height = metrics.height();
    return QRect(room.x(), room.y() + (room.height() - height + 1) / 2, room.width(), height);
}

// The line must lie within the control and within every control around it up to the window.
QString lineCut(const QWidget *control, const QRect &line, const QString &text)
{
    QRect shown = line;
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (!w->rect().contains(shown))
            return QStringLiteral("%1 (line %2 px high, within %3 %4 at %5..%6)")
                .arg(described(control, text, line.size()))
                .arg(line.height())
                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                .arg(shown.top())
                .arg(shown.bottom());
        if (w->isWindow())
            break;
        shown.translate(w->pos());
    }
    return {};
}

// A text field draws its line centred in its contents, clipped to them.
QString lineEditOverflow(const QLineEdit *edit)
{
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.rect = edit->contentsRect();
    frame.lineWidth = edit->hasFrame()
                          ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit)
                          : 0;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &frame, edit)
                               .marginsRemoved(edit->textMargins());
    const QRect line = centredLine(contents, edit->fontMetrics());
    if (!contents.contains(line))
        return described(edit, edit->text(), line.size());
    return lineCut(edit, line, edit->text());
}

// A combo box that is not editable draws its text in its edit field (an editable one holds a
// text field, checked as such).
QString comboBoxOverflow(const QComboBox *box)
{
    if (box->isEditable())
        return {};
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    option.frame = box->hasFrame();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, box);
    const QRect line = centredLine(field, box->fontMetrics());
    if (!field.contains(line))
        return described(box, box->currentText(), line.size());
    return lineCut(box, line, box->currentText());
}

bool isTextControl(const QWidget *control)
{
    return qobject_cast<const QLabel *>(control) || qobject_cast<const QAbstractButton *>(control);
}

// A control that would hide part of a text it lies over.
bool isOpaque(const QWidget *control)
{
    return isTextControl(control) || qobject_cast<const QLineEdit *>(control) ||
           qobject_cast<const QComboBox *>(control) ||
           qobject_cast<const QAbstractScrollArea *>(control);
}

// A text control that a grown neighbour or another control lies over (the design lets some
// touch by a pixel or two, which hides no text).
QString covered(const QWidget *control, QWidget *window)
{
    for (const QObject *object : control->parentWidget()->children()) {
        const auto *other = qobject_cast<const QWidget *>(object);
        if (!other || other == control || !other->isVisibleTo(window) || !isOpaque(other))
            continue;
        const QRect overlap = other->geometry() & control->geometry();
        if (overlap.width() > 2 && overlap.height() > 2)
            return QStringLiteral("%1 %2 lies over %3 %4")
                .arg(QString::fromLatin1(other->metaObject()->className()), other->objectName(),
                     QString::fromLatin1(control->metaObject()->className()),
                     control->objectName());
    }
    return {};
}

// Every visible text control of the window whose text does not fit or is covered, described.
QStringList overflows(QWidget *window)
{
    QStringList found;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!control->isVisibleTo(window))
            continue;
        QString overflow;
        if (const auto *edit = qobject_cast<const QLineEdit *>(control))
            overflow = lineEditOverflow(edit);
        else if (const auto *box = qobject_cast<const QComboBox *>(control))
            overflow = comboBoxOverflow(box);
        if (!overflow.isEmpty()) {
            found << window->objectName() + QStringLiteral(": ") + overflow;
            continue;
        }
        if (!isTextControl(control))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(control))
            overflow = labelOverflow(label);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(control))
            overflow = buttonOverflow(button);
        if (overflow.isEmpty())
            overflow = covered(control, window);
        if (!overflow.isEmpty())
            found << window->objectName() + QStringLiteral(": ") + overflow;
    }
    return found;
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void textsFit_data();
    void textsFit();

private:
    using Opener = std::function<QWidget *()>;

    QString writeTrack();
    void check(const QString &name, const Opener &open);

    std::unique_ptr<QTemporaryDir> m_dir;
    QFont m_defaultFont;
    QStringList m_found;
};

void TestTextFit::initTestCase()
{
    Config::Read();
    Config::SetSendUsageInfo(false);
    App::instance()->ShowIntro = false;
    m_defaultFont = QApplication::font();
}

void TestTextFit::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_found.clear();
}

void TestTextFit::cleanup()
{
    ModalAnswer::cancel();
    for (QWidget *window : QApplication::topLevelWidgets())
        delete window;
    QApplication::setFont(m_defaultFont);
    m_dir.reset();
}

QString TestTextFit::writeTrack()
{
    Mp3Synth::Tags tags;
    tags.title = QStringLiteral("Chapter One");
    tags.artist = QStringLiteral("Ann Author");
    tags.album = QStringLiteral("The Book");
    tags.comment = QStringLiteral("A comment");
    tags.genre = QStringLiteral("Audiobook");
    tags.year = 2021;
    tags.track = 12;
    tags.textFrames = {{"TPE2", "Ann Author and Nora Narrator"},
                       {"TCOM", "Composer Name"},
                       {"TPE3", "Nora Narrator"},
                       {"TCOP", "(c) Someone"},
                       {"TPUB", "Publisher House"}};
    Mp3Synth::Options options;
    options.bitRateKbps = 32;
    options.seconds = 3.0;
    options.id3v2 = tags;
    const QString path = m_dir->filePath(QStringLiteral("1.mp3"));
    return Mp3Synth::writeFile(path, options) ? path : QString();
}

// Opens the window, looks at its texts and closes it again.
void TestTextFit::check(const QString &name, const Opener &open)
{
    QPointer<QWidget> window = open();
    QVERIFY2(window, qPrintable(name));
    QCoreApplication::processEvents();
    for (const QString &overflow : overflows(window))
        m_found << name + QStringLiteral(" ") + overflow;
    delete window.data();
}

void TestTextFit::textsFit_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("default font") << 0;
    QTest::newRow("12 pt") << 12;
    QTest::newRow("13 pt") << 13;
}

void TestTextFit::textsFit()
{
    QFETCH(int, pointSize);
    if (pointSize > 0) {
        QFont larger = m_defaultFont;
        larger.setPointSize(pointSize);
        QApplication::setFont(larger);
    }
    const QString track = writeTrack();
    QVERIFY(!track.isEmpty());

    check(QStringLiteral("main window"), [] {
        auto *window = new OfflineWindowMain();
        window->openWindow();
        return window;
    });
    auto shown = [](WindowBase *window) {
        window->show();
        return window;
    };
    check(QStringLiteral("save"), [&] { return shown(new WindowSave()); });
    check(QStringLiteral("split"), [&] { return shown(new WindowSplitFile()); });
    check(QStringLiteral("split of a file too short"), [&] {
        auto *window = new WindowSplitFile();
        TagLib tagger;
        window->SetMp3InputFile(tagger.ReadTags(track));
        window->show();
        return window;
    });
    check(QStringLiteral("preferences"), [&] { return shown(new WindowSettings()); });
    check(QStringLiteral("about"), [&] { return shown(new WindowAbout()); });
    check(QStringLiteral("error"), [] {
        auto *window = new WindowUnhandledError();
        window->Show(std::make_exception_ptr(std::runtime_error("Something broke")));
        return window;
    });
    // Longer and longer: a message one line longer than the room, or several, must fit.
    for (int folders = 0; folders <= 12; ++folders) {
        check(QStringLiteral("error with a long message (%1 folders)").arg(folders), [folders] {
            auto *window = new WindowUnhandledError();
            window->Show(std::make_exception_ptr(IOException(longMessage(folders), 13)));
            return window;
        });
    }
    // A folder name longer than a line, with nothing to break it at.
    for (const QString &name : {QStringLiteral("Eigene_Dateien_der_Familie_Mueller_Luedenscheidt"),
                                QStringLiteral("Eigene_Dateien_der_Familie_Mueller_Luedenscheidt_"
                                               "aus_dem_Sauerland_und_vom_Niederrhein")}) {
        check(QStringLiteral("error with a folder name of %1 characters").arg(name.size()), [name] {
            auto *window = new WindowUnhandledError();
            window->Show(std::make_exception_ptr(IOException(
                QStringLiteral("Cannot access config file.\n'/home/mueller/%1/Veltrano': "
                               "Not a folder: it is a file")
                    .arg(name),
                20)));
            return window;
        });
    }
    check(QStringLiteral("tags"), [&] {
        auto *window = new WindowTags();
        window->LoadMp3File(track);
        window->show();
        return window;
    });
    check(QStringLiteral("log"), [&] { return shown(new WindowLogging()); });
    check(QStringLiteral("intro"), [&] { return shown(new WindowIntro()); });
    check(QStringLiteral("renumber"), [&] { return shown(new WindowRenumberStart()); });
    check(QStringLiteral("edit text"), [&] {
        auto *window = new WindowEditText();
        window->SetText(QStringLiteral("Some text"));
        window->show();
        return window;
    });
    check(QStringLiteral("load folders"), [&] { return shown(new WindowAskLoadFolders()); });
    check(QStringLiteral("cover"), [&] { return shown(new WindowCoverImage()); });

    QWidget parent;
    parent.show();
    QStringList boxFound;
    ModalAnswer::whenShown([&boxFound](QWidget *dialog) {
        boxFound = overflows(dialog);
        dialog->close();
    });
    WindowMsg::Show(QStringLiteral("The files could not be saved."), QStringLiteral("Save failed"),
                    QStringLiteral("Error"), 1, AppImages::imgError(), &parent);
    QVERIFY(!ModalAnswer::pending());
    for (const QString &overflow : std::as_const(boxFound))
        m_found << QStringLiteral("message box ") + overflow;
    ModalAnswer::whenShown([&boxFound](QWidget *dialog) {
        boxFound = overflows(dialog);
        dialog->close();
    });
    WindowMsg::Show(longMessage(12), QStringLiteral("The settings could not be read."),
                    QStringLiteral("Error"), 0, AppImages::imgError(), &parent);
    QVERIFY(!ModalAnswer::pending());
    for (const QString &overflow : std::as_const(boxFound))
        m_found << QStringLiteral("message box with a long message ") + overflow;

    for (const QString &found : std::as_const(m_found))
        qWarning().noquote() << found;
    QVERIFY2(m_found.isEmpty(),
             qPrintable(QStringLiteral("%1 texts cut off or covered").arg(m_found.size())));
}

CORVELLA_TEST_MAIN_WITH_APP(TestTextFit)

#include "tst_textfit.moc"
