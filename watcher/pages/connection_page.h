// The rules of an account's "Connection" page, apart from its controls: the two lists, what the
// page shows and enables when it opens and after each change, and what OK checks and stores. The
// Windows page only moves values between its controls and these.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dialup_networking.h"
#include "mail_account.h"
#include "prompts.h"

namespace tw {

// The dial options at the positions of their stored numbers.
constexpr int kDialOptionChoiceCount = 3;
extern const char* const kDialOptionChoices[kDialOptionChoiceCount];
// The stay-connected options at the positions of StayConnectedOption.
constexpr int kStayConnectedChoiceCount = 3;
extern const char* const kStayConnectedChoices[kStayConnectedChoiceCount];

enum class ConnectionControl {
  DialOptions,
  Entry,
  User,
  Password,
  StayConnected,
  Prompt,
  PromptSeconds,
  RedialWhenBusy,
  RedialTries,
  RedialMinutes,
  RedialSeconds
};
constexpr std::size_t kConnectionControlCount = 11;

// The page's values as its controls hold them; a list position of -1 is no selection.
struct CConnectionFields {
  int dialOption = kDialLanOnly;
  std::string entry;  // the selected phonebook entry, empty for none
  std::string user;
  std::string password;
  int stayConnected = 0;
  bool prompt = false;
  std::string promptSeconds;
  bool redialWhenBusy = false;
  std::string redialTries;
  std::string redialMinutes;
  std::string redialSeconds;
  // The stored dial-up choice could not be shown (no dial-up support or no phonebook) and the
  // user has not chosen since: OK leaves the stored dial option and entry as they are.
  bool keepStoredDialup = false;
};

struct CConnectionPageState {
  CConnectionFields fields;
  // The phonebook entries in the order the sorted list shows them.
  std::vector<std::string> entries;
  bool entriesLoaded = false;
  std::array<bool, kConnectionControlCount> enabled{};
  // Where the last step put the focus, if it moved it.
  std::optional<ConnectionControl> focus;

  bool IsEnabled(ConnectionControl control) const { return enabled[static_cast<std::size_t>(control)]; }
  void Enable(ConnectionControl control, bool on) { enabled[static_cast<std::size_t>(control)] = on; }
};

// The most characters a text field takes; 0 for the lists and check boxes.
std::size_t ConnectionTextLimit(ConnectionControl control);

// The phonebook entry a stored name selects: the first entry, in the order given, that begins
// with the name (letters compared without regard to case, as the list's own search does);
// -1 for none.
int FindEntryForName(const std::vector<std::string>& entries, const std::string& name);

// What the page shows when it opens. An account that dials but whose phonebook cannot be read
// is told so and shown as not dialling.
CConnectionPageState OpenConnectionPage(const CMailAccount& account, CDialupNetworking& dialup,
                                        CPrompts& prompts, PromptOwner owner);

// The changes while the page is open.
void ChooseRedialWhenBusy(CConnectionPageState& state, bool checked);
void ChoosePrompt(CConnectionPageState& state, bool checked);
void ChooseStayConnected(CConnectionPageState& state, int index);
// Returns whether a dial-up option is chosen afterwards (the MAPI Mailbox Setup page follows it).
bool ChooseDialOption(CConnectionPageState& state, int index, const CMailAccount& account,
                      CDialupNetworking& dialup, CPrompts& prompts, PromptOwner owner);

struct CConnectionOutcome {
  // False keeps the page open.
  bool accepted = false;
  std::optional<ConnectionControl> focus;
};

// OK: stores the fields into the account step by step, stopping at the first value that does
// not hold, then runs the account's connection validation, which asks its own questions and
// points at its own fields. A dial-up option without dial-up support stores nothing but does
// not hold the sheet open.
CConnectionOutcome AcceptConnection(const CConnectionFields& fields, CMailAccount& account,
                                    CDialupNetworking& dialup, CAccountValidation& validation,
                                    PromptOwner owner);

}  // namespace tw
