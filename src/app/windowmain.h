#pragma once

#include "foundation/texts.h"
#include "model/audiofile.h"
#include "model/book.h"

#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

class ButtonTextField;
class Canvas;
class DropHerePanel;
class EdgeLayout;
class FlatButton;
class FooterControl;
class ListBox;
class MyTextArea;
class PicklistComboBox;
class QAction;
class QComboBox;
class QFrame;
class QIcon;
class QKeyEvent;
class QLabel;
class QMenu;
class QMimeData;
class QPainter;
class QStyleOptionViewItem;
class QTimer;
class RectangleControl;
class Sound;
class TagLib;
class ToolbarMain;
class UpdateChecker;
class WorkerThread;
enum class UpdateStatus : int;

// The application's main window and the owner of the open audiobook (a Book, which holds the
// tracks, their state and the rules that change them): the book's view, its controls, its
// toolbar and menu commands. One class for the whole window; the member functions are
// defined in the folder of the area they belong to (app/ the shell, tracklist/ loading, the
// table and playback, editor/ the edit panel, saving/ the save command and loop, viewers/ and
// preferences/ the windows they open, services/ the update query, usage statistics and About
// box).
//
// One instance at a time: instance() returns it, making and opening a new one when there is
// none (also after the previous one was closed, which deletes it).
class WindowMain : public QMainWindow
{
    Q_OBJECT

public:
    // The title field's mode, chosen from the menu of its button.
    using TitleMenuSelectedItems = Book::TitleMenuSelectedItems;

    // Labels of the edit panel and headings of the track table.
    CORVELLA_TEXT(WindowMain, lbArtist_Text, "Artist")
    CORVELLA_TEXT(WindowMain, lbAlbum_Text, "Album")
    CORVELLA_TEXT(WindowMain, lbTitle_Text, "Title")
    CORVELLA_TEXT(WindowMain, lbNarrator_Text, "Narrator")
    CORVELLA_TEXT(WindowMain, lbYear_Text, "Year")
    CORVELLA_TEXT(WindowMain, lbComment_Text, "Comment")
    CORVELLA_TEXT(WindowMain, lbPublisher_Text, "Publisher")
    CORVELLA_TEXT(WindowMain, lbReading_Text, "Reading")
    CORVELLA_TEXT(WindowMain, lbFilename_Text, "Filename")
    CORVELLA_TEXT(WindowMain, lbLength_Text, "")
    // Help tags; CR breaks a line.
    CORVELLA_TEXT(WindowMain, listAudioFiles_HelpTag,
                  "Drag one file of an audiobook here to load all MP3 files of the current "
                  "folder.")
    CORVELLA_TEXT(WindowMain, tbTrack_HelpTag,
                  "Tracks can be re-numbered with regard to order as shown in track list.")
    CORVELLA_TEXT(WindowMain, canvasCoverImg_HelpTag,
                  "Drop image or image file here.\rDoubleclick to enlarge image.")
    CORVELLA_TEXT(WindowMain, lbBitrate_HelpTag, "Bitrate of selected file")
    CORVELLA_TEXT(WindowMain, lbSampleRate_HelpTag, "Samples Rate of selected file")
    CORVELLA_TEXT(WindowMain, lbTotalLength_HelpTag, "Total length of audiobook")
    // Track list, loading and playback.
    CORVELLA_TEXT(WindowMain, kDropHerePanelHint,
                  "Drop single MP3 file, or folder containing MP3 files here, \n"
                  "or use 'Open...' to load files.")
    CORVELLA_TEXT(WindowMain, kText_Reading, "Reading")
    CORVELLA_TEXT(WindowMain, kText_FileLoaded, "files loaded.")
    CORVELLA_TEXT(WindowMain, kText_ReadingFailed, "Error while reading")
    CORVELLA_TEXT(WindowMain, kText_ShowDetails, "Show standard ID3 tags")
    CORVELLA_TEXT(WindowMain, kText_ShowFolder, "Show folder containing the audiobook files")
    CORVELLA_TEXT(WindowMain, kText_RemoveFile, "Remove file from list")
    CORVELLA_TEXT(WindowMain, kText_SplitFile, "Split file...")
    CORVELLA_TEXT(WindowMain, kFailedToPlayAudioFile, "Failed to play audio file.")
    // The unsaved-changes question.
    CORVELLA_TEXT(WindowMain, kText_DismissUnsavedChanges, "Dismiss unsaved changes?")
    CORVELLA_TEXT(WindowMain, kText_QuitApplication, "DIsmiss?")
    // The tag editing panel.
    CORVELLA_TEXT(WindowMain, kText_NoImage, "No Image")
    CORVELLA_TEXT(WindowMain, kText_CannotShowImage, "Cannot show this image")
    CORVELLA_TEXT(WindowMain, kText_UseThisForAllCchapters, "Use this for all files/chapters")
    CORVELLA_TEXT(WindowMain, kText_ClearNewImage, "Bild aus allen Dateien/Kapiteln entfernen")
    CORVELLA_TEXT(WindowMain, kText_SelectNewImage, "Select new image...")
    CORVELLA_TEXT(WindowMain, kText_CoverTooLargeCaption, "Cannot use this picture as the cover.")
    CORVELLA_TEXT(WindowMain, kText_CoverTooLarge,
                  "It would take {0} bytes in each file, and a cover of more than {1} bytes is not "
                  "read back from the file.")
    CORVELLA_TEXT(WindowMain, kText_KeepExistingTitle, "Keep existing title")
    CORVELLA_TEXT(WindowMain, kText_EditManually, "Edit manually")
    CORVELLA_TEXT(WindowMain, kText_SetTo, "Set to")
    // Saving.
    CORVELLA_TEXT(WindowMain, kText_Saving, "Saving")
    CORVELLA_TEXT(WindowMain, kText_ChangesSaved, "Changes saved.")
    CORVELLA_TEXT(WindowMain, kText_NothingToSave, "No files loaded: nothing was saved.")
    CORVELLA_TEXT(WindowMain, kTextChangesCanceled, "Save cancelled, please reload files now.")
    CORVELLA_TEXT(WindowMain, kTextChangesNotSaved,
                  "Could not save changes. Please open log-window and try save again.")
    // The save run's texts, which it looks up under these names.
    static QString kFailedToSaveID3TagsTo(const QString &language = {});
    static QString kFileAlreadyExist(const QString &language = {});
    CORVELLA_TEXT(WindowMain, kText_TagValidationTitle, "ID3 Tag Validation")
    CORVELLA_TEXT(WindowMain, kText_TagValidationDiffTags,
                  "One or more tags have differences in its values.")
    CORVELLA_TEXT(WindowMain, kText_TagValidationConfirm, "Please confim to keep the differences.")
    CORVELLA_TEXT(WindowMain, kText_TagValidation_DiffTags, "{1}Different values for '{0}'.")
    CORVELLA_TEXT(WindowMain, kText_TagValidation_TrackNumbersInconsistent,
                  "Track-Numbering inconsistent.")
    CORVELLA_TEXT(WindowMain, kText_TagValidation_YearUnwritable,
                  "'{0}' cannot be saved as {1}: a year is a number from 0 to 9999.")
    CORVELLA_TEXT(WindowMain, kText_TagValidationCannotSave,
                  "One or more tags hold values that cannot be saved.")
    CORVELLA_TEXT(WindowMain, kText_TagValidationCorrect, "Please correct them and save again.")
    CORVELLA_TEXT(WindowMain, kText_TagAuthor, "Author")
    CORVELLA_TEXT(WindowMain, kText_TagNarrator, "Narrator")
    CORVELLA_TEXT(WindowMain, kText_TagPublisher, "Publisher")
    CORVELLA_TEXT(WindowMain, kText_TagYear, "Year")
    // The start with a settings file it could not read.
    CORVELLA_TEXT(WindowMain, kText_SettingsNotRead, "The settings could not be read.")
    CORVELLA_TEXT(WindowMain, kText_SettingsDefaults,
                  "Until the program is started again, it uses its default settings, sends no "
                  "usage statistics and leaves the file as it is.")

    // The status bar's text while no book is open (not a translated text).
    static constexpr QLatin1String kStatusWelcome{"Willkommen"};

    // The longest tag value an edit field takes whole. A longer one (a damaged or odd file) is
    // shown cut, as the track table shows it, and its field takes no edit, so that the cut text
    // never becomes the value: the track keeps it whole. A text field lays its whole text out.
    static constexpr int kLongestEditableValue = 65536;

    // The single instance: the existing window, or a new one, built and opened (its opening
    // sequence, the intro page included, has run when this returns).
    static WindowMain *instance();
    // The existing window, or nullptr; makes none.
    static WindowMain *existing();

    // Builds the window; the first window built becomes the single instance.
    explicit WindowMain(QWidget *parent = nullptr);
    ~WindowMain() override;

    // Shows the window and, the first time, runs its opening: the controls' own open handlers,
    // the colours, then Event_Open.
    void openWindow();

    std::shared_ptr<AudioFile> SelectedAudioFile() const;
    void SetSelectedAudioFile(const std::shared_ptr<AudioFile> &audioFile);

    // While a long operation runs (loading, saving, splitting) the window takes no command that
    // would start another one or change the book.
    bool isBusy() const;
    // Neither busy nor inside a method that lets the event loop run: another load may start.
    bool isIdle() const;

    // The window's colours from the palette; again at every appearance change.
    virtual void SetColors();
    virtual void EnableAllButCancel();
    // After an error nothing else handled: the book's controls as after a load, or, without a
    // book, the window as it opened.
    void enableAfterError();
    // Loads a folder, or the folder of a file; an empty item stands for none.
    virtual void OpenFolder(const QString &item, bool isReload);
    virtual void ShowID3TagsWindow();

    DropHerePanel *DropHerePanelOverlay() const { return m_dropHerePanelOverlay; }

    // The menu bar's menus and items, found by name.
    QAction *HelpMenu() const;
    QAction *HelpAbout() const;
    QAction *UntitledSeparator1() const;
    QAction *HelpHelp() const;
    QAction *EditMenu() const;
    QAction *FileSettings() const;
    QAction *UntitledSeparator2() const;
    QAction *EditSelectAll() const;
    QAction *EditSeparator2() const;
    QAction *EditClear() const;
    QAction *EditPaste() const;
    QAction *EditCopy() const;
    QAction *EditCut() const;
    QAction *EditSeparator1() const;
    QAction *EditUndo() const;
    QAction *FileMenu() const;
    QAction *FileQuit() const;
    QAction *UntitledSeparator0() const;
    QAction *FileLogWindow() const;
    QAction *UntitledSeparator() const;
    QAction *FileSave() const;
    QAction *UntitledSeparator3() const;
    QAction *FileAppend() const;
    QAction *FileOpen() const;

    // Window events.
    bool Event_CancelClose(bool appQuitting);
    void Event_Close();
    void Event_EnableMenuItems();
    bool Event_KeyDown(const QKeyEvent &key);

    // Menu handlers; true once the command is handled.
    bool _FileAppend_Action();
    bool _FileLogWindow_Action();
    bool _FileOpen_Action();
    bool _FileSave_Action();
    bool _FileSettings_Action();
    bool _HelpAbout_Action();
    bool _HelpHelp_Action();

Q_SIGNALS:
    // The window has just become idle (see isIdle).
    void becameIdle();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QMenu *createPopupMenu() override;

private:
    friend struct WindowMainTestAccess;

    // Held by a method that lets the event loop run on this window. Closing deletes the window,
    // so a close request in such a turn waits until the outermost of these methods has returned.
    class YieldingMethod
    {
    public:
        explicit YieldingMethod(WindowMain &window);
        ~YieldingMethod();
        YieldingMethod(const YieldingMethod &) = delete;
        YieldingMethod &operator=(const YieldingMethod &) = delete;

    private:
        WindowMain &m_window;
    };

    // Application object and main window shell.
    bool AskHasChanges();
    void Clear();
    void DisableAllButCancel();
    void EnableControls(bool enabled);
    // The tag fields as EnableControls last set them, but for those that show a cut value.
    void enableTagFields();
    void SetStatusText(const QString &text, bool isError);
    void HandleToolbarActions(QAction *item, const QString &tag);
    void ShowHelp();
    void ShowInfo();
    void toolbarOpen();
    void toolbarUnlock(QAction *item);
    void SetupSearchButton();
    void SearchOnline(const QString &url);
    void Event_Open();
    void Layout();
    void CreateControls();

    // Track list, loading and playback.
    void ListAudioFiles_InitHeaders();
    void ListAudioFiles_AddRow(const std::shared_ptr<AudioFile> &audioFile);
    void ListAudioFiles_UpdateRow(const std::shared_ptr<AudioFile> &audioFile, int row);
    void ReadFolder(const QString &folder, bool recursive);
    std::shared_ptr<AudioFile> GetMp3File(const QString &file);
    bool HasSubfolders(const QString &folder);
    void Reload();
    void ResetAll();
    void ReadDroppedObjects(const QMimeData *obj);
    void PlaySelectedFile(bool play);
    void finishLoad(const QString &openedFile);
    // Adds an item that cannot be opened under the name it came by (its name is not valid UTF-8,
    // its path is too long) to the load errors, named with the reason, and shows them.
    void reportUnreachable(const QString &item, const QString &reason);
    // The status of a load that met errors: the names, then the reasons that are known.
    void showLoadErrors();
    // The book follows the table, where the user orders it: rows added at the end join it as
    // they come, any other change of the rows gives it their tracks anew.
    void tracksFollowRows(int first, int last);
    void tracksFollowAllRows();
    // The track of the selected row; none while no row is selected.
    std::shared_ptr<AudioFile> selectedRowTrack() const;
    // The row that holds this very track, or -1; `likelyRow` is looked at first.
    int rowOf(const AudioFile *track, int likelyRow = -1) const;
    // Refreshes the row of a track that the book changed.
    void bookTrackChanged(const std::shared_ptr<AudioFile> &track, int index);
    void removeSelectedRow();

    // The tag editing panel.
    void ClearInputFields();
    void ListAudioFiles_SetSelectedItem(const std::shared_ptr<AudioFile> &audioFile);
    // Binds all four picklist fields, then throws the first error met, if any.
    void RefreshPicklists();
    void RenumberTracks(qint64 firstNumber);
    // The chosen file's picture and its bytes.
    bool SelectImageFile(QImage &picture, QByteArray &encoded);
    void UpdateAudioFileProperty(AudioFile::AudioFileProperties property, const QVariant &value);
    // Runs `put`, which sets the texts of `fields`: what it sets is the program's, no edit.
    void putFieldTexts(const QList<QWidget *> &fields, const std::function<void()> &put);
    // The ten tag fields.
    QList<QWidget *> allFields() const;
    // The fields that now show a cut value; they take no edit (see kLongestEditableValue).
    void setCutFields(QSet<const QWidget *> fields);
    // The selected track's title into its field again, cut as the panel cuts a long value.
    void showSelectedTitle();
    // True when the user changed the field's text since the program put it there or it was last
    // handed on; the text then counts as handed on.
    bool isFieldEdit(const QWidget *field, const QString &text);
    // The field's text as its edit handlers read it.
    QString fieldText(const QWidget *field) const;
    // Hands a field's text on to the tracks when it is the user's edit: as `value` when one is
    // given, else the text itself.
    void carryFieldEdit(const QWidget *field, AudioFile::AudioFileProperties property,
                        const QString &text, const QVariant &value = QVariant());
    // `encoded`: the picture's bytes as its file holds them, empty for a picture without a file.
    void UpdateImages(const QImage &picture, const QByteArray &encoded = {});
    bool Unlocked() const;
    void SetUnlocked(bool value);

    // Validation, saving and renaming.
    void AskSave();
    QStringList GetDistinctValues(AudioFile::AudioFileProperties property);
    // The steps of one file of the save run (BookSave), under the window's names.
    void RenameAudioFile(const std::shared_ptr<AudioFile> &audioFile, const QString &fileMask);
    void SaveAudioFileTags(const std::shared_ptr<AudioFile> &audioFile, const QString &coverFile);
    QString SaveCoverImage(const std::shared_ptr<AudioFile> &audioFile, bool besideAudioFile);
    // An empty target folder stands for none.
    void SaveFiles(const QString &fileMask, const QString &targetFolder, bool writeCoverImage,
                   bool writeIndexHtml);
    bool Validate();
    // Closes the save dialog when it exists (the saving area's own window).
    void closeSaveDialog();

    // Online services (virtual: tests replace them).
    virtual void PostUsageInfo(const QString &data);
    virtual void GetUpdateInfo();
    void UpdateStatusReceived(UpdateChecker *sender, UpdateStatus status);
    void SetUpdateButtonStatus(bool updateAvailable);
    void AskOpenDownloadPage();
    void ThreadUsageInfo_Run(WorkerThread *sender);

    TagLib &CurrentTagLib();

    // Handlers of the controls' events.
    bool listAudioFiles_CellBackgroundPaint(ListBox *sender, QPainter &g,
                                            const QStyleOptionViewItem &cell, int row, int column);
    void listAudioFiles_DropObject(ListBox *sender, const QMimeData *obj, Qt::DropAction action);
    void listAudioFiles_Open(ListBox *sender);
    void listAudioFiles_Change(ListBox *sender);
    bool listAudioFiles_CompareRows(ListBox *sender, int row1, int row2, int column, int &result);
    bool listAudioFiles_ConstructContextualMenu(ListBox *sender, QMenu *base, int x, int y);
    bool listAudioFiles_ContextualMenuAction(ListBox *sender, QAction *hitItem);
    bool listAudioFiles_CellTextPaint(ListBox *sender, QPainter &g,
                                      const QStyleOptionViewItem &cell, int row, int column, int x,
                                      int y);
    void listAudioFiles_DoubleClick(ListBox *sender);
    bool listAudioFiles_KeyDown(ListBox *sender, QKeyEvent *key);
    bool listAudioFiles_DragOverRow(ListBox *sender, int x, int y, const QMimeData *obj,
                                    Qt::DropAction action, int &row, int &parentRow, int &location);
    bool listAudioFiles_DragRow(ListBox *sender, int row);
    void ToolbarMain1_Action(ToolbarMain *sender, QAction *item);
    void ToolbarMain1_DropDownMenuAction(ToolbarMain *sender, QAction *item, QAction *hitItem);
    void ToolbarMain1_Open(ToolbarMain *sender);
    void canvasCoverImg_Paint(Canvas *sender, QPainter &g, const QRegion &areas);
    void canvasCoverImg_Open(Canvas *sender);
    void canvasCoverImg_DropObject(Canvas *sender, const QMimeData *obj, Qt::DropAction action);
    bool canvasCoverImg_ConstructContextualMenu(Canvas *sender, QMenu *base, int x, int y);
    bool canvasCoverImg_ContextualMenuAction(Canvas *sender, QAction *hitItem);
    void canvasCoverImg_DoubleClick(Canvas *sender, int x, int y);
    void btnEditComment_Action(FlatButton *sender);
    void tbAlbum_LostFocus(ButtonTextField *sender);
    void tbAlbum_KeyPressed(ButtonTextField *sender, const QString &key);
    void tbAlbum_ApplyToAll(ButtonTextField *sender, const QString &value);
    void tbTitle_LostFocus(ButtonTextField *sender);
    void tbTitle_ButtonClicked(ButtonTextField *sender);
    void tbTitle_KeyPressed(ButtonTextField *sender, const QString &key);
    void tbNarrator_Change(PicklistComboBox *sender);
    void tbNarrator_KeyUp(PicklistComboBox *sender, const QString &key);
    void tbComment_TextChange(MyTextArea *sender);
    void tbComment_LostFocus(MyTextArea *sender);
    void tbComment_ApplyToAll(MyTextArea *sender, const QString &value);
    void tbGenre_KeyUp(PicklistComboBox *sender, const QString &key);
    void tbGenre_Change(PicklistComboBox *sender);
    void tbTrack_ButtonClicked(ButtonTextField *sender);
    void tbYear_KeyPressed(ButtonTextField *sender, const QString &key);
    void tbPublisher_Change(PicklistComboBox *sender);
    void tbPublisher_KeyUp(PicklistComboBox *sender, const QString &key);
    void tbReading_Change(QComboBox *sender);
    void tbReading_KeyUp(QComboBox *sender, const QString &key);
    void tbArtist_KeyUp(PicklistComboBox *sender, const QString &key);
    void tbArtist_Change(PicklistComboBox *sender);
    void TimerPlaying_Action(QTimer *sender);
    void DropHerePanelOverlay_DropObject(DropHerePanel *sender, const QMimeData *obj,
                                         Qt::DropAction action);
    void DropHerePanelOverlay_Open(DropHerePanel *sender);

    // Building the window, in the order of its controls.
    void createTrackList();
    void createToolbar();
    void createStatusLabels();
    void createEditArea();
    void createEditLabels();
    void createCommentButton();
    void createTextFields();
    void createComboBoxes();
    void createFooter();
    void createTimerOverlayAndThread();
    void wireTextFields();
    void wireComboBoxes();
    void wireComboKeyUp(QComboBox *box, std::function<void(const QString &)> handler);
    QLabel *createFieldLabel(const QString &name, const QString &text, const QRect &frame,
                             Qt::Edges locks);
    QLabel *createStatusLabel(const QString &name, const QString &helpTag, const QRect &frame);
    ButtonTextField *createTextField(const QString &name, const QRect &frame, Qt::Edges locks);
    PicklistComboBox *createPicklistField(const QString &name, const QRect &frame, Qt::Edges locks);
    void setFocusOrder();
    void setIconColors();
    QIcon padlockIcon() const;
    void placeAtDesignSize();
    void bindMenuHandlers();
    void openControls();
    QAction *menuItem(const char *name) const;
    QAction *toolItem(const char *name) const;
    void repaintNow();

    // The open book: its tracks, its state (HasChanges, CurrentParentFolder, LoadErrors,
    // ReadRecursive, the lock, the title mode) and its rules.
    Book m_book;
    // Why entries of the book's LoadErrors could not be read, where more is known than that the
    // tag layer could not read them: (name, reason), in the order met.
    QList<std::pair<QString, QString>> m_loadErrorReasons;
    // What the window does with it.
    bool CancelAction = false;
    std::shared_ptr<Sound> CurrentSound;
    bool IsSoundPlaying = false;
    bool ListFilesUserRowChanged = false;
    std::unique_ptr<TagLib> mCurrentTagLib;
    std::shared_ptr<AudioFile> mSelectedAudioFile;
    QString UsageInfoPostData;
    // Each field's text as the program last put it there or as it was last handed on: a field's
    // events change the tracks only when its text differs, so an untouched value stays each
    // track's own.
    QHash<const QWidget *, QString> m_fieldTexts;
    bool m_puttingFieldTexts = false;
    // The fields that show a cut value of the selected track (see kLongestEditableValue).
    QSet<const QWidget *> m_cutFields;
    bool m_controlsEnabled = true;

    // The controls, in the order in which they are made.
    ListBox *listAudioFiles = nullptr;
    ToolbarMain *ToolbarMain1 = nullptr;
    QLabel *lbBitrate = nullptr;
    QLabel *lbSampleRate = nullptr;
    RectangleControl *rectEditArea = nullptr;
    Canvas *canvasCoverImg = nullptr;
    QLabel *lbGenre = nullptr;
    QLabel *lbTrack = nullptr;
    QLabel *lbYear = nullptr;
    QLabel *lbComment = nullptr;
    QLabel *lbNarrator = nullptr;
    QLabel *lbPublisher = nullptr;
    QLabel *lbReading = nullptr;
    FlatButton *btnEditComment = nullptr;
    QLabel *lbTitle = nullptr;
    QLabel *lbAlbum = nullptr;
    ButtonTextField *tbAlbum = nullptr;
    ButtonTextField *tbTitle = nullptr;
    PicklistComboBox *tbNarrator = nullptr;
    MyTextArea *tbComment = nullptr;
    PicklistComboBox *tbGenre = nullptr;
    ButtonTextField *tbTrack = nullptr;
    ButtonTextField *tbYear = nullptr;
    PicklistComboBox *tbPublisher = nullptr;
    QComboBox *tbReading = nullptr;
    QFrame *SeparatorTopBorder = nullptr;
    QLabel *lbArtist = nullptr;
    PicklistComboBox *tbArtist = nullptr;
    QLabel *lbTotalLength = nullptr;
    FooterControl *FooterStatus = nullptr;
    QFrame *SeparatorToolbar = nullptr;
    QTimer *TimerPlaying = nullptr;
    DropHerePanel *m_dropHerePanelOverlay = nullptr;
    WorkerThread *ThreadUsageInfo = nullptr;

    QWidget *m_content = nullptr;
    EdgeLayout *m_layout = nullptr;
    EdgeLayout *m_editLayout = nullptr;
    // The usage service's address for the text being sent (read on the main thread).
    QString m_usageUrl;
    bool m_opened = false;
    bool m_closed = false;
    int m_yieldingMethods = 0;
    bool m_closeDeferred = false;
};
