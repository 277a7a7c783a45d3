/*
 * Turns the stored notification options and the message and icon lists into what the envelope list
 * shows: visible columns with their widths, row keys, cell text and images, and the command a key
 * gives. Settings are read by VisibleEnvelopeColumns and IsListedInEnvelope, and written back by
 * StoreEnvelopeWidths and ClickEnvelopeHeader. CEnvelopeRows keeps message keys only, and
 * EnvelopeRowToSelect picks a row from them after a refill. CEnvelopeLocks holds the locked icons
 * from Rebuild until Unlock removes them, and the lock LockOf reports drives both EnvelopeImage
 * and EnvelopeCell. Text fields reach a cell only through EnvelopeCellText.
 */
#include "envelope_view.h"

#include <algorithm>

#include "command_ids.h"
#include "utf.h"

namespace tw {

namespace {

// Enter reaches the dialog as IDOK.
constexpr unsigned kEnterCommand = 1;

// Valid data columns are 0 to kEnvelopeDataColumns - 1; each array lookup by data column in this
// file is preceded by this test or an equal one.
bool IsDataColumn(std::int32_t column) {
  return column >= 0 && column < kEnvelopeDataColumns;
}

// C0 controls, DEL and the C1 range 0x80 to 0x9F; 0xA0 and above pass, so a no-break space stays.
bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

const char* EnvelopeColumnCaption(int dataColumn) {
  static const char* const kCaptions[kEnvelopeDataColumns] = {"Account", "From", "Subject", "Received",
                                                              "Size"};
  // Any number outside 0 to 4 gives an empty caption instead of reading past the table.
  return dataColumn >= 0 && dataColumn < kEnvelopeDataColumns ? kCaptions[dataColumn] : "";
}

std::vector<CEnvelopeColumn> VisibleEnvelopeColumns(const CDefaultNotification& settings) {
  std::vector<CEnvelopeColumn> columns;
  // Marks data columns already taken, so a later slot repeating one is skipped and the first slot
  // showing it wins.
  bool shown[kEnvelopeDataColumns] = {};
  for (int slot = 0; slot < kEnvelopeColumnSlots; ++slot) {
    const std::int32_t column = settings.EnvelopeColumn[slot];
    if (!settings.EnvelopeColumnVisible[slot] || !IsDataColumn(column) || shown[column]) continue;
    shown[column] = true;
    // The width comes from EnvelopeWidth by data column, not by slot: with the default slots, slot
    // 0 shows data column 1 and so takes EnvelopeWidth[1].
    columns.push_back({column, settings.EnvelopeWidth[column]});
  }
  return columns;
}

void StoreEnvelopeWidths(CDefaultNotification& settings, const std::vector<CEnvelopeColumn>& columns,
                         const std::vector<int>& widths) {
  // Only pairs both vectors have are used. Example: columns 1, 2, 4, 0 with widths 120, 0, 1, -1
  // store 120 in column 1 and 1 in column 4, while 0 and -1 leave columns 2 and 0 as they were.
  const std::size_t count = std::min(columns.size(), widths.size());
  for (std::size_t i = 0; i < count; ++i)
    if (widths[i] >= 1 && IsDataColumn(columns[i].dataColumn))
      settings.EnvelopeWidth[columns[i].dataColumn] = widths[i];
}

std::string EnvelopeSizeText(std::int64_t bytes) {
  // Whole kilobytes rounded down, negatives clamped to 0 first. Anything under 1024 bytes gives k
  // 0, shown as 1 KB rather than 0 KB; 2047 gives k 1, also 1 KB. From 1024 KB the MB count is
  // rounded down too: 2621440 bytes is 2560 KB, so 2 MB.
  const std::int64_t k = std::max<std::int64_t>(bytes, 0) / 1024;
  if (k == 0) return "1 KB";
  if (k < 1024) return std::to_string(k) + " KB";
  return std::to_string(k / 1024) + " MB";
}

std::string EnvelopeCellText(std::string_view raw) {
  std::string cell;
  // A character takes at most four UTF-8 bytes, so this covers a full cell of ordinary characters
  // without reserving for the whole of a huge field.
  cell.reserve(std::min(raw.size(), kEnvelopeCellMaxChars * 4));
  std::size_t chars = 0;
  // Stops at the bound, so even a huge field costs no more than one cell's worth of work.
  for (std::size_t i = 0; i < raw.size() && chars < kEnvelopeCellMaxChars; ++chars) {
    // Only DecodeUtf8 moves i, and chars counts decoded characters, so the bound is in characters:
    // 50000 two-byte characters yield 256 of them, 512 bytes.
    const char32_t cp = DecodeUtf8(raw, i);
    // Each control character becomes one space, so CR LF becomes two spaces and a field cannot
    // break the line it is shown on.
    AppendUtf8(cell, IsControl(cp) ? U' ' : cp);
  }
  return cell;
}

bool IsListedInEnvelope(const CMessageSummary& message, const CDefaultNotification& settings) {
  // Any state not named here falls to default and is not listed.
  switch (message.state) {
    case MessageState::New:
    case MessageState::Notified: return true;
    case MessageState::Old: return settings.EIShowUnread != 0;
    default: return false;
  }
}

// Keeps, in icon-list order, only icons with either prompt set. The pointers are not owned and
// stay usable only while the icon list keeps those icons. Order matters because LockOf and Unlock
// both act on the first holder.
void CEnvelopeLocks::Rebuild(const CIconList& icons) {
  m_icons.clear();
  for (std::size_t i = 0; i < icons.Count(); ++i) {
    const CMailIcon* icon = icons.At(i);
    if (icon->promptEnvelopeHeaders || icon->promptEnvelopeActions) m_icons.push_back(icon);
  }
}

EnvelopeLock CEnvelopeLocks::LockOf(const std::string& accountId) const {
  for (const CMailIcon* icon : m_icons)
    if (icon->HoldsAccount(accountId))
      return icon->promptEnvelopeHeaders ? EnvelopeLock::Headers : EnvelopeLock::Commands;
  return EnvelopeLock::None;
}

bool CEnvelopeLocks::Unlock(const std::string& accountId, const IconPasswordPrompt& ask) {
  // locked records that some icon holds the account and given that one prompt succeeded; prompts
  // go in list order and stop at the first yes, so later holders are never asked.
  bool locked = false;
  bool given = false;
  for (const CMailIcon* icon : m_icons) {
    if (!icon->HoldsAccount(accountId)) continue;
    locked = true;
    if (ask(*icon)) {
      given = true;
      break;
    }
  }
  // No holder means no prompt and nothing to remove.
  if (!locked) return true;
  // When every holder refuses, the list is left as it was and the account stays locked.
  if (!given) return false;
  // One password clears every holder of the account, including those never asked; other accounts
  // those icons held lose that lock too, so LockOf for them can change.
  m_icons.erase(std::remove_if(m_icons.begin(), m_icons.end(),
                               [&](const CMailIcon* icon) { return icon->HoldsAccount(accountId); }),
                m_icons.end());
  return true;
}

int EnvelopeImage(const CMessageSummary& message, EnvelopeLock lock) {
  // Checked from strongest down: a lock beats previewed, and previewed beats attachments.
  if (lock != EnvelopeLock::None) return kEnvelopeImageLocked;
  if (message.previewed) return kEnvelopeImagePreviewed;
  if (message.attachmentCount > 0) return kEnvelopeImageAttachments;
  return kEnvelopeImagePlain;
}

std::string EnvelopeCell(const CMessageSummary& message, int dataColumn, EnvelopeLock lock,
                         const CAccountFacts& accounts) {
  if (!IsDataColumn(dataColumn)) return std::string();
  // Handled before the lock test, so even a headers-locked row shows its account; an account
  // FindName no longer knows shows empty.
  if (dataColumn == kEnvelopeColumnAccount) {
    const std::string* name = accounts.FindName(message.accountId);
    return name ? EnvelopeCellText(*name) : std::string();
  }
  // Only a Headers lock hides fields; a Commands lock shows the message as usual.
  if (lock == EnvelopeLock::Headers)
    return dataColumn == kEnvelopeColumnSubject ? "This message is locked" : std::string(50, '-');
  switch (dataColumn) {
    case kEnvelopeColumnFrom:
      // An empty name falls back to the address, but a name of blanks counts as a name and is
      // kept.
      return EnvelopeCellText(message.from.name.empty() ? message.from.address : message.from.name);
    case kEnvelopeColumnSubject: return EnvelopeCellText(message.subject);
    case kEnvelopeColumnReceived: return EnvelopeCellText(message.dateReceived);
    // The data column was validated above, so only the size column reaches here.
    default: return EnvelopeSizeText(message.size);
  }
}

void ClickEnvelopeHeader(CDefaultNotification& settings, int dataColumn) {
  // Compared before SortColumn is overwritten: a different column starts ascending (1), the same
  // column flips. Clicking Subject twice gives 1, then 0.
  settings.SortAscending = dataColumn != settings.SortColumn ? 1 : (settings.SortAscending ? 0 : 1);
  settings.SortColumn = dataColumn;
}

void CEnvelopeRows::Fill(const CMessageList& messages, const CDefaultNotification& settings) {
  m_rows.clear();
  // Reserves for every message even though some are skipped; rows keep message-list order.
  m_rows.reserve(messages.Count());
  for (std::size_t i = 0; i < messages.Count(); ++i) {
    CMessageSummary* message = messages.At(i);
    if (IsListedInEnvelope(*message, settings)) m_rows.push_back(CMessageKey::Of(*message));
  }
}

int CEnvelopeRows::Find(const CMessageKey& key) const {
  // An empty key matches nothing, so the scan is skipped; otherwise both account and identity must
  // match, since one identity can appear under two accounts.
  if (key.Empty()) return -1;
  for (std::size_t row = 0; row < m_rows.size(); ++row)
    if (m_rows[row].accountId == key.accountId && m_rows[row].identity == key.identity)
      return static_cast<int>(row);
  return -1;
}

void CEnvelopeRows::Remove(std::size_t row) {
  // A row past the end is ignored.
  if (row < m_rows.size()) m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
}

std::string EnvelopeBusyText(const std::string& action, const std::string& account) {
  return "Unable to " + action + " now: " + account +
         " is busy with a check or another message action. Try again when it has ended.";
}

int EnvelopeRowToSelect(const CEnvelopeRows& rows, const CMessageKey& remembered) {
  if (rows.Count() == 0) return -1;
  const int row = rows.Find(remembered);
  // A key no longer listed falls back to the first row rather than to no selection.
  return row >= 0 ? row : 0;
}

unsigned EnvelopeKeyCommand(unsigned virtualKey, bool ctrl, bool shift) {
  constexpr unsigned kDeleteKey = 0x2E;
  // Delete gives its command whatever modifiers are held.
  if (virtualKey == kDeleteKey) return ID_ENVELOPE_DELETE;
  // Without Ctrl no letter gives a command.
  if (!ctrl) return 0;
  // Only Hide and Reply have a shifted form; Ctrl+Shift with any other letter is no command
  // rather than its unshifted one, so a slipped Shift never runs something unasked.
  if (shift) {
    switch (virtualKey) {
      case 'H': return ID_ENVELOPE_HIDE_ALL;
      case 'R': return ID_ENVELOPE_REPLY_ALL;
      default: return 0;
    }
  }
  switch (virtualKey) {
    case 'C': return ID_ENVELOPE_COMMANDS;
    case 'F': return ID_ENVELOPE_FORWARD;
    case 'H': return ID_ENVELOPE_HIDE;
    case 'M': return ID_ENVELOPE_RUN_MAIL;
    case 'N': return ID_ENVELOPE_COMPOSE;
    case 'O': return ID_ENVELOPE_OPTIONS;
    case 'P': return ID_ENVELOPE_PRINT;
    case 'R': return ID_ENVELOPE_REPLY;
    case 'U': return ID_ENVELOPE_UNHIDE_ALL;
    default: return 0;
  }
}

bool IsGuardedEnvelopeCommand(unsigned command) {
  switch (command) {
    // Commands not named here, such as ID_ENVELOPE_UNHIDE_ALL, ID_ENVELOPE_COMPOSE and
    // ID_ENVELOPE_OPTIONS, are never refused by the guard.
    case kEnterCommand:
    case ID_ENVELOPE_PREVIEW:
    case ID_ENVELOPE_DELETE_BUTTON:
    case ID_ENVELOPE_DELETE:
    case ID_ENVELOPE_HIDE_BUTTON:
    case ID_ENVELOPE_HIDE:
    case ID_ENVELOPE_HIDE_ALL:
    case ID_ENVELOPE_REPLY:
    case ID_ENVELOPE_REPLY_ALL:
    case ID_ENVELOPE_FORWARD:
    case ID_ENVELOPE_PRINT: return true;
    default: return false;
  }
}

}  // namespace tw
