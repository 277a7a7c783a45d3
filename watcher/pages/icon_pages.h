// The rules of the icon property sheet's "Security" and "Mouse Actions" pages, apart from their
// controls: what each shows, what OK checks, and what it writes into the icon.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string>

#include "mail_icon.h"
#include "prompts.h"

namespace tw {

// Security page.
struct CIconSecurityFields {
  std::string password;
  std::string confirmation;
  bool promptRunMailCompose = false;
  bool promptEnvelopeHeaders = false;
  bool promptEnvelopeActions = false;
  bool promptProperties = false;
};

// The most UTF-16 units the password and its confirmation take: what the icon's record keeps.
constexpr std::size_t kIconPasswordLimit = TextLimit(CMailIcon::kPasswordCapacity);

// The icon's password and prompts, with the confirmation empty.
CIconSecurityFields OpenIconSecurity(const CMailIcon& icon);

// OK: a prompt asks for a password of at least 3 characters, and a new password must be
// confirmed; an unchanged one needs no confirmation. A refusal is told to the user and writes
// nothing; the page then puts the focus on the password. True when written into the icon.
bool AcceptIconSecurity(const CIconSecurityFields& fields, CMailIcon& icon, CPrompts& prompts,
                        PromptOwner owner);

// Mouse Actions page.
constexpr int kMouseActionCount = 7;
// The actions at the positions of their stored numbers.
extern const char* const kMouseActionNames[kMouseActionCount];

struct CMouseActionList {
  const char* label;
  MouseGesture gesture;  // which of the icon's actions the list edits
};
constexpr int kMouseActionListCount = 6;
// The page's lists, top to bottom.
extern const CMouseActionList kMouseActionLists[kMouseActionListCount];

// The list positions, one per gesture in the icon's order; -1 where the stored action is none
// of the seven.
struct CMouseActionFields {
  int selections[kMouseActionListCount] = {-1, -1, -1, -1, -1, -1};
};

CMouseActionFields OpenMouseActions(const CMailIcon& icon);
// A list without a selection leaves its action as it was.
void AcceptMouseActions(const CMouseActionFields& fields, CMailIcon& icon);

}  // namespace tw
