// The base of the line-oriented mail protocol clients: the connection, the command and
// reply lines, the conversation log with its secrets masked, multi-line replies and the
// reading of unfolded header lines.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "socket_connection.h"

namespace tw {

class CActivityLog;
struct CHeaderNotes;

class CProtocolClient {
 public:
  explicit CProtocolClient(CActivityLog& log) : m_log(log) {}
  virtual ~CProtocolClient() = default;
  CProtocolClient(const CProtocolClient&) = delete;
  CProtocolClient& operator=(const CProtocolClient&) = delete;

  // Every command sent and every reply line read goes to the activity log.
  bool logConversation = false;

  // The open connection, for measurements; nullptr before login and after logout.
  const CSocketConnection* CurrentConnection() const { return m_connection.get(); }
  // Tests and other transports hand over an open connection instead of connecting.
  void Attach(std::unique_ptr<CSocketConnection> connection) { m_connection = std::move(connection); }
  // Every read of this client fails after that moment (empty: no deadline), whatever the
  // server does; kept until changed, for this connection and the next.
  void SetDeadline(CDeadline deadline) { m_deadline = deadline; }

 protected:
  // While it lives, nothing of the conversation reaches the log, and shown stands there in
  // its place: for a command that carries a secret, with whatever the server answers on the
  // way (a go-ahead for a literal). Logging is put back however the scope ends.
  class CHiddenConversation {
   public:
    CHiddenConversation(CProtocolClient& client, const std::string& shown);
    ~CHiddenConversation() { m_client.logConversation = m_logging; }
    CHiddenConversation(const CHiddenConversation&) = delete;
    CHiddenConversation& operator=(const CHiddenConversation&) = delete;

   private:
    CProtocolClient& m_client;
    bool m_logging;
  };

  // Whether value holds a line break. In a command it would end the line early and let the
  // rest of the value pass for a command of its own.
  static bool HasLineBreak(std::string_view value) {
    return value.find_first_of("\r\n") != std::string_view::npos;
  }

  // Sends command and CR LF. A command holding a line break is refused before anything
  // is sent: it would let a value smuggle in a command of its own.
  void SendCommand(const std::string& command);
  // SendCommand for a command that carries a secret: the log shows shown ("PASS ****").
  void SendSecret(const std::string& command, const std::string& shown);
  // Several commands in one write, for servers that take pipelined commands; each is checked
  // and logged as SendCommand does.
  void SendCommands(const std::vector<std::string>& commands);
  // One reply line into Line().
  const std::string& ReadReplyLine();
  // The lines of a reply up to and including the one isLastLine recognises, for protocols
  // whose replies run over several lines until a line of another form ("250-" lines until
  // "250 "). A reply of more than maxLines lines ends the session.
  std::vector<std::string> ReadReply(const std::function<bool(const std::string&)>& isLastLine,
                                     std::size_t maxLines);
  // The lines of a multi-line reply (after its status line), as POP3 sends them. Only a
  // whole line "." ends the reply; every other line loses one leading dot (dot-stuffing), so
  // ".." is the text ".".
  // One line into Line(); false at the terminator.
  bool ReadBodyLine();
  // Starts ReadBodyLogicalLine on a new reply.
  void StartBody();
  // The next logical header line into Logical(): a line and its continuation lines joined
  // without separator (at most 64 KB of them kept), never reading past the terminator; false
  // at the terminator. The empty line between header and body is never continued.
  bool ReadBodyLogicalLine();
  enum class BodyLines { kPhysical, kLogical };
  // A whole multi-line reply, to its terminator, line by line: each physical line as
  // ReadBodyLine gives it, or each logical header line as ReadBodyLogicalLine does, goes to
  // onLine, the first maxLines of them only. Without tooMany the lines past those are read away
  // unseen; with it, tooMany is called at the first of them and ends the reading by throwing.
  void ReadBody(BodyLines kind, std::size_t maxLines, const std::function<void(const std::string&)>& onLine,
                const std::function<void()>& tooMany = nullptr);

  // One troubleshooting line (only when troubleshooting is logged) for what parsing the header
  // of the message with this identity noticed: charsets it could not read.
  void LogHeaderNotes(const CHeaderNotes& notes, const std::string& identity);

  const std::string& Line() const { return m_line; }
  const std::string& Logical() const { return m_logical; }
  CSocketConnection& Connection();
  CActivityLog& Log() { return m_log; }

  std::unique_ptr<CSocketConnection> m_connection;

 private:
  static void RefuseLineBreak(const std::string& command);

  CActivityLog& m_log;
  CDeadline m_deadline;
  std::string m_line;
  std::string m_nextLine;
  std::string m_logical;
  bool m_bodyLookAhead = false;  // Line() holds the next body line, already read
  bool m_bodyEnded = false;      // the terminator of the current reply was read
};

}  // namespace tw
