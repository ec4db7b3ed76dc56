#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

class EdgeLayout;
class ImageControl;
class QFrame;
class QLabel;
class QPushButton;

// The answer of the sub-folder question.
enum class AskLoadFoldersResult {
    Cancel = 0,
    CurrentOnly = 1,
    SubFolders = 2,
};

// Asks, when a folder being opened has sub-folders, whether their MP3 files are loaded too.
// Every answer closes the dialog, so each question runs on a new instance:
//     sharedInstance<WindowAskLoadFolders>()->Show(this)
class WindowAskLoadFolders : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowAskLoadFolders, kText_OpenFolder, "Load MP3 Files")
    CORVELLA_TEXT(WindowAskLoadFolders, lbMessageTitle_Text, "Load files from sub-folders?")
    CORVELLA_TEXT(WindowAskLoadFolders, lbMessageText_Text,
                  "The folder you are opening contains sub-folders. \r"
                  "Do you want to load MP3 files of all folders or just the files of the current "
                  "folder?\r"
                  "Please note that all files will become part of the same audiobook.")
    CORVELLA_TEXT(WindowAskLoadFolders, btnCurrentOnly_Caption, "Current Only")
    CORVELLA_TEXT(WindowAskLoadFolders, btnSubFolder_Caption, "Sub-Folders")
    CORVELLA_TEXT(WindowAskLoadFolders, btnCancel_Caption, "Cancel")

    explicit WindowAskLoadFolders(QWidget *parent = nullptr);

    // Set by the answer buttons: true for "Sub-Folders", false for "Current Only".
    bool Recursive = false;

    // Asks the question modally over the parent; returns once the dialog has closed.
    AskLoadFoldersResult Show(QWidget *parent);

    QPushButton *btnCancel = nullptr;
    QLabel *lbMessageTitle = nullptr;
    ImageControl *ImageControl1 = nullptr;
    QLabel *lbMessageText = nullptr;
    QPushButton *btnSubFolder = nullptr;
    QFrame *Separator1 = nullptr;
    QPushButton *btnCurrentOnly = nullptr;

private:
    void Layout();
    void CreateControls();
    void btnCancel_Action();
    void btnSubFolder_Action();
    void btnCurrentOnly_Action();
    QPushButton *createButton(const QString &name, const QString &caption, const QRect &frame);
    QLabel *createLabel(const QString &name, const QString &text, const QRect &frame);

    EdgeLayout *m_layout = nullptr;
};
