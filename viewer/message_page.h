// The page the viewer shows: plain text made into HTML, and the rules that keep a stranger's
// HTML from running anything or reaching the network.
#pragma once

#include <cstddef>
#include <string>

namespace tw::viewer {

// Plain text to the page's HTML body: escaping, line breaks, tabs, and links for web addresses.
std::string PlainTextToHtml(const std::string& text);
// Every address with a known prefix ("http://", "mailto:", ...) becomes a link to itself.
std::string LinkUrls(const std::string& html);
// The whole page of a plain-text body at the font size ("+0", "2" ... "6").
std::string PlainTextPage(const std::string& text, const std::string& fontSize);
// The same page around a text PlainTextToHtml already converted.
std::string PlainTextPageOf(const std::string& convertedText, const std::string& fontSize);

// The first line of every page: the page is UTF-8 whatever the message's own charset was. The
// byte-order mark is what the browser control goes by: it is told to ignore the <meta>.
inline constexpr char kPageCharsetLine[] =
    "\xEF\xBB\xBF<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";

// How many bytes from the start of text PlainTextToHtml turns into at most budget bytes
// (escapes, line breaks, tabs and links all counted).
std::size_t PlainTextFitting(const std::string& text, std::size_t budget);

// What is left of an HTML body once nothing in it can run: no scripts, event attributes,
// "javascript:" addresses, <meta refresh>, <object>, <embed>, <applet>, <iframe>, <frame>,
// <form> controls or <base>. Unless allowRemote, references that would load from the network
// (images, style sheets, backgrounds) are left out too; remoteFound tells whether there were any.
// The result stays within about maxSize bytes: where the next piece would pass it, the text
// ends and cut is set.
std::string SafeHtml(const std::string& html, bool allowRemote, bool& remoteFound,
                     std::size_t maxSize = std::string::npos, bool* cut = nullptr);

// Whether a clicked link may be handed to the system: http, https, mailto and news only.
bool IsOpenableLink(const std::string& url);

}  // namespace tw::viewer
