/*
 * Builds the icon sheet's Security page (a password, its confirmation and four prompt check boxes)
 * and its Mouse Actions page (six gesture drop-downs). Each page copies the icon when it is built,
 * fills its controls from that copy in OnInit, and in OnApply reads the controls back and hands
 * them to the matching Accept function, which writes into the copy. Each page then copies only the
 * members it edits into the icon it was given. The security page can refuse OK and keeps focus on
 * the password box; the mouse page always accepts. The two Make functions are the only way the
 * pages leave this file.
 */
#include "icon_pages_win32.h"

#include "help_topics.h"
#include "icon_pages.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// Ties a check box to the bool member of CIconSecurityFields it shows, so OnInit and OnApply walk
// one table in both directions.
struct CPromptBox {
  int id;
  bool CIconSecurityFields::*flag;
};
// A new prompt box needs only a row here, because both loops read this table.
constexpr CPromptBox kPromptBoxes[] = {
    {IDC_ICON_SEC_PROMPT_RUN_MAIL, &CIconSecurityFields::promptRunMailCompose},
    {IDC_ICON_SEC_PROMPT_HEADERS, &CIconSecurityFields::promptEnvelopeHeaders},
    {IDC_ICON_SEC_PROMPT_ENVELOPE, &CIconSecurityFields::promptEnvelopeActions},
    {IDC_ICON_SEC_PROMPT_PROPERTIES, &CIconSecurityFields::promptProperties},
};

// m_copy is the working record: AcceptIconSecurity writes into it, and m_icon changes only after
// that call succeeds.
class CIconSecurityPage : public CPropertyPageBase {
 public:
  CIconSecurityPage(CMailIcon& icon, CPageServices& services)
      : CPropertyPageBase(HELP_TOPIC_ICON_SECURITY), m_icon(icon), m_copy(icon), m_services(services) {}

 protected:
  BOOL OnInit() override {
    LimitItemText(IDC_ICON_SEC_PASSWORD, kIconPasswordLimit);
    LimitItemText(IDC_ICON_SEC_CONFIRM, kIconPasswordLimit);
    // Reads from the page's copy, which matches the icon as it was when the page was built.
    const CIconSecurityFields fields = OpenIconSecurity(m_copy);
    SetItemText(IDC_ICON_SEC_PASSWORD, fields.password);
    SetItemText(IDC_ICON_SEC_CONFIRM, fields.confirmation);
    for (const CPromptBox& box : kPromptBoxes) SetItemChecked(box.id, fields.*box.flag);
    return TRUE;
  }

  bool OnApply() override {
    CIconSecurityFields fields;
    fields.password = SecretItemText(IDC_ICON_SEC_PASSWORD);
    fields.confirmation = SecretItemText(IDC_ICON_SEC_CONFIRM);
    // Reads through the same table as OnInit, so each box goes back into the flag it was filled
    // from.
    for (const CPromptBox& box : kPromptBoxes) fields.*box.flag = IsItemChecked(box.id);
    CPageForwardPrompts prompts(*this, m_services.prompts);
    // On false the page keeps the sheet open on itself and moves focus to the password box; m_icon
    // has not been touched at this point.
    if (!AcceptIconSecurity(fields, m_copy, prompts, reinterpret_cast<PromptOwner>(Handle()))) {
      FocusItem(IDC_ICON_SEC_PASSWORD);
      return false;
    }
    // Only the password and the four prompt flags go back, because every page shares one icon.
    // Copying the whole m_copy, taken at construction, would overwrite what the other pages wrote.
    m_icon.password = m_copy.password;
    m_icon.promptRunMailCompose = m_copy.promptRunMailCompose;
    m_icon.promptEnvelopeHeaders = m_copy.promptEnvelopeHeaders;
    m_icon.promptEnvelopeActions = m_copy.promptEnvelopeActions;
    m_icon.promptProperties = m_copy.promptProperties;
    return true;
  }

 private:
  CMailIcon& m_icon;
  CMailIcon m_copy;
  CPageServices& m_services;
};

// The lists of kMouseActionLists, top to bottom.
constexpr int kMouseListIds[kMouseActionListCount] = {
    IDC_ICON_MOUSE_DOUBLE_CLICK, IDC_ICON_MOUSE_SHIFT_DOUBLE_CLICK, IDC_ICON_MOUSE_CTRL_DOUBLE_CLICK,
    IDC_ICON_MOUSE_CLICK,        IDC_ICON_MOUSE_SHIFT_CLICK,        IDC_ICON_MOUSE_CTRL_CLICK};

class CMouseActionsPage : public CPropertyPageBase {
 public:
  CMouseActionsPage(CMailIcon& icon)
      : CPropertyPageBase(HELP_TOPIC_ICON_MOUSE_ACTIONS), m_icon(icon), m_copy(icon) {}

 protected:
  BOOL OnInit() override {
    const CMouseActionFields fields = OpenMouseActions(m_copy);
    // The label controls have consecutive ids from IDC_ICON_MOUSE_LABEL_FIRST, one for each entry
    // of kMouseActionLists.
    for (int list = 0; list < kMouseActionListCount; ++list) {
      SetItemText(IDC_ICON_MOUSE_LABEL_FIRST + list, kMouseActionLists[list].label);
      const int id = kMouseListIds[list];
      // Every list gets all of kMouseActionNames in order, so a list's selection index is a
      // position in that array.
      for (const char* name : kMouseActionNames)
        SendDlgItemMessageW(Handle(), id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(name).c_str()));
      // The selection comes from the gesture slot of the list, not from the list's position, so
      // the lists can be ordered differently from the gestures.
      SendDlgItemMessageW(Handle(), id, CB_SETCURSEL,
                          static_cast<WPARAM>(fields.selections[GestureSlot(list)]), 0);
    }
    return TRUE;
  }

  bool OnApply() override {
    CMouseActionFields fields;
    for (int list = 0; list < kMouseActionListCount; ++list)
      fields.selections[GestureSlot(list)] =
          static_cast<int>(SendDlgItemMessageW(Handle(), kMouseListIds[list], CB_GETCURSEL, 0, 0));
    AcceptMouseActions(fields, m_copy);
    // Copies only the mouse actions back into the shared icon, for the same reason as the security
    // page.
    for (int slot = 0; slot < kMouseActionListCount; ++slot)
      m_icon.mouseActions[slot] = m_copy.mouseActions[slot];
    return true;
  }

 private:
  static int GestureSlot(int list) { return static_cast<int>(kMouseActionLists[list].gesture); }

  CMailIcon& m_icon;
  CMailIcon m_copy;
};

}  // namespace

std::unique_ptr<CPropertyPageBase> MakeIconSecurityPage(CMailIcon& icon, CPageServices& services) {
  return std::make_unique<CIconSecurityPage>(icon, services);
}
// The services are not used by this page.
std::unique_ptr<CPropertyPageBase> MakeIconMouseActionsPage(CMailIcon& icon, CPageServices&) {
  return std::make_unique<CMouseActionsPage>(icon);
}

}  // namespace tw
