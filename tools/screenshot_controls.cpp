// Renders every custom control of the widgets library into a test window, offscreen, and saves
// one picture in the light and one in the dark appearance, to look at the controls by eye:
//
//     screenshot_controls [output folder]      (default: the current folder)
//
// writes controls-light.png and controls-dark.png. The message box is drawn beside the window.

#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "support/modalanswer.h"
#include "support/testenvironment.h"
#include "widgets/buttontextfield.h"
#include "widgets/dropherepanel.h"
#include "widgets/flatbutton.h"
#include "widgets/imagecontrol.h"
#include "widgets/linklabel.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"

#if __has_include("widgets/footercontrol.h")
#include "widgets/footercontrol.h"
// Turns on the footer block at the end of the ControlsWindow constructor; without the header the
// window has no strip along its bottom 30 points.
#define HAVE_FOOTER_CONTROL 1
#endif
#if __has_include("widgets/windowmsg.h")
#include "widgets/windowmsg.h"
// Turns on the message-box capture in shoot; without it the message image stays null and
// sideBySide returns the controls picture alone.
#define HAVE_WINDOW_MSG 1
#endif

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// An application picture at the size the windows show it, kept sharp on dense screens.
QImage atPoints(QImage image, int points)
{
    // The ratio is pixel width over points, so a 64-pixel-wide picture shown at 16 points gets
    // ratio 4 and is laid out 16 points wide with all its pixels kept. A null or zero-width image
    // is returned as it came.
    if (!image.isNull() && image.width() > 0)
        image.setDevicePixelRatio(qreal(image.width()) / points);
    return image;
}

// Installed application-wide by shoot for the dark pass only; the light pass takes the current
// style's standard palette instead.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x333333), base(0x2A2A2A), text(0xE6E6E6), button(0x3C3C3C);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x303030));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2F65CA));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8C8C8C));
    p.setColor(QPalette::Light, QColor(0x4A4A4A));
    p.setColor(QPalette::Midlight, QColor(0x424242));
    p.setColor(QPalette::Mid, QColor(0x2E2E2E));
    p.setColor(QPalette::Dark, QColor(0x1E1E1E));
    p.setColor(QPalette::Shadow, QColor(0x141414));
    // The three text roles get a separate Disabled colour so the disabled field, text area and
    // button show dimmed text; the calls above set each role for every colour group.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x7A7A7A));
    return p;
}

// Truncate makes both passes leave the same content rather than appending. If the file cannot be
// opened, nothing is written and nothing is reported.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The label is 22 high to match the fields and is right-aligned, so its text ends at x + width: at
// x 0 with width 80 it ends ten points left of the fields at x 90.
QLabel *caption(QWidget *parent, const QString &text, int x, int y, int width = 80)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(x, y, width, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A text field as the main window's edit panel sets it up.
ButtonTextField *textField(QWidget *parent, const QRect &geometry, const QString &text,
                           bool readOnly = false, bool button = false)
{
    auto *field = new ButtonTextField(parent);
    field->setGeometry(geometry);
    field->SetTextSize(0);
    field->SetShowButton(button);
    field->SetBorderColor(Colors::ControlFrame());
    field->SetAllText(text);
    field->SetReadOnly(readOnly);
    field->SetBackColor(Colors::TextBackground());
    // The icon is set only when the button is shown, scaled to 16 points by atPoints.
    if (button)
        field->SetButtonIcon(atPoints(AppImages::imgNumbering(), 16));
    return field;
}

// The window of one appearance: an edit panel like the main window's, the other controls below.
class ControlsWindow : public QWidget
{
public:
    // Every child is placed at fixed coordinates in an 880 by 620 window. Two picklist files are
    // written into picklistFolder on each construction, so that folder must be writable.
    explicit ControlsWindow(const QString &picklistFolder)
    {
        setWindowTitle(QStringLiteral("Controls"));
        resize(880, 620);
        setAutoFillBackground(true);
        // Colors are read here at construction, so the dark-mode override has to be set before the
        // window is built, as shoot does.
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Colors::WindowBackground());
        setPalette(palette);

        // The lighter panel spans 10 to 870 across and 10 to 260 down, holding every edit row from
        // y 12 to the disabled area ending at 236.
        auto *panel = new QWidget(this);
        panel->setGeometry(10, 10, 860, 250);
        panel->setAutoFillBackground(true);
        QPalette panelPalette = panel->palette();
        panelPalette.setColor(QPalette::Window, Colors::ControlLightBackground());
        panel->setPalette(panelPalette);

        caption(panel, QStringLiteral("Title:"), 0, 12);
        textField(panel, QRect(90, 12, 330, 22), QStringLiteral("01 - The Long Road Home"), false,
                  true);
        caption(panel, QStringLiteral("Track:"), 430, 12, 60);
        textField(panel, QRect(500, 12, 65, 22), QStringLiteral("01"), true, true);
        caption(panel, QStringLiteral("Year:"), 570, 12, 60);
        textField(panel, QRect(640, 12, 80, 22), QStringLiteral("2021"));
        caption(panel, QStringLiteral("Disabled:"), 720, 12, 60);
        // Disabled through the field's own SetEnabled, not QWidget::setEnabled.
        auto *disabled = textField(panel, QRect(785, 12, 65, 22), QStringLiteral("n/a"));
        disabled->SetEnabled(false);

        caption(panel, QStringLiteral("Album:"), 0, 44);
        textField(panel, QRect(90, 44, 330, 22), QStringLiteral("The Long Road Home"));

        // The files are written before SetPicklistFile is called on the combo boxes that read
        // them; both passes rewrite the same paths in the same folder.
        const QString artists = QDir(picklistFolder).filePath(QStringLiteral("artists.dat"));
        const QString genres = QDir(picklistFolder).filePath(QStringLiteral("genres.dat"));
        writeFile(artists, "Ada Palmer\nJules Verne\nMary Shelley\n");
        writeFile(genres, " \nAudiobook\nAudio Drama\nComedy\nReading\n");
        caption(panel, QStringLiteral("Author:"), 430, 44, 60);
        auto *author = new PicklistComboBox(panel);
        author->setGeometry(500, 44, 220, 22);
        author->SetPicklistFile(artists);
        author->setEditText(QStringLiteral("Jules Verne"));
        caption(panel, QStringLiteral("Genre:"), 0, 76);
        auto *genre = new PicklistComboBox(panel);
        genre->setGeometry(90, 76, 200, 22);
        genre->SetPicklistFile(genres);
        genre->setEditText(QStringLiteral("Audiobook"));

        caption(panel, QStringLiteral("Comment:"), 0, 108);
        auto *comment = new MyTextArea(panel);
        comment->setGeometry(90, 108, 600, 64);
        comment->SetEnabled(true);
        comment->SetBackColor(Colors::TextBackground());
        comment->SetBorderColor(Colors::ControlFrame());
        comment->TheTextArea()->setPlainText(
            QStringLiteral("Read by the author.\nRecorded in one take, chapter by chapter, "
                           "with a short pause between the parts."));
        // The area ends at x 690, so the 22-point button sits six points to its right, top-aligned
        // with it.
        auto *edit = new FlatButton(panel);
        edit->setGeometry(696, 108, 22, 22);
        edit->SetImage(atPoints(AppImages::imgEditBtn(), 22));

        caption(panel, QStringLiteral("Disabled:"), 0, 180);
        auto *disabledArea = new MyTextArea(panel);
        disabledArea->setGeometry(90, 180, 600, 56);
        disabledArea->SetBackColor(Colors::TextBackground());
        disabledArea->TheTextArea()->setPlainText(QStringLiteral("Not editable now."));
        // Disabled after the text is set, so the picture shows the text in its disabled look.
        disabledArea->SetEnabled(false);

        auto *plus = new FlatButton(panel);
        plus->setGeometry(696, 180, 22, 22);
        plus->SetImage(atPoints(AppImages::imgPlus(), 22));
        auto *minus = new FlatButton(panel);
        minus->setGeometry(722, 180, 22, 22);
        minus->SetImage(atPoints(AppImages::imgMinus(), 22));
        // QWidget::setEnabled here, beside an enabled plus button, shows both FlatButton states
        // next to each other.
        minus->setEnabled(false);

        auto *folders = new ImageControl(this);
        folders->setGeometry(20, 280, 70, 70);
        folders->SetImage(AppImages::imgFolders());
        auto *error = new ImageControl(this);
        error->setGeometry(110, 290, 50, 50);
        error->SetDisplayStyle(1);
        error->SetImage(AppImages::imgError());
        auto *donate = new ImageControl(this);
        donate->setGeometry(180, 304, 86, 21);
        donate->SetImage(AppImages::imgSpende_en());

        auto *link = new LinkLabel(QStringLiteral("Data Privacy"), this);
        link->setGeometry(20, 370, 120, 20);
        link->SetNavigationUrl(QStringLiteral("https://example.com/dataprivacy"));

        // The drop panel fills the area right of the pictures, from 290 to 870 across and 270 to
        // 570 down, above the footer at 590.
        auto *drop = new DropHerePanel(this);
        drop->setGeometry(290, 270, 580, 300);
        drop->SetHintText(QStringLiteral("Drop single MP3 file, or folder containing MP3 files "
                                         "here, \nor use 'Open...' to load files."));

#ifdef HAVE_FOOTER_CONTROL
        auto *footer = new FooterControl(this);
        // Thirty points high at y 590, it fills the bottom of the 620-high window; the progress
        // bar is shown at 40 percent.
        footer->setGeometry(0, 590, 880, 30);
        footer->TextColor = Colors::TextForeground();
        footer->ProgressColor = Colors::Highlight();
        footer->SetProgressPercent(40);
        footer->SetStatusText(QStringLiteral("12 files loaded, total length 05:43:10"));
#endif
    }
};

// The sheet is the two widths plus a 20-pixel gap and as tall as the taller image: 880 by 620 with
// 400 by 180 gives 1300 by 620, with the gap and the space under the shorter image filled with
// background. A null right image returns left unchanged.
QImage sideBySide(const QImage &left, const QImage &right, const QColor &background)
{
    if (right.isNull())
        return left;
    const int gap = 20;
    QImage sheet(left.width() + gap + right.width(), qMax(left.height(), right.height()),
                 QImage::Format_RGB32);
    sheet.fill(background);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + gap, 0, right);
    return sheet;
}

// One appearance: override and palette first, so that controls built afterwards pick up the
// colours, then the window, then the message box, then one combined file.
bool shoot(bool dark, const QString &folder, const QString &picklistFolder)
{
    Colors::SetDarkModeOverride(dark);
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());

    ControlsWindow window(picklistFolder);
    window.show();
    // Processes pending events so the shown window is laid out and painted before it is grabbed.
    QApplication::processEvents();
    const QImage controls = window.grab().toImage();

    QImage message;
#ifdef HAVE_WINDOW_MSG
    // Registered before Show so that it is in place when the dialog appears: it captures the
    // dialog and closes it, letting Show return without anyone answering.
    ModalAnswer::whenShown([&message](QWidget *dialog) {
        message = dialog->grab().toImage();
        dialog->close();
    });
    WindowMsg::Show(QStringLiteral("The tags of 3 files differ: genre, narrator."),
                    QStringLiteral("Save anyway?"), QStringLiteral("Check"), 1,
                    AppImages::imgMsgWarning(), &window);
    ModalAnswer::cancel();
#endif

    const QString path = QDir(folder).filePath(dark ? QStringLiteral("controls-dark.png")
                                                    : QStringLiteral("controls-light.png"));
    // The gap colour follows the override set at the start of this pass. A failed save is reported
    // on stderr and makes the pass return false.
    if (!sideBySide(controls, message, Colors::WindowBackground()).save(path, "PNG")) {
        QTextStream(stderr) << "screenshot_controls: cannot write " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << "\n";
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform is used unless the caller named one, so the tool runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never the user's own settings or picklists.
    TestEnvironment::isolate();
    QApplication app(argc, argv);
    // Fixing the logical DPI at 96 keeps font sizes, and so the pictures, independent of the
    // machine's screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Read after TestEnvironment::isolate, so it reads the isolated settings.
    Config::Read();

    const QStringList args = app.arguments().mid(1);
    const QString folder = args.isEmpty() ? QDir::currentPath() : args.first();
    // mkpath creates any missing parents and succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return 1;
    // The picklist files live in a temporary folder that is deleted with it when main returns; if
    // it cannot be created, the exit code is 1.
    QTemporaryDir picklists;
    if (!picklists.isValid())
        return 1;
    // && stops after a failed light pass, so the dark picture is not attempted then; the exit code
    // is 0 only when both files were written.
    return shoot(false, folder, picklists.path()) && shoot(true, folder, picklists.path()) ? 0 : 1;
}
