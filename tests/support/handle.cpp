/*
 * Holds one file opened through the TagLib C binding and frees it when the Handle is destroyed.
 * The getters forward to the binding and copy the UTF-8 strings it returns into QStrings.
 * writeBackAsRead sets each known field and frame to the value just read from it.
 */
#include "support/handle.h"

#include "support/testhelpers.h"

#include <QByteArray>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

Handle::Handle(const QString &path)
    : m_file(taglib_file_new(TestHelpers::native(path).constData()))
{
}

Handle::~Handle()
{
    // Frees the strings the binding handed out to the getters, then the file itself.
    taglib_tag_free_strings();
    taglib_file_free(m_file);
}

bool Handle::valid() const
{
    // The binding reports true as 1.
    return taglib_file_is_valid(m_file) == 1;
}

int Handle::unreadFrames() const
{
    return taglib_file_has_unread_frames(m_file);
}

TagLib_Tag *Handle::tag() const
{
    return taglib_file_tag(m_file);
}

const TagLib_AudioProperties *Handle::properties() const
{
    return taglib_file_audioproperties(m_file);
}

bool Handle::save() const
{
    return taglib_file_save(m_file) == 1;
}

QString Handle::title() const
{
    return text(taglib_tag_title(tag()));
}

QString Handle::album() const
{
    return text(taglib_tag_album(tag()));
}

QString Handle::comment() const
{
    return text(taglib_tag_comment(tag()));
}

QString Handle::value(const char *frameId) const
{
    return text(taglib_tag_value(tag(), frameId));
}

void Handle::setValue(const char *frameId, const QString &value) const
{
    // The UTF-8 buffer lives until the end of this statement, which covers the call.
    taglib_tag_set_tag_value(tag(), frameId, value.toUtf8().constData());
}

void Handle::writeBackAsRead() const
{
    const auto again = [this](auto getter, auto setter) {
        // The getter's string is copied into a QByteArray first, so the setter receives its own
        // buffer.
        const QByteArray value = getter(tag());
        setter(tag(), value.constData());
    };
    again(taglib_tag_title, taglib_tag_set_title);
    again(taglib_tag_artist, taglib_tag_set_artist);
    again(taglib_tag_album, taglib_tag_set_album);
    again(taglib_tag_comment, taglib_tag_set_comment);
    again(taglib_tag_genre, taglib_tag_set_genre);
    // The year and the track are numbers and are set again directly.
    taglib_tag_set_year(tag(), taglib_tag_year(tag()));
    taglib_tag_set_track(tag(), taglib_tag_track(tag()));
    // These frames have no getter of their own and go through the generic value calls.
    for (const char *id : {"TPE3", "TPUB", "TIT3", "TMED", "TPE2", "TCOM"}) {
        const QByteArray value = taglib_tag_value(tag(), id);
        taglib_tag_set_tag_value(tag(), id, value.constData());
    }
}
