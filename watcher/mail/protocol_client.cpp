/*
 * Implements the shared conversation engine of the mail clients. Commands go out through
 * SendCommand, SendSecret or SendCommands; each is checked for line breaks and logged, unless a
 * CHiddenConversation has turned logging off. Reply lines come back through ReadReplyLine into
 * m_line, and ReadReply and ReadBodyLine are built on it. ReadBodyLogicalLine and ReadBody are
 * built on ReadBodyLine in turn. Connection applies the stored deadline before each use, so a
 * deadline set before Attach also binds the connection attached later. ReadBodyLogicalLine keeps a
 * one-line look-ahead between calls, so StartBody must come before its first call on each reply.
 */
#include "protocol_client.h"

#include "activity_log.h"
#include "header_parsers.h"
#include "mail_exceptions.h"
#include "text.h"

namespace tw {

void CProtocolClient::RefuseLineBreak(const std::string& command) {
  if (HasLineBreak(command)) {
    throw CSocketException(CSocketException::kWrite,
                           "A command for the mail server contains a line break and was not sent.");
  }
}

CProtocolClient::CHiddenConversation::CHiddenConversation(CProtocolClient& client, const std::string& shown)
    : m_client(client), m_logging(client.logConversation) {
  // The earlier logging state is saved and the destructor puts it back, so nested hidden scopes
  // unwind correctly. shown is logged only when the conversation was being logged.
  if (m_logging) m_client.m_log.AddInformation(shown);
  m_client.logConversation = false;
}

void CProtocolClient::LogHeaderNotes(const CHeaderNotes& notes, const std::string& identity) {
  // With two unknown charsets "x-a" and "x-b", the line reads "unknown charset x-a, x-b".
  if (notes.unknownCharsets.empty() || !m_log.Troubleshooting()) return;
  std::string names;
  for (const std::string& name : notes.unknownCharsets) names += (names.empty() ? "" : ", ") + name;
  m_log.AddInformation("Message " + CutChars(identity, 40) + ": unknown charset " + names +
                       " in its header, read as Windows-1252");
}

CSocketConnection& CProtocolClient::Connection() {
  if (!m_connection) throw CSocketException(CSocketException::kGeneral, "Not connected to the mail server.");
  // The deadline is compared on every call, so a SetDeadline between reads takes effect on the
  // next read.
  if (m_connection->Deadline() != m_deadline) m_connection->SetDeadline(m_deadline);
  return *m_connection;
}

void CProtocolClient::SendCommand(const std::string& command) {
  // The check comes before logging, so a refused command never reaches the log.
  RefuseLineBreak(command);
  if (logConversation) m_log.AddInformation(command);
  Connection().WriteString(command + "\r\n");
}

void CProtocolClient::SendSecret(const std::string& command, const std::string& shown) {
  CHiddenConversation hidden(*this, shown);
  SendCommand(command);
}

void CProtocolClient::SendCommands(const std::vector<std::string>& commands) {
  std::string flight;
  for (const auto& command : commands) {
    // Every command is checked before anything is written, so one command with a line break keeps
    // the whole batch from being sent.
    RefuseLineBreak(command);
    if (logConversation) m_log.AddInformation(command);
    flight += command + "\r\n";
  }
  // An empty list writes nothing.
  if (!flight.empty()) Connection().WriteString(flight);
}

const std::string& CProtocolClient::ReadReplyLine() {
  // Read beside the last line and swapped in, so a failed read leaves Line() as it was and
  // neither string is allocated anew.
  Connection().ReadLine(m_nextLine, CSocketConnection::kMaxLine);
  m_line.swap(m_nextLine);
  // This logs after the swap, so the log shows the line just read.
  if (logConversation) m_log.AddInformation(m_line);
  return m_line;
}

std::vector<std::string> CProtocolClient::ReadReply(const std::function<bool(const std::string&)>& isLastLine,
                                                    std::size_t maxLines) {
  std::vector<std::string> lines;
  for (;;) {
    // The bound is checked before each read. With maxLines 2, the third line stays unread on the
    // connection after the throw.
    if (lines.size() >= maxLines) {
      throw CSocketException(CSocketException::kGeneral,
                             FormatText("The mail server sent a reply of more than %lu lines.",
                                        static_cast<unsigned long>(maxLines)));
    }
    lines.push_back(ReadReplyLine());
    if (isLastLine(lines.back())) return lines;
  }
}

bool CProtocolClient::ReadBodyLine() {
  ReadReplyLine();
  // "." alone ends the reply, ".." becomes ".", and an empty line stays empty.
  if (m_line.size() == 1 && m_line[0] == '.') return false;
  if (!m_line.empty() && m_line[0] == '.') m_line.erase(0, 1);
  return true;
}

void CProtocolClient::StartBody() {
  m_bodyLookAhead = false;
  m_bodyEnded = false;
}

bool CProtocolClient::ReadBodyLogicalLine() {
  m_logical.clear();
  // After the terminator, further calls return false without reading, so they never take lines of
  // the next reply.
  if (m_bodyEnded) return false;
  if (!m_bodyLookAhead && !ReadBodyLine()) {
    m_bodyEnded = true;
    return false;
  }
  m_bodyLookAhead = false;
  m_logical.assign(m_line);
  // An empty line is returned without reading on, so the blank line between header and body never
  // absorbs a following indented line.
  if (m_logical.empty()) return true;
  for (;;) {
    if (!ReadBodyLine()) {
      m_bodyEnded = true;
      return true;
    }
    // For "A: 1", "\tfolded", "..dot", the first call reads "A: 1", unfolds "\tfolded" onto it,
    // and reads ".dot". ".dot" does not continue, so it stays in Line() as look-ahead and the call
    // returns "A: 1\tfolded".
    if (!ContinuesField(m_line)) {
      m_bodyLookAhead = true;
      return true;
    }
    Unfold(m_logical, m_line);
  }
}

void CProtocolClient::ReadBody(BodyLines kind, std::size_t maxLines,
                               const std::function<void(const std::string&)>& onLine,
                               const std::function<void()>& tooMany) {
  const bool logical = kind == BodyLines::kLogical;
  if (logical) StartBody();
  std::size_t lines = 0;
  // The loop always runs to the terminator. With maxLines 0, every line is read away unseen unless
  // tooMany throws.
  while (logical ? ReadBodyLogicalLine() : ReadBodyLine()) {
    if (lines < maxLines) {
      ++lines;
      onLine(logical ? m_logical : m_line);
    } else if (tooMany) {
      tooMany();
    }
  }
}

}  // namespace tw
