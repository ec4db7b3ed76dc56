#pragma once

#include "foundation/config.h"
#include "foundation/texts.h"
#include "widgets/windowbase.h"

#include <QRect>
#include <QVector>

class EdgeLayout;
class FlatButton;
class LinkLabel;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// The preferences window, run modally over the main window: the General page (picklist files,
// the double-click action, the consent to usage statistics) and the Search URLs page (the
// templates of the search menu). OK stores what the user confirmed and closes it; Cancel closes
// it and changes no setting. A picklist edit is written to its file at once, whatever button
// closes the window later.
class WindowSettings : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowSettings, kSettingsTitle, "Preferences")
    CORVELLA_TEXT(WindowSettings, kTabPanel_General, "General")
    CORVELLA_TEXT(WindowSettings, kTabPanel_SearchUrls, "Search URLs")
    CORVELLA_TEXT(WindowSettings, btnUrlsAdd_HelpTag, "Add row")
    CORVELLA_TEXT(WindowSettings, btnUrlsRemove_HelpTag, "Remove row")
    CORVELLA_TEXT(WindowSettings, btnEditNarratorPicklist_Caption, "Narrator")
    CORVELLA_TEXT(WindowSettings, btnEditPublisherPicklist_Caption, "Publisher")
    CORVELLA_TEXT(WindowSettings, btnEditAuthorPicklist_Caption, "Author")
    CORVELLA_TEXT(WindowSettings, lbEditPicklists_Text, "Edit Picklists")
    CORVELLA_TEXT(WindowSettings, lbTrackList_Text, "Tracklist")
    CORVELLA_TEXT(WindowSettings, lbDoubleclickAction_Text, "Doubleclick Action")
    CORVELLA_TEXT(WindowSettings, cbDoubleclickAction_InitialValue,
                  "Play Track\rShow ID3 Tags Window")
    CORVELLA_TEXT(WindowSettings, cbDoubleclickAction_HelpTag,
                  "Action to be executed when double-clicking on a MP3 track.")
    CORVELLA_TEXT(WindowSettings, kUrlHint_Text,
                  "Hint: URL can contain following placeholders: {author} {title} {album} {genre}")
    CORVELLA_TEXT(WindowSettings, lbHelpBetter_Text, "Help making this app better")
    CORVELLA_TEXT(WindowSettings, cbSendStats_Caption, "Send anonymous usage stats")
    CORVELLA_TEXT(WindowSettings, lbDataPrivacy_Text, "Data Privacy")
    CORVELLA_TEXT(WindowSettings, kText_SeparatorInRow,
                  "Row {0} of the search URLs: a name or URL cannot contain \"|\" or \"^\". "
                  "Please remove them.")
    CORVELLA_TEXT(WindowSettings, kText_UrlNotChanged, "The URL was left unchanged.")
    CORVELLA_TEXT(WindowSettings, kText_SeparatorInUrl, "A URL cannot contain \"|\" or \"^\".")
    CORVELLA_TEXT(WindowSettings, kText_SettingsNotSaved, "The preferences could not be saved.")
    CORVELLA_TEXT(WindowSettings, kText_PicklistNotRead, "The picklist could not be read.")
    CORVELLA_TEXT(WindowSettings, kText_PicklistNotSaved, "The picklist could not be saved.")
    // The product's data-privacy page; each language may point to a page of its own.
    static QString lbDataPrivacy_NavigationUrl(const QString &language = {});

    static constexpr QSize kDesignSize{728, 346};

    explicit WindowSettings(QWidget *parent = nullptr);

    // True when the text can be stored in a search entry's name or URL: the stored form
    // separates entries by "^" and name from URL by "|", without an escape.
    static bool fitsSearchEntry(const QString &text);

    QTabWidget *TabPanel1 = nullptr;
    QTreeWidget *lbSearchUrls = nullptr;
    FlatButton *btnUrlsAdd = nullptr;
    FlatButton *btnUrlsRemove = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *tbUrlsName = nullptr;
    QLineEdit *tbUrlsUrl = nullptr;
    QLabel *Label2 = nullptr;
    FlatButton *btnUrlsPlaceholder = nullptr;
    QPushButton *btnEditNarratorPicklist = nullptr;
    QLabel *lbEditPicklists = nullptr;
    QPushButton *btnEditGenrePicklist = nullptr;
    QPushButton *btnEditPublisherPicklist = nullptr;
    QPushButton *btnEditAuthorPicklist = nullptr;
    QFrame *Separator1 = nullptr;
    QLabel *lbTrackList = nullptr;
    QLabel *lbDoubleclickAction = nullptr;
    QComboBox *cbDoubleclickAction = nullptr;
    QLabel *Label5 = nullptr;
    QFrame *Separator2 = nullptr;
    QLabel *lbHelpBetter = nullptr;
    QCheckBox *cbSendStats = nullptr;
    LinkLabel *lbDataPrivacy = nullptr;
    QWidget *Rectangle1 = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnOk = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Layout();
    void CreateControls();
    void createSearchUrlsPage(QWidget *page);
    void createGeneralPage(QWidget *page);
    void createButtonBar();
    void addToPage(QWidget *page, QWidget *control, const QRect &designRect, Qt::Edges locks);
    void placePageControls();
    void Event_Resizing();
    void TabPanel1_Open();

    // General page and the window's end.
    void cbDoubleclickAction_Open();
    void cbSendStats_Open();
    void btnEditAuthorPicklist_Action();
    void btnEditNarratorPicklist_Action();
    void btnEditPublisherPicklist_Action();
    void btnEditGenrePicklist_Action();
    // Edits the picklist file that `where` names; a file it cannot name is told as unreadable.
    void editPicklist(QString (*where)());
    void btnOk_Action();
    void btnCancel_Action();
    void showFailure(const QString &caption, const QString &message);

    // Search URLs page.
    void lbSearchUrls_Open();
    void lbSearchUrls_Change();
    void tbUrlsName_TextChange();
    void tbUrlsUrl_TextChange();
    void btnUrlsAdd_Action();
    void btnUrlsRemove_Action();
    void btnUrlsPlaceholder_Action();
    int selectedUrlRow() const;
    void writeSelectedCell(int column, const QString &text);
    // The first row holding "|" or "^" (counted from 1), 0 when every row fits.
    int firstUnfitUrlRow() const;
    Config::SearchUrlList searchUrlsFromRows() const;

    EdgeLayout *m_layout = nullptr;
    // The controls on the tab panel's pages, in creation order (the window's layout places them
    // by their rectangles in window coordinates).
    QVector<QWidget *> m_pageControls;
    // A stored action outside the popup's items is stored again only when the user picks one.
    bool m_doubleclickActionKnown = true;
};
