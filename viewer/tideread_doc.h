// The viewer's document: one message file as the watcher wrote it, the texts of its header pane,
// the body it shows and the page made of that body. Everything in the file is a stranger's: the
// page never carries anything that runs, and remote content stays out of it until asked for.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

namespace tw::viewer {

// The header pane's texts, UTF-8; empty for a header the message lacks.
struct CHeaderTexts {
  std::string from;
  std::string received;
  std::string to;
  std::string cc;
  std::string subject;
};

// How a received date is turned into local time and written (tests give their own zone).
struct CDateFormatting {
  std::function<bool(std::time_t utc, std::tm& local)> toLocal;  // empty: the machine's zone
};

class CTidereadDoc {
 public:
  // A message file larger than this is refused with a clear text rather than read.
  static constexpr std::size_t kMaxMessageBytes = std::size_t{64} << 20;

  // Reads and parses the file and builds its page with the font size text ("+0", "2" ... "6").
  // False with the text to show when the file cannot be read (or is too large); the document
  // then stays as it was.
  bool Open(const std::string& path, const std::string& fontSize, std::string& error,
            const CDateFormatting& dates = CDateFormatting());
  // The same over a message text already in memory (tests, fuzzing).
  void OpenText(const std::string& messageText, const std::string& fontSize,
                const CDateFormatting& dates = CDateFormatting());
  void OpenText(std::string&& messageText, const std::string& fontSize,
                const CDateFormatting& dates = CDateFormatting());
  // Empties the message text.
  void DeleteContents();

  const CHeaderTexts& Headers() const { return m_headers; }
  // Whether the message has a Subject: only then does it name the window.
  bool HasSubject() const { return m_hasSubject; }
  // The whole message as read, lines joined with CR LF.
  const std::string& MessageText() const { return m_messageText; }
  // The body that went into the page (the converted text of a plain body, the HTML itself).
  const std::string& ShownText() const { return m_shownText; }
  // The page to display, UTF-8, with remote content left out unless ShowRemoteContent was asked.
  const std::string& Page() const { return m_page; }
  // Whether the page left remote content (images, style sheets, frames from the network) out.
  bool RemoteContentBlocked() const { return m_remoteBlocked; }
  // Builds the page again with the remote content of this message let in.
  void ShowRemoteContent();

  // Save As: the shown text, or the whole message as read when wholeMessage (Ctrl held).
  bool Save(const std::string& path, bool wholeMessage) const;

 private:
  // The page again from the chosen body (kept for an HTML body, whose page can change).
  void BuildPage();

  std::string m_messageText;
  std::string m_body;  // the chosen body, UTF-8
  std::string m_shownText;
  std::string m_page;
  std::string m_fontSize = "+0";
  CHeaderTexts m_headers;
  bool m_hasSubject = false;
  bool m_html = false;
  bool m_remoteBlocked = false;
  bool m_remoteShown = false;
};

}  // namespace tw::viewer
