#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

#include <memory>

class AudioFile;
class EdgeLayout;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;

// The sheet in which the user cuts one MP3 file into chapter files of a chosen number of
// minutes. Split writes the chapters into the file's own folder (Mp3File) and then moves the
// file to the trash; the dialog stays open until Close. Closing ends the instance, so every
// showing starts afresh (slider at 5, empty status, result false):
//
//     if (WindowSplitFile::instance()->ShowModalWithin(this, SelectedAudioFile))
//         Reload(); // a split was attempted: chapters may have been written
//
// The given AudioFile is read, never changed (the splitter tags copies of it).
class WindowSplitFile : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowSplitFile, btnStart_Caption, "Split")
    CORVELLA_TEXT(WindowSplitFile, btnCancel_Caption, "Close")
    CORVELLA_TEXT(WindowSplitFile, kClose, "Close")
    CORVELLA_TEXT(WindowSplitFile, lbSplitHint_Text,
                  "Split into {1} chapters/files of {0} minutes each.")
    CORVELLA_TEXT(WindowSplitFile, lbExperimental_Text,
                  "Please note: This is an experimental feature. Use at your own risk. Original "
                  "file will be moved into trash bin, so that you can restore it if something "
                  "went wrong.")
    CORVELLA_TEXT(WindowSplitFile, kSplitHintFileToSmall,
                  "HINT: File is too small to be splitted by the selected minutes.")
    CORVELLA_TEXT(WindowSplitFile, kDateiWirdAufgeteiltBitteWarten,
                  "Splitting file, please wait...")
    CORVELLA_TEXT(WindowSplitFile, kFertig, "Done.")

    static constexpr int kMinimumMinutes = 1;
    static constexpr int kMaximumMinutes = 15;
    static constexpr int kDefaultMinutes = 5;

    explicit WindowSplitFile(QWidget *parent = nullptr);

    // The open dialog, or a new one.
    static WindowSplitFile *instance();

    // Shows the dialog for the audio file, modally within the parent's window, until Close or
    // the close box. True after any split attempt (done or failed), false otherwise.
    bool ShowModalWithin(QWidget *parent, const std::shared_ptr<AudioFile> &audioFile);
    using WindowBase::ShowModalWithin;

    std::shared_ptr<AudioFile> Mp3InputFile() const { return mMp3InputFile; }
    void SetMp3InputFile(const std::shared_ptr<AudioFile> &audioFile);

    int SplitIntoMinutes() const;
    // The expected count of chapter files; every read also sets the status and Split.
    qint64 NumberFilesExpected();
    void SetStatus(const QString &text);

    // Refreshes the hint, the status and Split from the slider and the input file.
    void SetMinutes();
    // Splits the input file and moves it to the trash; returns the status text.
    QString SplitFile();

    void Event_Open() override;

    QLabel *lbSplitHint = nullptr;
    QPushButton *btnStart = nullptr;
    QLabel *lbStatus = nullptr;
    QFrame *Separator1 = nullptr;
    QLabel *lbFilename = nullptr;
    QSlider *slMinutes = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lbExperimental = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    void fitStatusLine();
    void btnStart_Action();
    void slMinutes_ValueChanged();
    void btnCancel_Action();
    void Event_Activate();

    std::shared_ptr<AudioFile> mMp3InputFile;
    EdgeLayout *m_layout = nullptr;
    bool m_splitting = false;
    bool m_showingResult = false; // "Done." or an error is shown, until the slider moves
};
