#include "viewers/windowtags.h"

#include "model/audiofile.h"
#include "model/taglib.h"
#include "widgets/edgelayout.h"
#include "widgets/imagecontrol.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidget>

WindowTags::WindowTags(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowTags"));
    setWindowTitle(QStringLiteral("ID3 Tags"));
    setWindowFlags(Qt::Window);
    m_layout = new EdgeLayout(this, QSize(600, 420));
    lbTags = new QTreeWidget(this);
    lbTags->setColumnCount(2);
    lbTags->setHeaderHidden(true);
    lbTags->setRootIsDecorated(false);
    lbTags->header()->resizeSection(0, 120);
    m_layout->add(lbTags, QRect(10, 10, 380, 400), EdgeLayout::AllEdges);
    canvasCoverImg = new ImageControl(this);
    canvasCoverImg->SetDisplayStyle(1);
    m_layout->add(canvasCoverImg, QRect(400, 10, 190, 190), Qt::TopEdge | Qt::RightEdge);
}

void WindowTags::LoadMp3File(const QString &path)
{
    TagLib reader;
    const std::shared_ptr<AudioFile> file = reader.ReadTags(path);
    if (!file)
        return;
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("Title:"), file->Title()},
        {QStringLiteral("Artist:"), file->Artist},
        {QStringLiteral("Album:"), file->Album},
        {QStringLiteral("Narrator:"), file->Narrator},
        {QStringLiteral("Genre:"), file->Genre},
        {QStringLiteral("Year:"), QString::number(file->Year)},
        {QStringLiteral("Track:"), QString::number(file->Track)},
        {QStringLiteral("File:"), file->File},
    };
    lbTags->clear();
    for (const auto &row : rows)
        lbTags->addTopLevelItem(new QTreeWidgetItem({row.first, row.second}));
    canvasCoverImg->SetImage(file->FirstCoverImage());
    canvasCoverImg->update();
    Visible = true;
}

void WindowTags::closeEvent(QCloseEvent *event)
{
    WindowBase::closeEvent(event);
    if (event->isAccepted())
        Visible = false;
}
