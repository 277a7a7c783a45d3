/*
 * Implements the Connection page's rules on plain data, with no window involved.
 * OpenConnectionPage fills a CConnectionPageState from the account's dial option and dial-up
 * settings, and for a dialling account it reads and sorts the phonebook. The Choose functions then
 * change that state's fields and enabled flags as the user acts. AcceptConnection parses the final
 * fields and writes them into the account. The entriesLoaded flag keeps the phonebook to one read
 * per page, and keepStoredDialup (set when opening could not show the stored choice, cleared by
 * any new dial choice) tells OK to leave that choice alone.
 */
#include "connection_page.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>

#include "text.h"
#include "text_fit.h"

namespace tw {

// Indexed by the stored dial option number, so each constant such as kDialLanOnly names its own
// text.
const char* const kDialOptionChoices[kDialOptionChoiceCount] = {
    "Dial-up -- Default connection only", "Dial-up -- any connection", "LAN -- Do not dial"};
const char* const kStayConnectedChoices[kStayConnectedChoiceCount] = {"if new mail", "always", "never"};

namespace {

constexpr const char* kInputErrorCaption = "Tidewatch Input Error";
constexpr const char* kNoDialupSupport =
    "Unable to load Dial-up Networking Support or Tidedial.dll. Check that they are installed";

// Neither kDialLanOnly nor the no-selection value -1 counts as dial-up.
bool IsDialupOption(int index) {
  return index == kDialDefaultConnectionOnly || index == kDialAnyConnection;
}

// A stored value outside 0 to count-1 shows as no selection. For example, 3 with a count of 3
// gives -1.
int ListPosition(std::int32_t value, int count) {
  return value >= 0 && value < count ? static_cast<int>(value) : -1;
}

// A whole decimal number as the page's number fields read it: surrounding spaces allowed, a
// minus sign only where signed is asked for, nothing else; none outside 32 bits.
std::optional<std::int64_t> ParseNumberText(const std::string& text, bool allowSign) {
  // Examples: " 42 " gives 42; "-5" gives -5 only when signed; "11O" fails at the trailing O; ""
  // and "-" fail for lack of digits.
  std::size_t at = 0;
  while (at < text.size() && IsSpaceAscii(text[at])) ++at;
  bool negative = false;
  if (allowSign && at < text.size() && text[at] == '-') {
    negative = true;
    ++at;
  }
  const std::size_t digitsStart = at;
  std::int64_t value = 0;
  // The signed limit is 2147483647, or 2147483648 after a minus so that -2147483648 fits. Unsigned
  // allows up to 4294967295, so a signed result always fits the int32 casts made later.
  const std::int64_t most = allowSign
                                ? std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0)
                                : std::int64_t{std::numeric_limits<std::uint32_t>::max()};
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    // Checked after every digit, so the value never grows past ten times the limit plus 9, well
    // inside int64.
    if (value > most) return std::nullopt;
  }
  if (at == digitsStart) return std::nullopt;
  while (at < text.size() && IsSpaceAscii(text[at])) ++at;
  if (at != text.size()) return std::nullopt;
  return negative ? -value : value;
}

bool ListEntries(CConnectionPageState& state, CDialupNetworking& dialup) {
  std::vector<std::string> entries;
  // On failure the state's entries are left as they were.
  if (!dialup.ListPhonebookEntries(entries)) return false;
  // The entry list is sorted; the rules see the entries in the order it shows them.
  std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    // Orders without regard to ASCII case, and entries equal apart from case keep their listed
    // order. For example, {"work vpn", "Home", "Work"} becomes {"Home", "Work", "work vpn"}.
    return ToLowerAscii(a) < ToLowerAscii(b);
  });
  state.entries = std::move(entries);
  return true;
}

void SelectEntry(CConnectionPageState& state, const std::string& name) {
  const int found = FindEntryForName(state.entries, name);
  // A name that no entry begins with leaves the entry empty, meaning no selection.
  state.fields.entry = found < 0 ? std::string() : state.entries[static_cast<std::size_t>(found)];
}

void EnableRedialNumbers(CConnectionPageState& state, bool on) {
  for (ConnectionControl c :
       {ConnectionControl::RedialTries, ConnectionControl::RedialMinutes, ConnectionControl::RedialSeconds})
    state.Enable(c, on);
}

// Everything that only matters when the account dials.
void EnableDialupControls(CConnectionPageState& state, bool on, bool withPrompt) {
  // withPrompt decides whether the two prompt controls follow as well. Opening with a readable
  // phonebook passes false, so its stay-connected enabling stands. The redial numbers come on only
  // while redial-when-busy is checked. DialOptions is never touched, so it stays enabled.
  for (ConnectionControl c : {ConnectionControl::User, ConnectionControl::Password, ConnectionControl::Entry,
                              ConnectionControl::StayConnected, ConnectionControl::RedialWhenBusy})
    state.Enable(c, on);
  if (withPrompt) {
    state.Enable(ConnectionControl::Prompt, on);
    state.Enable(ConnectionControl::PromptSeconds, on);
  }
  EnableRedialNumbers(state, on && state.fields.redialWhenBusy);
}

void FallBackToLan(CConnectionPageState& state) {
  EnableDialupControls(state, false, true);
  state.fields.dialOption = kDialLanOnly;
}

// Puts the focus on the field and keeps the page.
CConnectionOutcome Refuse(CPrompts& prompts, PromptOwner owner, const std::string& text,
                          ConnectionControl field) {
  // The outcome's accepted stays false, which keeps the page open with the focus on the field.
  prompts.Message(owner, text, kInputErrorCaption, PromptButtons::Ok, PromptIcon::Error);
  CConnectionOutcome outcome;
  outcome.focus = field;
  return outcome;
}

}  // namespace

std::size_t ConnectionTextLimit(ConnectionControl control) {
  switch (control) {
    // Text fields take their limit from the record's capacity; the lists and check boxes fall to
    // the default of 0.
    case ConnectionControl::User: return TextLimit(CDialupSettings::kUserCapacity);
    case ConnectionControl::Password: return TextLimit(CDialupSettings::kPasswordCapacity);
    case ConnectionControl::Entry: return TextLimit(CDialupSettings::kEntryCapacity);
    case ConnectionControl::RedialTries:
    case ConnectionControl::RedialMinutes:
    // Two digits cover the refused limits checked on OK (10, 59, 59).
    case ConnectionControl::RedialSeconds: return 2;
    case ConnectionControl::PromptSeconds: return 4;
    default: return 0;
  }
}

int FindEntryForName(const std::vector<std::string>& entries, const std::string& name) {
  const std::string wanted = ToLowerAscii(name);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (ToLowerAscii(entries[i]).compare(0, wanted.size(), wanted) == 0) return static_cast<int>(i);
  return -1;
}

CConnectionPageState OpenConnectionPage(const CMailAccount& account, CDialupNetworking& dialup,
                                        CPrompts& prompts, PromptOwner owner) {
  CConnectionPageState state;
  const CDialupSettings& settings = account.dialup;
  CConnectionFields& fields = state.fields;
  // A stored number outside the list becomes -1, showing no selection.
  fields.dialOption = ListPosition(account.dialOption, kDialOptionChoiceCount);
  fields.stayConnected = ListPosition(settings.stayConnectedOption, kStayConnectedChoiceCount);
  fields.user = settings.rasUser;
  fields.password = settings.rasPassword;
  fields.redialWhenBusy = settings.redialWhenBusy;
  fields.redialTries = std::to_string(settings.redialTries);
  fields.redialMinutes = std::to_string(settings.redialMinutes);
  fields.redialSeconds = std::to_string(settings.redialSeconds);
  fields.promptSeconds = std::to_string(settings.stayConnectedPromptSecs);
  // A nonzero stored prompt time is what checks the prompt box.
  fields.prompt = settings.stayConnectedPromptSecs != 0;

  // Everything starts enabled, and the steps below only switch controls off. DialOptions stays
  // enabled on every path.
  state.enabled.fill(true);
  EnableRedialNumbers(state, fields.redialWhenBusy);
  // The prompt controls start enabled only for "if new mail", and the seconds field also needs a
  // nonzero time.
  const bool mayPrompt =
      settings.stayConnectedOption == static_cast<std::int32_t>(StayConnectedOption::IfNewMail);
  state.Enable(ConnectionControl::Prompt, mayPrompt);
  state.Enable(ConnectionControl::PromptSeconds, mayPrompt && settings.stayConnectedPromptSecs != 0);

  // Any stored value other than kDialLanOnly counts as dialling, including one outside the list.
  const bool dials = account.dialOption != kDialLanOnly;
  // Short-circuits, so a LAN account never reads the phonebook.
  if (dials && ListEntries(state, dialup)) {
    state.entriesLoaded = true;
    EnableDialupControls(state, true, false);
    SelectEntry(state, settings.rasEntry);
    return state;
  }
  // Reached for LAN, or for a dialling account whose phonebook could not be read. Only DialOptions
  // remains enabled.
  EnableDialupControls(state, false, true);
  if (dials) {
    prompts.Message(owner,
                    "Unable to get Dial up Networking Phonebook Entries.\nDial up Networking may not be "
                    "installed",
                    "Tidewatch", PromptButtons::Ok, PromptIcon::Information);
    fields.dialOption = kDialLanOnly;
    // The page now shows LAN, but OK must not store that over the dialling choice the user never
    // saw.
    fields.keepStoredDialup = true;
    state.focus = ConnectionControl::DialOptions;
  }
  return state;
}

void ChooseRedialWhenBusy(CConnectionPageState& state, bool checked) {
  state.fields.redialWhenBusy = checked;
  EnableRedialNumbers(state, checked);
}

void ChoosePrompt(CConnectionPageState& state, bool checked) {
  state.fields.prompt = checked;
  state.Enable(ConnectionControl::PromptSeconds, checked);
}

void ChooseStayConnected(CConnectionPageState& state, int index) {
  state.fields.stayConnected = index;
  // "If new mail" checks the prompt again when the seconds text holds a nonzero number. It never
  // unchecks it, and unreadable text leaves it as it was.
  if (index == static_cast<int>(StayConnectedOption::IfNewMail)) {
    const std::optional<std::int64_t> seconds = ParseNumberText(state.fields.promptSeconds, true);
    if (seconds && *seconds != 0) state.fields.prompt = true;
  }
  // An index outside the list is stored but leaves the enabling unchanged.
  if (index < 0 || index >= kStayConnectedChoiceCount) return;
  // "Always" and "if new mail" both enable the seconds field even when the prompt is unchecked;
  // "never" disables both controls.
  const bool on = index != static_cast<int>(StayConnectedOption::Never);
  state.Enable(ConnectionControl::Prompt, on);
  state.Enable(ConnectionControl::PromptSeconds, on);
}

bool ChooseDialOption(CConnectionPageState& state, int index, const CMailAccount& account,
                      CDialupNetworking& dialup, CPrompts& prompts, PromptOwner owner) {
  state.focus.reset();
  state.fields.dialOption = index;
  // Any choice is the user's own, so OK will store it.
  state.fields.keepStoredDialup = false;
  // Support is checked before the phonebook, so without support the phonebook is not read.
  if (IsDialupOption(index) && !dialup.Available()) {
    prompts.Message(owner, kNoDialupSupport, kInputErrorCaption, PromptButtons::Ok, PromptIcon::Error);
    state.fields.dialOption = kDialLanOnly;
  }
  // LAN, or -1 for no selection, disables every dial-up control and returns false without a
  // message.
  if (!IsDialupOption(state.fields.dialOption)) {
    EnableDialupControls(state, false, true);
    return false;
  }
  // The phonebook is read at most once per page. Once loaded, returning to dial-up keeps whichever
  // entry the user selected earlier.
  if (!state.entriesLoaded) {
    if (!ListEntries(state, dialup)) {
      // The message comes after the fallback and uses the information icon, unlike the
      // missing-support error above.
      FallBackToLan(state);
      prompts.Message(
          owner,
          "Unable to get Dial up Networking Phonebook Entries.\nDial up Networking or Tidedial.dll "
          "may not be installed",
          "Tidewatch", PromptButtons::Ok, PromptIcon::Information);
      return false;
    }
    SelectEntry(state, account.dialup.rasEntry);
  }
  state.entriesLoaded = true;
  // Choosing dial-up enables the prompt controls whatever the stay-connected option says.
  EnableDialupControls(state, true, true);
  return true;
}

CConnectionOutcome AcceptConnection(const CConnectionFields& fields, CMailAccount& account,
                                    CDialupNetworking& dialup, CAccountValidation& validation,
                                    PromptOwner owner) {
  CPrompts& prompts = validation.prompts;
  // Any value other than LAN counts here, including -1. Nothing is stored, yet accepted is true,
  // so the sheet may close.
  if (fields.dialOption != kDialLanOnly && !dialup.Available()) {
    prompts.Message(owner, std::string(kNoDialupSupport) + ".", kInputErrorCaption, PromptButtons::Ok,
                    PromptIcon::Error);
    CConnectionOutcome outcome;
    outcome.accepted = true;
    outcome.focus = ConnectionControl::DialOptions;
    return outcome;
  }
  // This is stored before the checks below, so a refused number still leaves the new dial option
  // stored.
  if (!fields.keepStoredDialup) account.SetDialOption(fields.dialOption);

  // Unsigned parsing refuses a minus sign, so "-1" is refused along with "" and "11".
  const std::optional<std::int64_t> tries = ParseNumberText(fields.redialTries, false);
  if (!tries || *tries > 10)
    return Refuse(prompts, owner, "Retry times must be >= 0 and <= 10", ConnectionControl::RedialTries);
  const std::optional<std::int64_t> minutes = ParseNumberText(fields.redialMinutes, false);
  if (!minutes || *minutes > 59)
    return Refuse(prompts, owner, "Retry minutes must be >= 0 and <= 59", ConnectionControl::RedialMinutes);
  const std::optional<std::int64_t> seconds = ParseNumberText(fields.redialSeconds, false);
  if (!seconds || *seconds > 59)
    return Refuse(prompts, owner, "Retry seconds must be >= 0 and <= 59", ConnectionControl::RedialSeconds);

  // An entry from the list can be longer than the record keeps; it is refused, never cut.
  using D = CDialupSettings;
  const std::tuple<const std::string*, std::size_t, ConnectionControl> texts[] = {
      {&fields.entry, D::kEntryCapacity, ConnectionControl::Entry},
      {&fields.user, D::kUserCapacity, ConnectionControl::User},
      {&fields.password, D::kPasswordCapacity, ConnectionControl::Password}};
  // Checked in the order entry, user, password; the first text that does not fit is refused.
  for (const auto& [text, capacity, control] : texts)
    if (!TextFits(*text, capacity)) return Refuse(prompts, owner, TextTooLongMessage(capacity), control);

  CDialupSettings& settings = account.dialup;
  // These are stored before the prompt seconds are checked. A refused prompt time leaves them
  // stored, but leaves the prompt time, entry, user and password as they were.
  settings.redialWhenBusy = fields.redialWhenBusy;
  settings.redialTries = static_cast<std::int32_t>(*tries);
  settings.redialMinutes = static_cast<std::int32_t>(*minutes);
  settings.redialSeconds = static_cast<std::int32_t>(*seconds);
  settings.stayConnectedOption = fields.stayConnected;

  // Without the prompt the Stay Connected question is never asked.
  std::int32_t promptSeconds = 0;
  if (fields.prompt) {
    // Signed parsing, so a negative time such as "-5" is accepted and stored. When the prompt is
    // unchecked, its text is ignored and 0 is stored.
    const std::optional<std::int64_t> typed = ParseNumberText(fields.promptSeconds, true);
    if (!typed)
      return Refuse(prompts, owner, "Invalid number of seconds entered", ConnectionControl::PromptSeconds);
    promptSeconds = static_cast<std::int32_t>(*typed);
  }
  settings.stayConnectedPromptSecs = promptSeconds;

  // The entry list was never read, so the page holds no entry to store; and values the user
  // could not see are not questioned either.
  if (!fields.keepStoredDialup) settings.rasEntry = fields.entry;
  settings.rasUser = fields.user;
  settings.rasPassword = fields.password;

  CConnectionOutcome outcome;
  // When the stored choice was kept, the account's validation is skipped, so it asks no questions
  // about values the page could not show.
  outcome.accepted = fields.keepStoredDialup || account.ValidateConnection(validation);
  return outcome;
}

}  // namespace tw
