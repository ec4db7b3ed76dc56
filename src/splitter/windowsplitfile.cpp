#include "splitter/windowsplitfile.h"

#include "app/app.h"
#include "foundation/colors.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"
#include "model/audiofile.h"
#include "splitter/mp3file.h"
#include "splitter/trash.h"
#include "widgets/edgelayout.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <exception>

namespace {

constexpr QSize kDesignSize(484, 292);

// Not a named text: the message that follows it is already in the user's language.
const QString kErrorPrefix = QStringLiteral("Error: ");

void setTextColor(QWidget *control, const QColor &color)
{
    QPalette colours = control->palette();
    colours.setColor(QPalette::WindowText, color);
    control->setPalette(colours);
}

QLabel *makeLabel(const QString &name, const QString &text, Qt::Alignment alignment,
                  QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(alignment);
    return label;
}

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

WindowSplitFile::WindowSplitFile(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowSplitFile"));
    setWindowTitle(QStringLiteral("Pellarin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_layout = new EdgeLayout(this, kDesignSize);
    setFixedSize(kDesignSize);
    CreateControls();
}

WindowSplitFile *WindowSplitFile::instance()
{
    return sharedInstance<WindowSplitFile>();
}

void WindowSplitFile::CreateControls()
{
    lbSplitHint =
        makeLabel(QStringLiteral("lbSplitHint"), lbSplitHint_Text(), Qt::AlignCenter, this);
    // Black as laid out, but readable on the dark window background too.
    setTextColor(lbSplitHint, Colors::DarkMode() ? Colors::TextForeground() : QColor(Qt::black));
    m_layout->add(lbSplitHint, QRect(20, 77, 444, 22));

    btnStart = makeButton(QStringLiteral("btnStart"), btnStart_Caption(), this);
    btnStart->setDefault(true);
    btnStart->setEnabled(false);
    m_layout->add(btnStart, QRect(116, 230, 140, 20));

    lbStatus =
        makeLabel(QStringLiteral("lbStatus"), QString(), Qt::AlignLeft | Qt::AlignVCenter, this);
    m_layout->add(lbStatus, QRect(10, 268, 464, 23));

    Separator1 = new QFrame(this);
    Separator1->setObjectName(QStringLiteral("Separator1"));
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    m_layout->add(Separator1, QRect(0, 262, 484, 12));

    lbFilename =
        makeLabel(QStringLiteral("lbFilename"), QStringLiteral("Filename"), Qt::AlignCenter, this);
    QFont bold = lbFilename->font();
    bold.setBold(true);
    bold.setPointSize(14);
    lbFilename->setFont(bold);
    m_layout->add(lbFilename, QRect(20, 27, 444, 30));

    slMinutes = new QSlider(Qt::Horizontal, this);
    slMinutes->setObjectName(QStringLiteral("slMinutes"));
    slMinutes->setRange(kMinimumMinutes, kMaximumMinutes);
    slMinutes->setValue(kDefaultMinutes);
    slMinutes->setSingleStep(1);
    slMinutes->setPageStep(1);
    slMinutes->setTickPosition(QSlider::TicksBelow);
    slMinutes->setTickInterval(1);
    slMinutes->setTracking(true);
    m_layout->add(slMinutes, QRect(108, 111, 269, 23));

    btnCancel = makeButton(QStringLiteral("btnCancel"), btnCancel_Caption(), this);
    btnCancel->setAutoDefault(false);
    setCancelButton(btnCancel);
    m_layout->add(btnCancel, QRect(268, 230, 100, 20));

    lbExperimental =
        makeLabel(QStringLiteral("lbExperimental"), lbExperimental_Text(), Qt::AlignCenter, this);
    lbExperimental->setWordWrap(true);
    m_layout->add(lbExperimental, QRect(43, 153, 398, 53));

    setTabOrder(slMinutes, btnStart);
    setTabOrder(btnStart, btnCancel);

    connect(btnStart, &QPushButton::clicked, this, &WindowSplitFile::btnStart_Action);
    connect(btnCancel, &QPushButton::clicked, this, &WindowSplitFile::btnCancel_Action);
    connect(slMinutes, &QSlider::valueChanged, this, &WindowSplitFile::slMinutes_ValueChanged);
}

bool WindowSplitFile::ShowModalWithin(QWidget *parent, const std::shared_ptr<AudioFile> &audioFile)
{
    SetMp3InputFile(audioFile);
    return WindowBase::ShowModalWithin(parent);
}

void WindowSplitFile::SetMp3InputFile(const std::shared_ptr<AudioFile> &audioFile)
{
    mMp3InputFile = audioFile;
    if (audioFile)
        lbFilename->setText(QFileInfo(audioFile->File).fileName());
    btnStart->setEnabled(audioFile != nullptr);
    slMinutes->setEnabled(audioFile != nullptr);
}

int WindowSplitFile::SplitIntoMinutes() const
{
    return slMinutes->value();
}

qint64 WindowSplitFile::NumberFilesExpected()
{
    if (!mMp3InputFile)
        return 0;
    const double chapters = static_cast<double>(mMp3InputFile->LengthSec) /
                            static_cast<double>(SplitIntoMinutes()) / 60.0;
    const qint64 count = std::max<qint64>(0, static_cast<qint64>(chapters));
    SetStatus(count > 0 ? QString() : kSplitHintFileToSmall());
    btnStart->setEnabled(count > 0);
    return count;
}

void WindowSplitFile::SetStatus(const QString &text)
{
    lbStatus->setText(text);
    // The label shows one line; the tooltip holds a long error whole.
    lbStatus->setToolTip(text);
}

void WindowSplitFile::SetMinutes()
{
    if (!mMp3InputFile)
        return;
    const int minutes = SplitIntoMinutes();
    const qint64 files = NumberFilesExpected();
    lbSplitHint->setText(StringUtils::Format2(lbSplitHint_Text(), minutes, files));
}

QString WindowSplitFile::SplitFile()
{
    try {
        if (!mMp3InputFile)
            throw NilObjectException(Mp3File::kText_NoFile());
        const QString path = mMp3InputFile->File;
        Mp3File splitter;
        splitter.SplitFile(mMp3InputFile, QFileInfo(path).absolutePath(),
                           static_cast<qint64>(SplitIntoMinutes()) * 60);
        // Only a file whose every chapter was written and tagged goes; the splitter throws
        // otherwise, and a trash that refuses throws too, so the file then stays where it is.
        Trash::moveToTrash(path);
        SetMp3InputFile(nullptr);
    } catch (const RuntimeException &error) {
        return kErrorPrefix + error.Message();
    } catch (const std::exception &error) {
        return kErrorPrefix + QString::fromLocal8Bit(error.what());
    }
    return kFertig();
}

void WindowSplitFile::Event_Open()
{
    WindowBase::Event_Open();
    setTextColor(lbExperimental, Colors::TextWarning());
    setTextColor(lbStatus, Colors::TextForeground());
    setTextColor(lbFilename, Colors::TextHeader());
    ReturnOk = false;
}

bool WindowSplitFile::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return WindowBase::event(event);
}

void WindowSplitFile::showEvent(QShowEvent *event)
{
    WindowBase::showEvent(event);
    fitStatusLine();
    // Activation may come late or not at all (some window managers); the hint must not wait.
    SetMinutes();
}

void WindowSplitFile::closeEvent(QCloseEvent *event)
{
    // The close box must not end the dialog under a running split.
    if (m_splitting) {
        event->ignore();
        return;
    }
    WindowBase::closeEvent(event);
}

void WindowSplitFile::fitStatusLine()
{
    // The dialog's own statuses come and go with the slider, after the layout fitted the texts
    // it had; they are shown whole. An error may be longer: its tooltip holds it.
    const QString shown = lbStatus->text();
    for (const QString &status : {kSplitHintFileToSmall(), kDateiWirdAufgeteiltBitteWarten()}) {
        lbStatus->setText(status);
        m_layout->fitTexts();
    }
    lbStatus->setText(shown);
}

void WindowSplitFile::btnStart_Action()
{
    btnStart->setEnabled(false);
    // The yield below would otherwise let a slider move or a Close act before the split: the
    // refresh would overwrite the status and enable Split again, Close would end the dialog.
    m_splitting = true;
    const bool sliderEnabled = slMinutes->isEnabled();
    slMinutes->setEnabled(false);
    btnCancel->setEnabled(false);
    SetStatus(kDateiWirdAufgeteiltBitteWarten());
    App::DoEvents();

    const QString status = SplitFile();

    m_splitting = false;
    btnCancel->setEnabled(true);
    slMinutes->setEnabled(sliderEnabled && mMp3InputFile != nullptr);
    SetStatus(status);
    btnStart->setEnabled(false);
    btnCancel->setText(kClose());
    ReturnOk = true;
    m_showingResult = true;
}

void WindowSplitFile::slMinutes_ValueChanged()
{
    m_showingResult = false;
    SetMinutes();
}

void WindowSplitFile::btnCancel_Action()
{
    close();
}

void WindowSplitFile::Event_Activate()
{
    // The outcome of a split stays until the user moves the slider: coming back to the window
    // must not wipe an error message or offer Split again on a file that is gone. Nor may an
    // activation handled while the split yields enable Split again.
    if (m_showingResult || m_splitting)
        return;
    SetMinutes();
}
