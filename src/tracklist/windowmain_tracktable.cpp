// The track table: its columns, the cells of a row, adding and refreshing rows, painting and the
// order of the rows.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/colors.h"
#include "foundation/filetypes.h"
#include "model/audiofile.h"
#include "tracklist/eventpacer.h"
#include "tracklist/trackrow.h"
#include "widgets/controlextensions.h"
#include "widgets/filedrop.h"
#include "widgets/listbox.h"

#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionViewItem>

using ControlExtensions::ListboxColumn;

namespace {

constexpr int kTrackColumn = 1;
// Pixels of width per character of a path in the file column.
constexpr int kFileColumnCharWidth = 7;

QString nativePath(const AudioFile &track)
{
    return QDir::toNativeSeparators(track.File);
}

// The text of a cell of the column with that key. A tag's text is given as far as a cell can
// show it: the cell lays out and elides what it is given, at each paint.
QString cellText(const QString &key, const AudioFile &track)
{
    if (key == QLatin1String("track"))
        return QString::number(track.Track);
    if (key == QLatin1String("title"))
        return ControlExtensions::shownValue(track.Title());
    if (key == QLatin1String("artist"))
        return ControlExtensions::shownValue(track.Artist);
    if (key == QLatin1String("album"))
        return ControlExtensions::shownValue(track.Album);
    if (key == QLatin1String("narrator"))
        return ControlExtensions::shownValue(track.Narrator);
    if (key == QLatin1String("genre"))
        return ControlExtensions::shownValue(track.Genre);
    if (key == QLatin1String("year"))
        return QString::number(track.Year);
    if (key == QLatin1String("length"))
        return track.LengthTime();
    if (key == QLatin1String("file"))
        return nativePath(track);
    return QString();
}

// The cells that a refresh rewrites; the cover and the playing time keep what they got.
bool rewrittenByUpdate(const QString &key)
{
    static const QStringList keys = {QStringLiteral("title"), QStringLiteral("artist"),
                                     QStringLiteral("album"), QStringLiteral("narrator"),
                                     QStringLiteral("genre"), QStringLiteral("year"),
                                     QStringLiteral("track"), QStringLiteral("file")};
    return keys.contains(key);
}

// The leading number of a text ("12 b" gives 12), 0 when it starts with none.
double leadingNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

// The file column only grows, to 7 pixels per character of the longest path it has shown.
void widenFileColumn(QTreeWidget *list, ListboxColumn &column, const QString &path)
{
    const int wanted = kFileColumnCharWidth * int(path.size());
    if (column.Width.trimmed().toDouble() >= wanted)
        return;
    column.Width = QString::number(wanted);
    list->header()->resizeSection(column.Index, wanted);
}

int rowHeightOf(const QWidget *list)
{
    return list->fontMetrics().height() + 4;
}

} // namespace

void WindowMain::listAudioFiles_Open(ListBox *sender)
{
    FileDrop::acceptFileDrop(sender, AudioFileTypes::All());
    ListAudioFiles_InitHeaders();
    // A click on a heading sorts by that column; the table starts sorted by track.
    sender->header()->setSectionsClickable(true);
    connect(sender->header(), &QHeaderView::sectionClicked, sender,
            [sender](int column) { sender->sortItems(column, Qt::AscendingOrder); });
    sender->sortItems(kTrackColumn, Qt::AscendingOrder);
}

void WindowMain::ListAudioFiles_InitHeaders()
{
    const QList<std::shared_ptr<ListboxColumn>> columns = {
        std::make_shared<ListboxColumn>("image", "-", "20"),
        std::make_shared<ListboxColumn>("track", "Track", "50"),
        std::make_shared<ListboxColumn>("title", lbTitle_Text(), "160"),
        std::make_shared<ListboxColumn>("artist", lbArtist_Text(), "160"),
        std::make_shared<ListboxColumn>("album", lbAlbum_Text(), "160"),
        std::make_shared<ListboxColumn>("narrator", lbNarrator_Text(), "160"),
        std::make_shared<ListboxColumn>("genre", "Genre", "100"),
        std::make_shared<ListboxColumn>("year", lbYear_Text(), "60"),
        std::make_shared<ListboxColumn>("length", lbLength_Text(), "60"),
        std::make_shared<ListboxColumn>("file", lbFilename_Text(), "900"),
    };
    listAudioFiles->setColumnCount(0);
    for (const auto &column : columns)
        ControlExtensions::AddColumn(listAudioFiles, column);
    ControlExtensions::CreateHeader(listAudioFiles);
    listAudioFiles->header()->setSectionResizeMode(0, QHeaderView::Fixed);
}

void WindowMain::tracksFollowRows(int first, int last)
{
    // Rows added at the end of a table whose rows before are all the book's (a load adds them
    // so) join it one by one; a row without a track before them means a pass over all rows.
    const bool appended =
        first == m_book.tracks().size() && last == listAudioFiles->topLevelItemCount() - 1;
    if (!appended) {
        tracksFollowAllRows();
        return;
    }
    Book::Tracks added;
    for (int row = first; row <= last; ++row) {
        if (std::shared_ptr<AudioFile> track = TrackRow::trackOf(listAudioFiles->topLevelItem(row)))
            added.append(std::move(track));
    }
    m_book.appendTracks(added);
}

void WindowMain::tracksFollowAllRows()
{
    // A row without a track is no part of the book.
    Book::Tracks tracks;
    for (int row = 0; row < listAudioFiles->topLevelItemCount(); ++row) {
        if (std::shared_ptr<AudioFile> track = TrackRow::trackOf(listAudioFiles->topLevelItem(row)))
            tracks.append(std::move(track));
    }
    m_book.setTracks(std::move(tracks));
}

std::shared_ptr<AudioFile> WindowMain::selectedRowTrack() const
{
    const int row = listAudioFiles->selectedRow();
    return row < 0 ? nullptr : TrackRow::trackOf(listAudioFiles->topLevelItem(row));
}

int WindowMain::rowOf(const AudioFile *track, int likelyRow) const
{
    if (likelyRow >= 0 &&
        TrackRow::trackOf(listAudioFiles->topLevelItem(likelyRow)).get() == track && track)
        return likelyRow;
    return TrackRow::rowOf(listAudioFiles, track);
}

void WindowMain::bookTrackChanged(const std::shared_ptr<AudioFile> &track, int index)
{
    // A track's place in the book is its row but in a table with rows of no track.
    ListAudioFiles_UpdateRow(track, rowOf(track.get(), index));
}

void WindowMain::ListAudioFiles_AddRow(const std::shared_ptr<AudioFile> &audioFile)
{
    QStringList cells;
    for (int i = 0; i < listAudioFiles->columnCount(); ++i) {
        const std::shared_ptr<ListboxColumn> column =
            ControlExtensions::columnTag(listAudioFiles, i);
        const QString key = column ? column->Name : QString();
        cells << (key == QLatin1String("image") ? QString() : cellText(key, *audioFile));
        if (key == QLatin1String("file"))
            widenFileColumn(listAudioFiles, *column, cells.last());
    }
    // The row is complete before it joins the list: one insertion, no change per cell.
    auto *row = new TrackRow(cells, audioFile);
    const QSize rowSize(0, rowHeightOf(listAudioFiles));
    for (int i = 0; i < listAudioFiles->columnCount(); ++i)
        row->setSizeHint(i, rowSize);
    listAudioFiles->addTopLevelItem(row);
    // The rows show as they come, a few times a second: a repaint per row would cost more than
    // reading the file.
    if (EventPacer::due()) {
        listAudioFiles->viewport()->repaint();
        App::DoEvents();
    }
}

void WindowMain::ListAudioFiles_UpdateRow(const std::shared_ptr<AudioFile> &audioFile, int row)
{
    if (ListFilesUserRowChanged)
        return;
    if (row < 0 || row >= listAudioFiles->topLevelItemCount() || !audioFile)
        return;
    QTreeWidgetItem *item = listAudioFiles->topLevelItem(row);
    if (auto *track = dynamic_cast<TrackRow *>(item); track && track->Tag != audioFile) {
        track->Tag = audioFile;
        tracksFollowAllRows();
    }
    for (int i = 0; i < listAudioFiles->columnCount(); ++i) {
        const std::shared_ptr<ListboxColumn> column =
            ControlExtensions::columnTag(listAudioFiles, i);
        if (!column || !rewrittenByUpdate(column->Name))
            continue;
        // Only a changed text repaints its cell.
        const QString text = cellText(column->Name, *audioFile);
        if (item->text(column->Index) != text)
            item->setText(column->Index, text);
    }
    if (!m_book.IsLoadingFiles)
        m_book.HasChanges = true;
}

bool WindowMain::listAudioFiles_CellBackgroundPaint(ListBox *sender, QPainter &g,
                                                    const QStyleOptionViewItem &cell, int row,
                                                    int column)
{
    Q_UNUSED(sender)
    Q_UNUSED(column)
    g.fillRect(cell.rect, row % 2 == 1 ? Colors::ListRow() : Colors::ListRowAlternative());
    // Answered false: the list still draws its selection over the colour.
    return false;
}

bool WindowMain::listAudioFiles_CellTextPaint(ListBox *sender, QPainter &g,
                                              const QStyleOptionViewItem &cell, int row, int column,
                                              int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    if (column != 0 || row >= sender->topLevelItemCount())
        return false;
    const std::shared_ptr<AudioFile> track = TrackRow::trackOf(sender->topLevelItem(row));
    if (!track)
        return false;
    // A cover one pixel wide stands for none.
    if (!track->HasCoverImage())
        return false;
    const QRect target(1, 1, cell.rect.width() - 2, cell.rect.height() - 2);
    // Decoded at the cell's size, on a worker, the first time the row shows (the cell stays
    // empty until then); a paint never decodes or scales the whole picture.
    const qreal ratio = g.device() ? g.device()->devicePixelRatioF() : 1.0;
    const QImage cover = track->firstCoverThumbnailWhenDecoded(target.size() * ratio);
    if (!cover.isNull())
        g.drawImage(target, cover);
    return false;
}

bool WindowMain::listAudioFiles_CompareRows(ListBox *sender, int row1, int row2, int column,
                                            int &result)
{
    const std::shared_ptr<ListboxColumn> description = ControlExtensions::columnTag(sender, column);
    if (!description || description->Name != QLatin1String("track"))
        return false;
    const QTreeWidgetItem *first = sender->topLevelItem(row1);
    const QTreeWidgetItem *second = sender->topLevelItem(row2);
    if (!first || !second)
        return false;
    const double difference = leadingNumber(first->text(description->Index)) -
                              leadingNumber(second->text(description->Index));
    result = difference < 0 ? -1 : (difference > 0 ? 1 : 0);
    return true;
}
