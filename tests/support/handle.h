#pragma once

#include "taglib_c/tag_c.h"

#include <QString>

// One file opened through the tag binding, released on every path out of a test. The program
// links the binding itself: the library `tag_c`, or its objects where a test replaces its system
// calls.
class Handle
{
public:
    explicit Handle(const QString &path);
    ~Handle();
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    TagLib_File *file() const { return m_file; }
    bool valid() const;
    int unreadFrames() const;
    TagLib_Tag *tag() const;
    const TagLib_AudioProperties *properties() const;
    bool save() const;

    QString title() const;
    QString album() const;
    QString comment() const;
    QString value(const char *frameId) const;
    void setValue(const char *frameId, const QString &value) const;

    // What the tag layer does with a track nobody edited: every field and frame it knows is set
    // again to what was read.
    void writeBackAsRead() const;

private:
    TagLib_File *m_file;
};
