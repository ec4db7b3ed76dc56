// The online search: the menu of the toolbar's Search item and the filling of one template.

#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/config.h"
#include "foundation/desktopopener.h"
#include "widgets/buttontextfield.h"
#include "widgets/picklistcombobox.h"

#include <QAction>
#include <QMenu>
#include <QUrl>

namespace {

// Replaces the first occurrence of the placeholder, in any letter case, by the value, which is
// percent-encoded: tag texts come from files and must not rewrite the address around them.
QString fillFirst(const QString &text, const QString &placeholder, const QString &value)
{
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
    return text.left(at) + encoded + text.mid(at + placeholder.size());
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

void WindowMain::SetupSearchButton()
{
    const Config::SearchUrlList urls = Config::SearchUrls();
    auto *root = new QMenu(ToolbarMain1);
    root->setObjectName(QStringLiteral("tbSearchMenu"));
    for (const auto &[name, url] : urls) {
        QString text = name;
        // A name is shown as it is, not as a keyboard mnemonic.
        QAction *entry = root->addAction(text.replace(QLatin1Char('&'), QLatin1String("&&")));
        entry->setData(url);
    }
    ToolbarMain1->SetDropDownMenu(toolItem("tbSearch"), root);
}

void WindowMain::SearchOnline(const QString &url)
{
    QString filled = fillFirst(url, QStringLiteral("{author}"), tbArtist->currentText());
    filled = fillFirst(filled, QStringLiteral("{title}"), tbTitle->AllText());
    filled = fillFirst(filled, QStringLiteral("{album}"), tbAlbum->AllText());
    filled = fillFirst(filled, QStringLiteral("{genre}"), tbGenre->currentText());
    PostUsageInfo(QStringLiteral("SearchOnline;"));
    // Only a web address is opened: a template is free text, and an empty one opens nothing.
    const QUrl address(filled);
    if (isWebAddress(address))
        DesktopOpener::open(address);
}
