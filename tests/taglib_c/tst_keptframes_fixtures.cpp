// The tags the tests of tst_keptframes start from, and their helpers.

#include "tst_keptframes.h"

#include "support/mp3synth.h"
#include "support/tagbytes.h"
#include "taglib_c/tag_c.h"

using Mp3Synth::Raw::Encoding;

namespace Raw = Mp3Synth::Raw;

namespace KeptFrames {

namespace {

// Builds an APIC body: a text encoding byte, the MIME type with its terminator, the picture type
// byte and an empty description, 1 + 11 + 1 + 1 = 14 bytes, followed by the image bytes as they
// are.
QByteArray pictureBody(const QByteArray &image)
{
    return QByteArray("\0image/jpeg\0\x03\0", 14) + image;
}

// The v2.2 picture frame has a fixed three-letter image format in place of a MIME type, so its
// header is only 6 bytes: encoding, "JPG", picture type and an empty description.
QByteArray v22PictureBody(const QByteArray &image)
{
    return QByteArray("\0JPG\x03\0", 6) + image;
}

// A v2.4 tag with frames of several values and described comments.
QByteArray v24Tag()
{
    return Raw::tag(
        4,
        Raw::frame(4, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")}, Encoding::Utf8)) +
            Raw::frame(
                4, "TPE1",
                Raw::textBody({QStringLiteral("Anton"), QStringLiteral("Чехов")}, Encoding::Utf8)) +
            Raw::frame(4, "TPE3",
                       Raw::textBody({QStringLiteral("Eine"), QStringLiteral("Zweite")},
                                     Encoding::Utf16)) +
            Raw::frame(4, "TCON",
                       Raw::textBody({QStringLiteral("Hörbuch"), QStringLiteral("Krimi")})) +
            Raw::frame(4, "TRCK", Raw::textBody({QStringLiteral("3/12")})) +
            Raw::frame(4, "TDRC", Raw::textBody({QStringLiteral("2019-05-03")})) +
            Raw::frame(4, "COMM", Raw::commentBody({}, QStringLiteral("Ungekürzt"))) +
            Raw::describedComments(4, Encoding::Utf8) + Raw::frame(4, "APIC", pictureBody(kImage)),
        64);
}

// A v2.4 frame whose size is a plain number, as some writers make them.
QByteArray withPlainSize(const QByteArray &frame)
{
    QByteArray bytes = frame;
    // The size excludes the 10-byte frame header. It is written big-endian over bytes 4 to 7 with
    // all eight bits of each byte used. For the 3952-byte body of largePictureFrame, that gives 00
    // 00 0F 70, where the synchsafe form would be 00 00 1E 70.
    const auto size = quint32(frame.size() - 10);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((size >> (8 * (3 - i))) & 0xff);
    return bytes;
}

} // namespace

// Decodes as UTF-8, so non-ASCII literals in the sources compare equal to what TagLib returns.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const QByteArray kImage = QByteArray("\xFF\xD8\xFF\xE0 not decoded, kept as it is \xFF\xD9", 34);

QByteArray v23Tag()
{
    return Raw::tag(
        3,
        Raw::frame(3, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")}, Encoding::Utf16)) +
            Raw::frame(3, "TPE1",
                       Raw::textBody({QStringLiteral("Anton"), QStringLiteral("Tschechow")})) +
            Raw::frame(3, "TYER", Raw::textBody({QStringLiteral("2019")})) +
            Raw::frame(3, "TDAT", Raw::textBody({QStringLiteral("0305")})) +
            Raw::frame(3, "RVAD", QByteArray("\x03\x10\x12\x34\x56\x78\x00\x00\x00\x00", 10)) +
            Raw::frame(3, "EQUA", QByteArray("\x10\x80\x64\x01\x00", 5)) +
            Raw::frame(3, "TRDA", Raw::textBody({QStringLiteral("3rd May 2019")})) +
            Raw::frame(3, "TSIZ", Raw::textBody({QStringLiteral("123456")})) +
            Raw::frame(3, "TRCK", Raw::textBody({QStringLiteral("3/12")})) +
            Raw::frame(3, "COMM", Raw::commentBody({}, QStringLiteral("Ungekürzt"))) +
            Raw::describedComments(3, Encoding::Utf16) + Raw::frame(3, "APIC", pictureBody(kImage)),
        100);
}

QByteArray v22Tag()
{
    return Raw::tag(
        2,
        Raw::frame(2, "TT2", Raw::textBody({QStringLiteral("Kapitel 3")})) +
            Raw::frame(2, "TP1", Raw::textBody({QStringLiteral("Tschechow")}, Encoding::Utf16)) +
            Raw::frame(2, "TYE", Raw::textBody({QStringLiteral("2019")})) +
            Raw::frame(2, "TDA", Raw::textBody({QStringLiteral("0305")})) +
            Raw::frame(2, "RVA", QByteArray("\x03\x10\x12\x34\x56\x78\x00\x00\x00\x00", 10)) +
            Raw::frame(2, "XYZ", QByteArray("private data", 12)) +
            Raw::frame(2, "TRK", Raw::textBody({QStringLiteral("3/12")})) +
            Raw::frame(2, "COM", Raw::commentBody({}, QStringLiteral("Ungekürzt"))) +
            Raw::describedComments(2, Encoding::Utf16) +
            Raw::frame(2, "PIC", v22PictureBody(kImage)),
        20);
}

QByteArray tagOfVersion(int version)
{
    // Any version other than 2 or 3 falls through to the v2.4 tag.
    return version == 2 ? v22Tag() : version == 3 ? v23Tag() : v24Tag();
}

QList<QByteArray> framesBesides(const QByteArray &original, const QList<QByteArray> &changed)
{
    // removeOne drops only the first equal frame. A frame that appears twice in the original is
    // kept once when it is changed once, and changed frames that are not in the original are
    // ignored.
    QList<QByteArray> kept = Raw::framesOf(original);
    for (const QByteArray &frame : changed)
        kept.removeOne(frame);
    return kept;
}

QByteArray frameWithId(const QByteArray &tag, const QByteArray &id)
{
    for (const QByteArray &frame : Raw::framesOf(tag)) {
        // Matches the identifier as a prefix of the raw frame header and takes the first match. An
        // empty array means no frame had that identifier.
        if (frame.startsWith(id))
            return frame;
    }
    return {};
}

QByteArray v24FrameContent(const QByteArray &frame, bool tagUnsynchronised)
{
    // Byte 9 is the v2.4 format-flag byte: 0x02 marks frame-level unsynchronisation and 0x01 a
    // four-byte data length indicator before the content. Unsynchronisation is undone first, so
    // the four bytes stripped next are the real indicator. Only the identifier and the content are
    // returned, which lets frames compare however their size and flags were written.
    const char formatFlags = frame.at(9);
    QByteArray body = frame.mid(10);
    if (tagUnsynchronised || (formatFlags & 0x02))
        body = TagBytes::resynchronised(body);
    if (formatFlags & 0x01)
        body = body.mid(4);
    return frame.left(4) + body;
}

QByteArray flagged(const QByteArray &frame, char first, char second)
{
    QByteArray bytes = frame;
    // Bytes 8 and 9 are the two flag bytes of the 10-byte v2.3 and v2.4 frame header. A v2.2
    // header has no flag bytes.
    bytes[8] = first;
    bytes[9] = second;
    return bytes;
}

QByteArray withSynchsafeSize(const QByteArray &frame)
{
    // A fresh v2.4 frame supplies the identifier and a synchsafe size in its first 8 bytes. The
    // original flags and body are then appended from byte 8 on, so the frame's flags survive.
    return Raw::frame(4, frame.left(4), frame.mid(10)).left(8) + frame.mid(8);
}

QByteArray withFlags(const QByteArray &tag, char flags)
{
    QByteArray bytes = tag;
    // Byte 5 of the tag header is its flags byte.
    bytes[5] = flags;
    return bytes;
}

QByteArray withFooter(const QByteArray &tag)
{
    const QByteArray flagged = withFlags(tag, '\x10');
    // Flag 0x10 announces a footer. It is set before copying, so the footer "3DI" repeats the 7
    // header bytes after "ID3" (version, flags and size) with that flag in them.
    return flagged + "3DI" + flagged.mid(3, 7);
}

QByteArray textFrame(int version, const QByteArray &id, const QString &text)
{
    return Raw::frame(version, id, Raw::textBody({text}));
}

QByteArray largePictureFrame()
{
    // The 3938-byte image plus the 14-byte picture header gives a body large enough that its plain
    // and synchsafe sizes differ.
    const QByteArray image = QByteArray("\xFF\xD8", 2) + QByteArray(3934, 'x') + "\xFF\xD9";
    return withPlainSize(Raw::frame(4, "APIC", pictureBody(image)));
}

void change(const Handle &handle, const QString &action)
{
    // The action has the form key=value, for example "TOPE=Ольга". "title" and "year" go through
    // their own setters, and any other key is passed as a frame identifier. For "year=999", toUInt
    // yields 999, and a value that is not a number yields 0.
    const qsizetype equals = action.indexOf(QLatin1Char('='));
    const QString what = action.left(equals);
    const QByteArray value = action.mid(equals + 1).toUtf8();
    if (what == QStringLiteral("title"))
        taglib_tag_set_title(handle.tag(), value.constData());
    else if (what == QStringLiteral("year"))
        taglib_tag_set_year(handle.tag(), value.toUInt());
    else
        taglib_tag_set_tag_value(handle.tag(), what.toLatin1().constData(), value.constData());
}

QString lastMessage()
{
    return QString::fromUtf8(taglib_last_message());
}

} // namespace KeptFrames
