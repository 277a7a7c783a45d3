// What the Envelope Information window shows, apart from its controls: the columns and their
// slots, the rows for the options in force, each cell's text and image, the locked icons, the
// sort a header click asks for, the selection kept across a reload and the command guard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail_icon.h"
#include "message_list.h"
#include "message_summary.h"
#include "notification.h"

namespace tw {

// Data columns, by number.
constexpr int kEnvelopeColumnAccount = 0;
constexpr int kEnvelopeColumnFrom = 1;
constexpr int kEnvelopeColumnSubject = 2;
constexpr int kEnvelopeColumnReceived = 3;
constexpr int kEnvelopeColumnSize = 4;
constexpr int kEnvelopeDataColumns = 5;

// "Account", "From", "Subject", "Received", "Size"; "" for any other number.
const char* EnvelopeColumnCaption(int dataColumn);

// One column of the list: the data column a visible slot shows and that data column's stored
// width (-1: sized to its content).
struct CEnvelopeColumn {
  int dataColumn = 0;
  std::int32_t width = -1;
};

// The visible slots in slot order. A slot whose stored data column names no column is not
// shown, nor a second slot showing a data column already shown.
std::vector<CEnvelopeColumn> VisibleEnvelopeColumns(const CDefaultNotification& settings);

// On close: widths[i] is the width of columns[i]; widths of at least 1 are stored in
// EnvelopeWidth of their data column, the others leave it as it was.
void StoreEnvelopeWidths(CDefaultNotification& settings, const std::vector<CEnvelopeColumn>& columns,
                         const std::vector<int>& widths);

// "1 KB" up to 2047 bytes, "%ld KB" below 1 MB, "%ld MB" from there; negative sizes count as 0.
std::string EnvelopeSizeText(std::int64_t bytes);

// A cell is shown, never run: at most this many characters, every control character (line ends
// and tabs too) a space, invalid UTF-8 replaced, a text of only white space left as it is.
constexpr std::size_t kEnvelopeCellMaxChars = 256;
std::string EnvelopeCellText(std::string_view raw);

// New and Notified messages are listed, Old ones too when EIShowUnread is set; Unconfirmed,
// Hidden and Removed never.
bool IsListedInEnvelope(const CMessageSummary& message, const CDefaultNotification& settings);

enum class EnvelopeLock { None, Headers, Commands };

// The icons that ask for their password before envelope headers or commands, rebuilt each time
// the window is made; an icon leaves the list once a password was given for an account it holds.
class CEnvelopeLocks {
 public:
  void Rebuild(const CIconList& icons);
  // From the first locked icon holding the account: Headers when it asks before headers,
  // otherwise Commands; None when no locked icon holds it.
  EnvelopeLock LockOf(const std::string& accountId) const;
  // The password step: each locked icon holding the account asks in turn until one is given;
  // then every locked icon holding the account leaves the list. False when none was given (or
  // true at once when the account is not locked).
  bool Unlock(const std::string& accountId, const IconPasswordPrompt& ask);
  std::size_t Count() const { return m_icons.size(); }

 private:
  std::vector<const CMailIcon*> m_icons;
};

// Image list positions: 0 plain, 1 attachments, 2 previewed, 3 locked; the last true wins.
constexpr int kEnvelopeImagePlain = 0;
constexpr int kEnvelopeImageAttachments = 1;
constexpr int kEnvelopeImagePreviewed = 2;
constexpr int kEnvelopeImageLocked = 3;
int EnvelopeImage(const CMessageSummary& message, EnvelopeLock lock);

// A cell's text, already passed through EnvelopeCellText. A message locked before its headers
// shows its account name, "This message is locked" as subject and 50 "-" elsewhere.
std::string EnvelopeCell(const CMessageSummary& message, int dataColumn, EnvelopeLock lock,
                         const CAccountFacts& accounts);

// A click on the header of a column showing dataColumn: ascending when the column changes,
// otherwise the order turns round; the column becomes the sort column.
void ClickEnvelopeHeader(CDefaultNotification& settings, int dataColumn);

// The list's rows: the keys of the listed messages in message-list order, filled in one pass.
// Rows hold keys, never records: the window outlives message loops in which a check may
// destroy any record, so each use looks its message up again.
class CEnvelopeRows {
 public:
  void Fill(const CMessageList& messages, const CDefaultNotification& settings);
  std::size_t Count() const { return m_rows.size(); }
  // The row's key, or null past the end.
  const CMessageKey* At(std::size_t row) const { return row < m_rows.size() ? &m_rows[row] : nullptr; }
  // The row of the message with that key, or -1.
  int Find(const CMessageKey& key) const;
  void Remove(std::size_t row);
  void Clear() { m_rows.clear(); }

 private:
  std::vector<CMessageKey> m_rows;
};

// The box of a message action refused while a check or another action uses the account's
// mailbox; action in the words of "Unable to %s now", as in "delete the message".
std::string EnvelopeBusyText(const std::string& action, const std::string& account);

// The row to select after a reload: the remembered message's when it is still listed, otherwise
// the first; -1 when there is no row.
int EnvelopeRowToSelect(const CEnvelopeRows& rows, const CMessageKey& remembered);

// Commands that act on messages are refused for half a second after a check ends, so a key
// pressed for the old list does not land on the new one.
class CEnvelopeCommandGuard {
 public:
  static constexpr std::uint64_t kQuietMs = 500;
  void CheckEnded(std::uint64_t nowMs) {
    m_ended = true;
    m_endedMs = nowMs;
  }
  bool Refuses(std::uint64_t nowMs) const { return m_ended && nowMs - m_endedMs < kQuietMs; }

 private:
  bool m_ended = false;
  std::uint64_t m_endedMs = 0;
};

// The command a key pressed in the list gives (Delete, Ctrl with C F H M N O P R U, Ctrl+Shift
// with H and R), 0 for any other key. Virtual-key codes: Delete 0x2E, letters their capitals.
unsigned EnvelopeKeyCommand(unsigned virtualKey, bool ctrl, bool shift);

// Whether the command is refused by the guard (the guard column of the command table, Enter
// included).
bool IsGuardedEnvelopeCommand(unsigned command);

}  // namespace tw
