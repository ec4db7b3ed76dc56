/*
 * Builds the save dialog on a fixed 600 by 277 design and turns its buttons into answers. Save and
 * Save-and-move store the four check boxes in Config, set FileMask and MoveToFolder and hide the
 * dialog with ReturnOk true. Cancel, the close box and reject clear both and hide it with ReturnOk
 * false. Because the dialog is hidden rather than closed, the shared instance keeps its controls'
 * states until closeForGood lets a close through. The sample line shows the selected track's file
 * name under the chosen mask, and it is refreshed at each showing and at each change of mask.
 */
#include "saving/windowsave.h"

#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringresources.h"
#include "foundation/stringutils.h"
#include "model/audiofile.h"
#include "model/bookfiles.h"
#include "widgets/edgelayout.h"
#include "widgets/windowmsg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The window's fixed size, and the frame of coordinates in which every control's rectangle below
// is given.
constexpr QSize kDesignSize(600, 277);
// The strip holding the three buttons, running the full width from y 218 to the bottom edge at
// 277.
const QRect kButtonBand(0, 218, 600, 59);

// Help tags break their lines with CR; a tooltip shows them with LF and without a last break.
QString tooltipOf(const QString &helpTag)
{
    // Example: "One\r\nTwo\r" becomes "One\nTwo". CRLF is replaced first so that it gives one LF,
    // not two; then lone CRs are replaced, then trailing breaks are chopped.
    QString text = helpTag;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Button rectangles come in window coordinates; subtracting the band's top-left (0, 218) moves
// them into the band's own layout, so Save at (89, 237) lands at (89, 19). With auto-default off,
// a focused button does not take over Enter from the default one.
QPushButton *makeButton(const QString &name, const QString &caption, const QString &helpTag,
                        EdgeLayout *band, const QRect &windowRect)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(name);
    button->setToolTip(tooltipOf(helpTag));
    button->setAutoDefault(false);
    band->add(button, windowRect.translated(-kButtonBand.topLeft()));
    return button;
}

// Plain text, so a translated caption is never read as markup; right-aligned against the field
// beside it.
QLabel *makeLabel(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QCheckBox *makeCheckBox(const QString &name, const QString &caption, const QString &helpTag)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setToolTip(tooltipOf(helpTag));
    return box;
}

// The popup's items, one a line (a translation may end its lines either way).
QStringList fileMaskItems()
{
    // CRLF is tried before a lone CR or LF, so "\r\n" never leaves an empty item between two
    // masks.
    return WindowSave::cbFileMask_InitialValue().split(
        QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

// Null when no main window exists; the sample then stays as it is and the folder chooser gets no
// start folder.
std::shared_ptr<AudioFile> selectedTrack()
{
    const WindowMain *window = WindowMain::existing();
    return window ? window->SelectedAudioFile() : nullptr;
}

// All three groups get the colour, so the disabled sample field shows the theme's colours instead
// of the greyed disabled ones.
void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, color);
    widget->setPalette(palette);
}

} // namespace

// A dialog with only a title and a close box; its size is fixed to the design, and its colours
// follow the colour mode through Event_ColorModeChanged.
WindowSave::WindowSave(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowSave"));
    setWindowTitle(btnSave_Caption());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_layout = new EdgeLayout(this, kDesignSize);
    setFixedSize(kDesignSize);
    CreateControls();
    connect(this, &WindowBase::ColorModeChanged, this, &WindowSave::Event_ColorModeChanged);
}

void WindowSave::CreateControls()
{
    // The band's background; it takes no focus, so tabbing passes over it.
    Rectangle1 = new QWidget(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->setFocusPolicy(Qt::NoFocus);
    m_layout->add(Rectangle1, kButtonBand);
    // The band's own layout lets a longer caption push the buttons after it along.
    auto *band = new EdgeLayout(Rectangle1, kButtonBand.size());

    btnSave = makeButton(QStringLiteral("btnSave"), btnSave_Caption(), btnSave_HelpTag(), band,
                         QRect(89, 237, 100, 20));
    btnSave->setDefault(true);
    btnSaveToFolder = makeButton(QStringLiteral("btnSaveToFolder"), btnSaveToFolder_Caption(),
                                 btnSaveToFolder_HelpTag(), band, QRect(201, 237, 200, 20));
    btnCancel = makeButton(QStringLiteral("btnCancel"), btnCancel_Caption(), btnCancel_HelpTag(),
                           band, QRect(411, 237, 100, 20));
    setCancelButton(btnCancel);

    lbSample = makeLabel(QStringLiteral("lbSample"), lbSample_Text());
    m_layout->add(lbSample, QRect(20, 66, 91, 20));

    tbSample = new QLineEdit();
    tbSample->setObjectName(QStringLiteral("tbSample"));
    // The sample is output only: it is disabled and left out of the focus chain.
    tbSample->setEnabled(false);
    tbSample->setFocusPolicy(Qt::NoFocus);
    m_layout->add(tbSample, QRect(123, 65, 425, 22));
    tbSample_Open();

    cbFileMask = new QComboBox();
    cbFileMask->setObjectName(QStringLiteral("cbFileMask"));
    // The first item, the one without braces, is chosen once at creation; later showings of the
    // shared instance keep whatever the user chose last.
    cbFileMask->addItems(fileMaskItems());
    cbFileMask->setCurrentIndex(0);
    cbFileMask->setToolTip(tooltipOf(cbFileMask_HelpTag()));
    m_layout->add(cbFileMask, QRect(123, 31, 425, 22));

    lbFilename = makeLabel(QStringLiteral("lbFilename"), lbFilename_Text());
    m_layout->add(lbFilename, QRect(20, 32, 91, 20));

    cbWriteImage = makeCheckBox(QStringLiteral("cbWriteImage"), cbWriteImage_Caption(),
                                cbWriteImage_HelpTag());
    m_layout->add(cbWriteImage, QRect(123, 101, 425, 20));
    cbWriteInfoFile = makeCheckBox(QStringLiteral("cbWriteInfoFile"), cbWriteInfoFile_Caption(),
                                   cbWriteInfoFile_HelpTag());
    m_layout->add(cbWriteInfoFile, QRect(123, 128, 425, 19));
    cbWriteCombinedAuthorNarrator = makeCheckBox(QStringLiteral("cbWriteCombinedAuthorNarrator"),
                                                 cbWriteCombinedAuthorNarrator_Caption(),
                                                 cbWriteCombinedAuthorNarrator_HelpText());
    m_layout->add(cbWriteCombinedAuthorNarrator, QRect(123, 152, 425, 20));
    cbWriteComposer = makeCheckBox(QStringLiteral("cbWriteComposer"), cbWriteComposer_Caption(),
                                   cbWriteComposer_HelpTag());
    m_layout->add(cbWriteComposer, QRect(123, 179, 425, 20));

    // Focus runs from the mask through the four options to the three buttons.
    setTabOrder(cbFileMask, cbWriteImage);
    setTabOrder(cbWriteImage, cbWriteInfoFile);
    setTabOrder(cbWriteInfoFile, cbWriteCombinedAuthorNarrator);
    setTabOrder(cbWriteCombinedAuthorNarrator, cbWriteComposer);
    setTabOrder(cbWriteComposer, btnSave);
    setTabOrder(btnSave, btnSaveToFolder);
    setTabOrder(btnSaveToFolder, btnCancel);

    connect(btnSave, &QPushButton::clicked, this, &WindowSave::btnSave_Action);
    connect(btnSaveToFolder, &QPushButton::clicked, this, &WindowSave::btnSaveToFolder_Action);
    connect(btnCancel, &QPushButton::clicked, this, &WindowSave::btnCancel_Action);
    connect(cbFileMask, &QComboBox::currentIndexChanged, this, &WindowSave::cbFileMask_Change);
    // The boxes read their settings from Config once, at creation, not at each showing.
    cbWriteImage_Open();
    cbWriteInfoFile_Open();
    cbWriteCombinedAuthorNarrator_Open();
    cbWriteComposer_Open();
}

bool WindowSave::ShowModalWithin(QWidget *parent)
{
    // The selected track may have changed while the dialog was hidden, so the sample is rebuilt
    // before each showing.
    refreshSample();
    return WindowBase::ShowModalWithin(parent);
}

void WindowSave::closeForGood()
{
    m_closingForGood = true;
    close();
}

// Qt's own dialog rather than the platform's, so it is a QFileDialog that can be found by its
// object name; it shows folders only and is modal to the parent window.
QString WindowSave::chooseFolder(QWidget *parent, const QString &startFolder)
{
    QFileDialog chooser(parent);
    chooser.setObjectName(QStringLiteral("SelectFolderChooser"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setWindowTitle(kText_SelectFolder_Title());
    chooser.setLabelText(QFileDialog::LookIn, kText_SelectFolderPrompt());
    chooser.setLabelText(QFileDialog::Accept, kText_SelectFolder_ActionButton());
    if (!startFolder.isEmpty())
        chooser.setDirectory(startFolder);
    chooser.setWindowModality(Qt::WindowModal);
    if (chooser.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string when nothing was selected, the same as a cancel.
    return chooser.selectedFiles().value(0);
}

void WindowSave::Save()
{
    // Only a text beginning with "{" is a mask; "Keep original names", in whatever translation,
    // gives an empty FileMask.
    const QString chosen = cbFileMask->currentText();
    FileMask = StringUtils::StartsWith(chosen, QStringLiteral("{")) ? chosen : QString();
    Config::SetWriteCoverImage(cbWriteImage->isChecked());
    Config::SetWriteIndexHtml(cbWriteInfoFile->isChecked());
    Config::SetWriteCombinedAuthorNarrator(cbWriteCombinedAuthorNarrator->isChecked());
    Config::SetWriteComposer(cbWriteComposer->isChecked());
    if (Config::readFailure().isEmpty()) {
        // A settings file that cannot be written (a full disk) stops here: the error goes to the
        // handler of unhandled errors and the dialog stays up for another try or Cancel.
        Config::Save();
    } else {
        try {
            Config::Save();
        } catch (const RuntimeException &error) {
            // The settings file could not be read at the start and is not written over: the book
            // is what the user asked to save, and the options are in force for this run.
            WindowMsg::Show(error.Message(), kText_OptionsNotKept(),
                            StringResources::kText_Failure(), 0, AppImages::imgMsgWarning(), this);
        }
    }
    // ReturnOk carries the answer; hiding, not closing, ends this showing and keeps the instance.
    ReturnOk = true;
    hide();
}

void WindowSave::closeEvent(QCloseEvent *event)
{
    // Only closeForGood lets the close through to WindowBase.
    if (m_closingForGood) {
        WindowBase::closeEvent(event);
        return;
    }
    // The close box is Cancel: the instance and its controls' states stay for the next showing.
    event->ignore();
    btnCancel_Action();
}

// A reject is handled like Cancel, so the dialog is hidden and not ended.
void WindowSave::reject()
{
    btnCancel_Action();
}

void WindowSave::btnSave_Action()
{
    // Cleared so that a folder chosen in an earlier showing does not carry over into a plain Save.
    MoveToFolder.clear();
    Save();
}

void WindowSave::btnSaveToFolder_Action()
{
    // The chooser opens in the selected track's folder; without a track or a file it opens
    // wherever QFileDialog starts.
    const std::shared_ptr<AudioFile> track = selectedTrack();
    const QString start =
        track && !track->File.isEmpty() ? QFileInfo(track->File).absolutePath() : QString();
    MoveToFolder = chooseFolder(this, start);
    // A cancelled chooser leaves the dialog up with nothing stored and MoveToFolder empty.
    if (!MoveToFolder.isEmpty())
        Save();
}

void WindowSave::btnCancel_Action()
{
    // Both answers are emptied, so a caller that reads them after a cancel finds neither a mask
    // nor a folder.
    MoveToFolder.clear();
    FileMask.clear();
    ReturnOk = false;
    hide();
}

// Nothing to set up here; the sample's text comes from refreshSample.
void WindowSave::tbSample_Open() {}

void WindowSave::cbFileMask_Change()
{
    refreshSample();
}

void WindowSave::cbWriteImage_Open()
{
    cbWriteImage->setChecked(Config::WriteCoverImage());
}

void WindowSave::cbWriteInfoFile_Open()
{
    cbWriteInfoFile->setChecked(Config::WriteIndexHtml());
}

void WindowSave::cbWriteCombinedAuthorNarrator_Open()
{
    cbWriteCombinedAuthorNarrator->setChecked(Config::WriteCombinedAuthorNarrator());
}

void WindowSave::cbWriteComposer_Open()
{
    cbWriteComposer->setChecked(Config::WriteComposer());
}

// Auto-fill makes the band paint its own Window colour, set apart from the rest of the dialog.
void WindowSave::Event_ColorModeChanged()
{
    Rectangle1->setAutoFillBackground(true);
    setColor(Rectangle1, QPalette::Window, Colors::WindowBackground());
    setColor(tbSample, QPalette::Base, Colors::TextBackground());
    setColor(tbSample, QPalette::Text, Colors::TextForeground());
    update();
}

// Without a selected track the sample keeps its previous text. A mask builds the name through
// Helpers::BuildFilename; otherwise the current file name is shown, so "Keep original names" on
// ".../01.mp3" shows "01.mp3".
void WindowSave::refreshSample()
{
    const std::shared_ptr<AudioFile> track = selectedTrack();
    if (!track)
        return;
    const QString mask = cbFileMask->currentText();
    if (StringUtils::StartsWith(mask, QStringLiteral("{")))
        tbSample->setText(Helpers::BuildFilename(track, mask));
    else
        tbSample->setText(QFileInfo(track->File).fileName());
}
