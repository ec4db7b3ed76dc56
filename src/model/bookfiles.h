#pragma once

#include "foundation/texts.h"

#include <QString>

#include <memory>

class AudioFile;

// File names from file masks and the "index.html" information page of a book.
namespace Helpers {

// The page's template: 37 lines joined by CR LF, none after the last.
CORVELLA_TEXT(Helpers, kAudiobookInfoTemplate,
              "<!DOCTYPE html>\r\n"
              "<html lang=\"de\">\r\n"
              "<head>\r\n"
              "\t<meta charset=\"utf-8\" />\r\n"
              "    <style>\r\n"
              "        body { font-family: 'Lucida Sans', 'Lucida Sans Regular', 'Lucida Grande', "
              "'Lucida Sans Unicode', Geneva, Verdana, sans-serif; }\r\n"
              "        td { vertical-align: top; }\r\n"
              "\t\timg { border: none; }\r\n"
              "\t\t#main { margin: auto; }\r\n"
              "\t\t#cover { width: {imgwidth}px; height: {imgheight}px; margin: 20px; }\r\n"
              "\t\t#content { margin: 20px; }\r\n"
              "\t\t.paragraph { margin: 10px 0px; }\r\n"
              "\t\t.size-large { font-size: 1.5em; }\r\n"
              "\t\t.size-normal { font-size: 1em; }\r\n"
              "\t\t.size-small { font-size: 0.8em; }\r\n"
              "\t\t.width-ten { width: 1000px; }\r\n"
              "    </style>\r\n"
              "</head>\r\n"
              "<body class=\"size-normal\">\r\n"
              "\t<div id=\"main\" class=\"width-ten\">\r\n"
              "\t\t<table>\r\n"
              "\t\t\t<tr>\r\n"
              "\t\t\t\t<td><img id=\"cover\" src=\"data:image/jpeg;base64,{imgdata64}\" /></td>\r\n"
              "\t\t\t\t<td>\r\n"
              "\t\t\t\t\t<div id=\"content\">\r\n"
              "\t\t\t\t\t\t<div class=\"size-large paragraph\">{album}</div>\r\n"
              "\t\t\t\t\t\t<div class=\"size-normal paragraph\">Written by {author}, read by "
              "{narrator}</div>\r\n"
              "\t\t\t\t\t\t<div class=\"size-small paragraph\">{year} {publisher}</div>\r\n"
              "\t\t\t\t\t\t<div class=\"size-small paragraph\">{tracks} chapters, total length "
              "{length} [h:m:s]</div>\r\n"
              "\t\t\t\t\t\t<div class=\"size-normal paragraph\">{description}</div>\r\n"
              "\t\t\t\t\t</div>\r\n"
              "\t\t\t\t</td>\r\n"
              "\t\t\t</tr>\r\n"
              "\t\t</table>\r\n"
              "\t</div>\r\n"
              "</body>\r\n"
              "</html>")

// The file name for the track after a mask such as "{track} - {title}", with ".mp3" and without
// a folder; the empty text when there is no track.
QString BuildFilename(const std::shared_ptr<AudioFile> &track, const QString &mask);

// The template with the track's values filled in (HTML-escaped); the empty text without a track.
QString ReplacePlaceholder(const QString &text, const std::shared_ptr<AudioFile> &track);

// Writes "index.html" into the folder, or beside the track's file when no folder is given.
// Does nothing without a track.
void WriteAudiobookInfoFile(const std::shared_ptr<AudioFile> &track, const QString &folder);

} // namespace Helpers
