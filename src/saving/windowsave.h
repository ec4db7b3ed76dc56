#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

class EdgeLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The save dialog: how the book's MP3 files are to be named, whether they move into another
// folder, and four save options, which it stores in the settings. One instance for the whole run
// (sharedInstance<WindowSave>()): each answer hides it, so its controls keep their states from
// one showing to the next; the main window closes it when it closes itself.
class WindowSave : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowSave, btnSave_Caption, "Save")
    CORVELLA_TEXT(WindowSave, btnSave_HelpTag, "")
    CORVELLA_TEXT(WindowSave, btnSaveToFolder_Caption, "Save && move to folder...")
    CORVELLA_TEXT(WindowSave, btnSaveToFolder_HelpTag, "")
    CORVELLA_TEXT(WindowSave, btnCancel_Caption, "Cancel")
    CORVELLA_TEXT(WindowSave, btnCancel_HelpTag, "")
    CORVELLA_TEXT(WindowSave, lbFilename_Text, "Filenames")
    CORVELLA_TEXT(WindowSave, cbFileMask_InitialValue,
                  "Keep original names\r\n"
                  "{track} - {album}\r\n"
                  "{track} - {author} - {album}\r\n"
                  "{title} - {album}\r\n"
                  "{title} - {author} - {album}\r\n"
                  "{title}\r\n"
                  "{track} - {title}\r\n"
                  "{track} - {title} - {album}\r\n"
                  "{track} - {album} - {title}")
    CORVELLA_TEXT(WindowSave, cbFileMask_HelpTag, "")
    CORVELLA_TEXT(WindowSave, lbSample_Text, "Sample")
    CORVELLA_TEXT(WindowSave, cbWriteImage_Caption, "Write cover-image to folder (cover.jpg)")
    CORVELLA_TEXT(WindowSave, cbWriteImage_HelpTag, "")
    CORVELLA_TEXT(WindowSave, cbWriteInfoFile_Caption, "Write audiobook info file (index.html)")
    CORVELLA_TEXT(WindowSave, cbWriteInfoFile_HelpTag, "")
    CORVELLA_TEXT(WindowSave, cbWriteCombinedAuthorNarrator_Caption,
                  "Save Author + Narrator to Album-Artist tag.")
    CORVELLA_TEXT(WindowSave, cbWriteCombinedAuthorNarrator_HelpText,
                  "Write Author + Narrator into Album-Artist tag (TPE2). Example: Varnholm "
                  "(Author), Tobrecki (Narrator)\r")
    CORVELLA_TEXT(WindowSave, cbWriteComposer_Caption, "Save Author to Composer tag")
    CORVELLA_TEXT(WindowSave, cbWriteComposer_HelpTag, "")
    CORVELLA_TEXT(WindowSave, kText_SelectFolder_ActionButton, "Select Folder")
    CORVELLA_TEXT(WindowSave, kText_SelectFolder_Title, "Select Target Folder")
    CORVELLA_TEXT(WindowSave, kText_SelectFolderPrompt, "Select Target Folder")
    CORVELLA_TEXT(WindowSave, cbCombineAlbumArtist_Caption,
                  "Combine Author + Narrator into 'Album Artist' tag")
    CORVELLA_TEXT(WindowSave, cbCombineAlbumArtist_HelpTag,
                  "Writes Author and Narrator together into the 'Album Artist' tag, for example "
                  "'Varnholm (Author), Tobrecki (Narrator)'.")
    CORVELLA_TEXT(WindowSave, cbFlattenFolders_Caption, "Flatten folderstructure")
    CORVELLA_TEXT(WindowSave, cbFlattenFolders_HelpTag,
                  "Put all MP3 files of this audiobook into one folder and remove sub-folders.")
    CORVELLA_TEXT(WindowSave, kText_OptionsNotKept,
                  "The options apply to this save, but they could not be kept.")

    explicit WindowSave(QWidget *parent = nullptr);

    // The chosen file mask; empty when the MP3 files keep their names.
    QString FileMask;
    // The folder into which the MP3 files are to move; empty for none.
    QString MoveToFolder;

    // Shows the sample for the selected track, then runs the dialog within the parent; true when
    // the user chose Save, or Save and move with a folder.
    bool ShowModalWithin(QWidget *parent) override;

    // Ends the instance for good (the main window closing); the close box only cancels.
    void closeForGood();

    // The folder chooser; tests answer it like any modal dialog (object name
    // "SelectFolderChooser"). Returns the chosen folder, or empty when cancelled.
    static QString chooseFolder(QWidget *parent, const QString &startFolder);

    QWidget *Rectangle1 = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnSaveToFolder = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lbSample = nullptr;
    QLineEdit *tbSample = nullptr;
    QComboBox *cbFileMask = nullptr;
    QLabel *lbFilename = nullptr;
    QCheckBox *cbWriteImage = nullptr;
    QCheckBox *cbWriteInfoFile = nullptr;
    QCheckBox *cbWriteCombinedAuthorNarrator = nullptr;
    QCheckBox *cbWriteComposer = nullptr;

    void Save();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void btnSave_Action();
    void btnSaveToFolder_Action();
    void btnCancel_Action();
    void tbSample_Open();
    void cbFileMask_Change();
    void cbWriteImage_Open();
    void cbWriteInfoFile_Open();
    void cbWriteCombinedAuthorNarrator_Open();
    void cbWriteComposer_Open();
    void Event_ColorModeChanged();

    void CreateControls();
    void refreshSample();

    EdgeLayout *m_layout = nullptr;
    bool m_closingForGood = false;
};
