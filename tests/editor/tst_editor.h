#pragma once

#include "support/offlinewindowmain.h"
#include "support/windowmaintestaccess.h"

#include <QHash>
#include <QObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class ButtonTextField;
class Canvas;
class ListBox;
class MyTextArea;
class PicklistComboBox;
class QLabel;
class QMenu;

// Answers the next popup menu (a QMenu run with exec()) from a timer of the menu's own event loop.
namespace PopupAnswer {
void whenShown(std::function<void(QMenu *menu)> action);
bool pending();
void cancel();
// Chooses the item with that object name, or that text, by a mouse click on it.
void choose(QMenu *menu, const QString &nameOrText);
// The items' object names and texts, in order, as "name=text".
QStringList describe(const QMenu *menu);
} // namespace PopupAnswer

namespace EditorFields {
// The widget that takes the field's keys and focus.
QWidget *inputOf(QWidget *field);
QString textOf(QWidget *field);
} // namespace EditorFields

class TestEditor : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTracks = 12;

private:
    // The window with the book loaded, track 1 selected; nullptr (and a failure) when it fails.
    OfflineWindowMain *openBook();
    // The window with another folder loaded; nullptr when not all of its files became rows.
    OfflineWindowMain *openFolder(const QString &folder, int files);
    OfflineWindowMain &window() { return *m_window; }
    // The tracks in list order.
    QList<std::shared_ptr<AudioFile>> tracks() const;
    QVariantList values(AudioFile::AudioFileProperties property) const;
    // Every tag of every track, one list per property.
    QList<QVariantList> everyValue() const;
    // The field with the focus, put there by a click, while the panel shows row 3; nullptr when
    // the focus did not go there.
    QWidget *focusField(const QString &name, int property, const QString &shown = QString());
    // The control with the focus, as focusField gives it for an editable field, by a click for a
    // read-only field or the track list, by Tab for a button; nullptr when it did not go there.
    QWidget *focusForEditCommand(const QString &name, int property, int kind);
    void clickRow(int row);
    void clickUnlock();
    bool hasChanges() const;
    ListBox *list() const;
    ButtonTextField *textField(const char *name) const;
    PicklistComboBox *picklist(const char *name) const;
    MyTextArea *comment() const;
    Canvas *canvas() const;
    QString cell(int row, const QString &column) const;
    // Chooses a title mode from the title field's button menu.
    void chooseTitleMode(const QString &item);
    // Runs the renumber prompt through the track field's button and answers it.
    void renumberThroughPrompt(const std::function<void(QWidget *prompt)> &answer);
    // Answers the next dialog, which must be a message box, with OK and keeps what it said.
    static void answerMessage(QString &caption, QString &message);

    QTemporaryDir m_files;
    QString m_book;
    QString m_png;
    QString m_jpg;
    QString m_damagedPng;
    QString m_mp3Elsewhere;
    QHash<QString, QByteArray> m_bookBytes;
    OfflineWindowMain *m_window = nullptr;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // The panel's display and the lock.
    void fillingShowsTheSelectedTrack();
    void fillingChangesNothing();
    void toolbarItemsFollowTheSelection();
    void assigningTheShownTrackAgainRaisesNoChange();
    void trackOfNoRowFillsAndKeepsSelection();
    void clearInputFieldsKeepsTheAudioLabels();
    void lockItemSwitchesAndSurvivesClear();
    void picklistsReloadKeepTheirText();

    // Edits.
    void edits_data();
    void edits();
    void guardsSilenceEdits();
    void longCommentSurvivesTheField();
    void tabFollowsThePanelOrder();
    void focusMarks_data();
    void focusMarks();
    void commentEditor_data();
    void commentEditor();
    void editCommands_data();
    void editCommands();
    void deleteWithoutSelection_data();
    void deleteWithoutSelection();
    void menuPasteIntoTheComment_data();
    void menuPasteIntoTheComment();
    void pastingNothing_data();
    void pastingNothing();
    void picklistOnAFullDisk_data();
    void picklistOnAFullDisk();
    void genresThatCannotBeMade();
    void picklistPastTheBound_data();
    void picklistPastTheBound();

    // Fields the user did not change.
    void leavingAnUntouchedField_data();
    void leavingAnUntouchedField();
    void keysThatTypeNothing_data();
    void keysThatTypeNothing();
    void saveWarningKeepsTheDifferences_data();
    void saveWarningKeepsTheDifferences();
    void emptyingTheFieldsIsNoEdit_data();
    void emptyingTheFieldsIsNoEdit();

    // Title modes.
    void titleModes_data();
    void titleModes();
    void dismissedTitleMenuChangesNothing();
    void titleMaskOnTitleIsIdempotent();
    void manualTitleEditsTheSelectedTrackOnly();
    void leavingTheTitleFieldChangesNothing();
    void titleButtonWithoutTrackDisablesTheField();

    // Renumbering.
    void renumbering_data();
    void renumbering();
    void renumberingCountsTheRowsLeft();
    void renumberingFollowsTheRowOrder();
    void renumberedBookSavesItsTotal();
    void renumberPromptDismissed_data();
    void renumberPromptDismissed();
    void renumberPromptValues();
    void renumberingWaitsForLoading();
    void trackButtonWithoutTrackDisablesTheField();

    // Covers.
    void coverRectangle_data();
    void coverRectangle();
    void placeholderCoverCountsAsNone();
    void droppedPicture_data();
    void droppedPicture();
    void droppedNonPicture_data();
    void droppedNonPicture();
    void coverMenuApplyAndClear();
    void coverMenuSelectImage_data();
    void coverMenuSelectImage();
    void coverTooLargeToReadBackIsRefused_data();
    void coverTooLargeToReadBackIsRefused();
    void coverMenuNeedsEnabledCanvas();
    void doubleClickOpensEnlargedCover();
    void distinctCoversDecodeWhenShown();
    void undecodableCoverShowsNothing_data();
    void undecodableCoverShowsNothing();
    void undecodableCoverIsACover_data();
    void undecodableCoverIsACover();
};
