#include "bindingstate.h"

#include "diskio.h"
#include "filelayout.h"
#include "framechain.h"
#include "tagframes.h"

#include <tdebuglistener.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace TagLibC {

namespace {

bool g_unicode = true;
std::vector<std::unique_ptr<char[]>> g_strings;
std::string g_message;
std::string g_messageOut;
// What TagLib reported during the running operation.
std::string g_taglibNote;

// TagLib prints its diagnostics to stderr; they become our last message instead.
class MessageListener : public TagLib::DebugListener
{
public:
    void install()
    {
        if (m_installed)
            return;
        TagLib::setDebugListener(this);
        m_installed = true;
    }
    // TagLib outlives us when the binding is unloaded: give it its own listener back.
    ~MessageListener() override
    {
        if (m_installed)
            TagLib::setDebugListener(nullptr);
    }
    void printMessage(const TagLib::String &msg) override
    {
        std::string text = msg.to8Bit(true);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        g_taglibNote = text;
        g_message = text;
    }

private:
    bool m_installed = false;
};

MessageListener g_listener;

} // namespace

void setUnicode(bool unicode)
{
    g_unicode = unicode;
}

TagLib::String fromC(const char *text)
{
    if (!text)
        return {};
    return TagLib::String(text, g_unicode ? TagLib::String::UTF8 : TagLib::String::Latin1);
}

char *pooledCopy(const TagLib::String &text)
{
    const std::string bytes = text.to8Bit(g_unicode);
    auto copy = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(copy.get(), bytes.c_str(), bytes.size() + 1);
    g_strings.push_back(std::move(copy));
    return g_strings.back().get();
}

void freeStrings()
{
    g_strings.clear();
}

void clearMessage()
{
    g_message.clear();
    g_taglibNote.clear();
}

void beginOperation()
{
    g_listener.install();
    g_taglibNote.clear();
}

void clearTaglibNote()
{
    g_taglibNote.clear();
}

void setMessage(const std::string &message)
{
    g_message = message;
}

void fail(const std::string &message)
{
    g_message = g_taglibNote.empty() ? message : message + " (" + g_taglibNote + ")";
}

const char *messageCopy()
{
    g_messageOut = g_message;
    return g_messageOut.c_str();
}

FileIdentity identify(const char *path)
{
    struct stat info
    {
    };
    if (!path || ::stat(path, &info) != 0) {
        FileIdentity identity;
        identity.error = path ? errno : ENOENT;
        return identity;
    }
    return identityOf(info);
}

FileIdentity identityOf(const struct stat &info)
{
    FileIdentity identity;
    identity.exists = true;
    identity.regular = S_ISREG(info.st_mode);
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
#if defined(__APPLE__)
    const timespec modified = info.st_mtimespec;
#else
    const timespec modified = info.st_mtim;
#endif
    identity.modifiedNs =
        static_cast<std::int64_t>(modified.tv_sec) * 1000000000 + modified.tv_nsec;
    return identity;
}

std::string quoted(const char *path)
{
    // Appended piece by piece: GCC 12 warns (wrongly) about "'" + std::string + "'".
    std::string text(1, '\'');
    text += path ? path : "";
    text += '\'';
    return text;
}

std::unique_ptr<TagLib::MPEG::File> openMpegFile(const char *path, std::string &problem)
{
    return openMpegFile(path, identify(path), problem);
}

std::unique_ptr<TagLib::MPEG::File> openMpegFile(const char *path, const FileIdentity &identity,
                                                 std::string &problem, std::string *hiddenNote)
{
    if (!path || !*path) {
        problem = "no file name given";
        return nullptr;
    }
    // Only regular files: opening a FIFO or a device would block or read forever.
    if (!identity.exists) {
        problem = std::string("cannot find it (") + std::strerror(identity.error) + ")";
        return nullptr;
    }
    if (!identity.regular) {
        problem = "not a file";
        return nullptr;
    }
    auto file = std::make_unique<TagLib::MPEG::File>(TagLib::FileName(path), true,
                                                     TagLib::AudioProperties::Average);
    if (!file->isOpen()) {
        problem = "cannot open it";
        return nullptr;
    }
    // Read through a descriptor of our own: TagLib's reads each take several system calls.
    const Descriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        problem = "cannot open it";
        return nullptr;
    }
    // Our verdict: what TagLib said while it looked for frames in such a file is noise to the
    // user.
    const auto noMp3 = [&problem](const std::string &why) {
        problem = "not an MP3 file: " + why;
        clearTaglibNote();
        return nullptr;
    };
    // Another format that holds MPEG audio: TagLib finds its frames, and a tag written in front
    // would break it for its own readers.
    if (const std::string container = containerAtStart(fd.get(), identity.size); !container.empty())
        return noMp3("it is " + container);
    // A file without MPEG audio frames (garbage, another format, a cut-off tag) has no sample
    // rate: editing its tag would make a file that is still no MP3.
    const TagLib::AudioProperties *properties = file->audioProperties();
    if (!file->isValid() || !properties || properties->sampleRate() <= 0)
        return noMp3("no MPEG audio found");
    // TagLib also finds "frames" inside other formats; writing a tag in front of them would
    // change a file that is no MP3.
    // Bytes before the tag are no audio: TagLib found the tag behind them.
    const long long tagOffset = id3v2Offset(fd.get(), *file);
    if (!startsWithFrameChain(fd.get(), identity.size, tagOffset > 0 ? tagOffset : 0))
        return noMp3("its audio does not begin with a run of MPEG audio frames");
    const std::string hidden = readTagAsOnDisk(fd.get(), *file);
    if (hiddenNote)
        *hiddenNote = hidden;
    return file;
}

void removeFrames(TagLib::ID3v2::Tag &tag,
                  const std::unordered_set<const TagLib::ID3v2::Frame *> &gone)
{
    if (gone.empty())
        return;
    // The tag is emptied from its start, where TagLib finds each frame at once, and the frames
    // that stay go back in their order.
    const std::vector<TagLib::ID3v2::Frame *> frames(tag.frameList().begin(),
                                                     tag.frameList().end());
    for (TagLib::ID3v2::Frame *frame : frames)
        tag.removeFrame(frame, false);
    for (TagLib::ID3v2::Frame *frame : frames) {
        if (gone.count(frame) != 0)
            delete frame;
        else
            tag.addFrame(frame);
    }
}

} // namespace TagLibC
