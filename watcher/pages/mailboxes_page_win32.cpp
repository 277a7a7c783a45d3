#include "mailboxes_page_win32.h"

#include <commctrl.h>

#include <string>
#include <utility>

#include "account_sheet_win32.h"
#include "global_settings.h"
#include "help_topics.h"
#include "icon_ids.h"
#include "icon_sheet_win32.h"
#include "mailboxes_page.h"
#include "prompts.h"
#include "resource.h"
#include "tray_images_win32.h"
#include "utf.h"

namespace tw {

namespace {

// Posted to the page by a double click: the properties run once the tree has finished with the
// click, since their OK draws the tree again and frees the item the tree is still handling.
constexpr UINT kOpenClickedItem = WM_APP + 1;
// Posted by a key in the tree (its virtual key in wParam), for the same reason: the tree may
// still hold the item it was on when its key notification returns.
constexpr UINT kRunTreeKey = WM_APP + 2;

// Tree items carry their place: icon index in the high word, account index + 1 in the low
// word (0 for the icon item itself).
LPARAM ItemParam(std::size_t icon, std::size_t accountPlusOne) {
  return static_cast<LPARAM>((icon << 16) | accountPlusOne);
}

CMailboxSelection SelectionOf(LPARAM param) {
  const auto value = static_cast<std::size_t>(param);
  const std::size_t icon = value >> 16, account = value & 0xFFFF;
  return account == 0 ? CMailboxSelection::OfIcon(icon) : CMailboxSelection::OfAccount(icon, account - 1);
}

// The dialog manager keeps Enter for the sheet's OK button; the tree takes it, so that Enter
// opens the selected item's properties as a double click does.
LRESULT CALLBACK TreeWantsEnter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                                DWORD_PTR /*data*/) {
  if (msg == WM_GETDLGCODE && lParam) {
    const MSG* key = reinterpret_cast<const MSG*>(lParam);
    if (key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
      return DefSubclassProc(hwnd, msg, wParam, lParam) | DLGC_WANTALLKEYS;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

class CMailboxesPage : public CPropertyPageBase {
 public:
  CMailboxesPage(CPropertiesWorkingCopy& copy, CPageServices& services)
      : CPropertyPageBase(HELP_TOPIC_MAILBOXES), m_copy(copy), m_services(services) {}
  ~CMailboxesPage() override {
    if (m_images) ImageList_Destroy(m_images);
  }

 protected:
  BOOL OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void RunTreeKey(WORD key);
  bool OnSetActive() override;
  bool OnKillActive() override { return Leave(); }
  bool OnApply() override { return Leave(); }

 private:
  HWND Tree() const { return Item(IDC_MAILBOXES_TREE); }
  PromptOwner Owner() const { return reinterpret_cast<PromptOwner>(Handle()); }
  void LoadMissingImages();
  void Show();
  void UpdateButtons();
  bool Leave();
  void NewIcon();
  void AddAccount();
  void Properties();
  void Act(CMailboxSelection after);
  // The tree's accounts, the names a new or renamed account must differ from.
  std::unique_ptr<CAccountList> NamesInUse() const;

  CPropertiesWorkingCopy& m_copy;
  CPageServices& m_services;
  CMailboxTree m_tree;
  CMailboxSelection m_selection;
  CMailboxKey m_clicked;  // the item a double click is to open
  HIMAGELIST m_images = nullptr;
  bool m_showing = false;
};

BOOL CMailboxesPage::OnInit() {
  m_tree.Fill(m_copy.icons, m_copy.accounts);
  LoadMissingImages();
  m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
  TreeView_SetImageList(Tree(), m_images, TVSIL_NORMAL);
  SetWindowSubclass(Tree(), TreeWantsEnter, 0, 0);
  m_selection = m_tree.IconCount() > 0 ? CMailboxSelection::OfIcon(0) : CMailboxSelection::Nothing();
  Show();
  return TRUE;
}

void CMailboxesPage::LoadMissingImages() {
  for (std::size_t i = 0; i < m_tree.IconCount(); ++i) {
    if (!m_tree.Icon(i).images) LoadIconImages(m_tree.Icon(i), m_services.module);
  }
}

// The tree is drawn again from the model after every edit: the model holds the order, the
// names and the images, so the tree never has to be patched item by item.
void CMailboxesPage::Show() {
  m_showing = true;
  HWND tree = Tree();
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(tree);
  ImageList_RemoveAll(m_images);
  HICON accountImage = static_cast<HICON>(
      LoadImageW(m_services.module, MAKEINTRESOURCEW(IDI_ACCOUNT_ITEM), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  ImageList_AddIcon(m_images, accountImage);
  HTREEITEM selected = nullptr;
  for (std::size_t i = 0; i < m_tree.IconCount(); ++i) {
    // Image i + 1 is icon i's normal image as its colours make it.
    CUniqueIcon normal = ImageForPreview(m_tree.Icon(i), static_cast<int>(TrayImage::Normal));
    ImageList_AddIcon(m_images, normal ? normal.Get() : accountImage);

    std::wstring name = Widen(m_tree.Icon(i).name);
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = &name[0];
    insert.item.iImage = insert.item.iSelectedImage = static_cast<int>(i + 1);
    insert.item.lParam = ItemParam(i, 0);
    HTREEITEM iconItem = TreeView_InsertItem(tree, &insert);
    if (m_selection == CMailboxSelection::OfIcon(i)) selected = iconItem;

    for (std::size_t a = 0; a < m_tree.AccountCount(i); ++a) {
      std::wstring accountName = Widen(m_tree.Account(i, a).name);
      TVINSERTSTRUCTW child{};
      child.hParent = iconItem;
      child.hInsertAfter = TVI_LAST;
      child.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
      child.item.pszText = &accountName[0];
      child.item.iImage = child.item.iSelectedImage = 0;
      child.item.lParam = ItemParam(i, a + 1);
      child.item.state = m_tree.IsDefault(i, a) ? TVIS_BOLD : 0;
      child.item.stateMask = TVIS_BOLD;
      HTREEITEM accountItem = TreeView_InsertItem(tree, &child);
      if (m_selection == CMailboxSelection::OfAccount(i, a)) selected = accountItem;
    }
    TreeView_Expand(tree, iconItem, TVE_EXPAND);
  }
  if (accountImage) DestroyIcon(accountImage);
  if (!selected) m_selection = CMailboxSelection::Nothing();
  TreeView_SelectItem(tree, selected);
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(tree, nullptr, TRUE);
  m_showing = false;
  UpdateButtons();
}

void CMailboxesPage::UpdateButtons() {
  const CMailboxButtons buttons = m_tree.ButtonsFor(m_selection);
  EnableItem(IDC_MAILBOXES_NEW_ICON, buttons.newIcon);
  EnableItem(IDC_MAILBOXES_ADD_ACCOUNT, buttons.addAccount);
  EnableItem(IDC_MAILBOXES_UP, buttons.up);
  EnableItem(IDC_MAILBOXES_DOWN, buttons.down);
  EnableItem(IDC_MAILBOXES_REMOVE, buttons.remove);
  EnableItem(IDC_MAILBOXES_PROPERTIES, buttons.properties);
}

void CMailboxesPage::Act(CMailboxSelection after) {
  m_selection = after;
  Show();
}

void CMailboxesPage::NewIcon() {
  auto icon = std::make_unique<CMailIcon>();
  LoadIconImages(*icon, m_services.module);
  Act(m_tree.InsertIcon(m_selection, std::move(icon)));
  Properties();
}

std::unique_ptr<CAccountList> CMailboxesPage::NamesInUse() const {
  auto names = std::make_unique<CAccountList>(false);
  m_tree.ShareAccounts(*names);
  return names;
}

void CMailboxesPage::AddAccount() {
  if (m_selection.kind == CMailboxSelection::Kind::None) return;
  bool imported = false;
  std::unique_ptr<CMailAccount> account = NewAccount(Handle(), m_services, imported);
  if (!account || !SetUpNew(Handle(), *account, !imported, m_services, NamesInUse().get())) return;
  m_copy.accounts.Append(account->Clone());
  Act(m_tree.InsertAccount(m_selection, std::move(account)));
}

void CMailboxesPage::Properties() {
  const CMailboxSelection selection = m_selection;
  if (selection.kind == CMailboxSelection::Kind::None) return;
  CMailIcon& icon = m_tree.Icon(selection.icon);
  if (selection.kind == CMailboxSelection::Kind::Account) {
    if (!icon.password.empty() && !m_services.askIconPassword(icon)) return;
    std::unique_ptr<CMailAccount> edited = m_tree.Account(selection.icon, selection.account).Clone();
    if (!EditProperties(Handle(), *edited, m_services, NamesInUse().get())) return;
    Act(m_tree.Edited(selection, std::move(edited)));
    return;
  }
  const std::vector<CMailAccount*> accounts = m_tree.AccountsOf(selection.icon);
  icon.accountIds.clear();
  for (const CMailAccount* account : accounts) icon.AddAccountId(account->id);
  if (!EditIconProperties(Handle(), icon, accounts, m_services)) return;
  m_tree.MarkChanged();
  Act(selection);
}

bool CMailboxesPage::OnCommand(int id, int code, HWND /*control*/) {
  if (code != BN_CLICKED) return false;
  switch (id) {
    case IDC_MAILBOXES_NEW_ICON: NewIcon(); return true;
    case IDC_MAILBOXES_ADD_ACCOUNT: AddAccount(); return true;
    case IDC_MAILBOXES_UP: Act(m_tree.MoveUp(m_selection)); return true;
    case IDC_MAILBOXES_DOWN: Act(m_tree.MoveDown(m_selection)); return true;
    case IDC_MAILBOXES_REMOVE: Act(m_tree.Remove(m_selection, m_services.prompts, Owner())); return true;
    case IDC_MAILBOXES_PROPERTIES: Properties(); return true;
    default: return false;
  }
}

bool CMailboxesPage::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.idFrom == IDC_MAILBOXES_TREE) {
    switch (header.code) {
      case TVN_SELCHANGEDW: {
        if (m_showing) return false;
        const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
        m_selection =
            change.itemNew.hItem ? SelectionOf(change.itemNew.lParam) : CMailboxSelection::Nothing();
        UpdateButtons();
        return false;
      }
      case TVN_KEYDOWN: {
        const auto& key = reinterpret_cast<const NMTVKEYDOWN&>(header);
        if (key.wVKey == VK_INSERT || key.wVKey == VK_DELETE || key.wVKey == VK_RETURN)
          PostMessageW(Handle(), kRunTreeKey, key.wVKey, 0);
        result = 0;
        return true;
      }
      case NM_DBLCLK: {
        // Only a double click on an item (whose first click selected it) opens its properties.
        const DWORD position = GetMessagePos();
        TVHITTESTINFO hit{};
        hit.pt = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
        ScreenToClient(header.hwndFrom, &hit.pt);
        HTREEITEM item = TreeView_HitTest(header.hwndFrom, &hit);
        TVITEMW clicked{};
        clicked.mask = TVIF_PARAM;
        clicked.hItem = item;
        if (item && (hit.flags & TVHT_ONITEM) && TreeView_GetItem(header.hwndFrom, &clicked)) {
          m_clicked = m_tree.KeyOf(SelectionOf(clicked.lParam));
          PostMessageW(Handle(), kOpenClickedItem, 0, 0);
        }
        result = 0;
        return true;
      }
      default: return false;
    }
  }
  if (header.code == PSN_QUERYCANCEL) {
    result = m_tree.ConfirmCancel(m_services.prompts, Owner()) ? FALSE : TRUE;
    return true;
  }
  return CPropertyPageBase::OnNotify(header, result);
}

bool CMailboxesPage::OnMessage(UINT msg, WPARAM wParam, LPARAM /*lParam*/) {
  if (msg == kRunTreeKey) {
    RunTreeKey(static_cast<WORD>(wParam));
    return true;
  }
  if (msg != kOpenClickedItem) return false;
  const CMailboxSelection clicked = m_tree.Find(m_clicked);
  m_clicked = {};
  if (clicked.kind == CMailboxSelection::Kind::None) return true;
  Act(clicked);
  Properties();
  return true;
}

void CMailboxesPage::RunTreeKey(WORD key) {
  const CMailboxButtons buttons = m_tree.ButtonsFor(m_selection);
  if (key == VK_INSERT) {
    if (m_selection.kind == CMailboxSelection::Kind::Account && buttons.addAccount)
      AddAccount();
    else if (m_selection.kind == CMailboxSelection::Kind::Icon)
      NewIcon();
  } else if (key == VK_DELETE && m_selection.kind != CMailboxSelection::Kind::None) {
    // An icon that may not go is refused with its reason.
    Act(m_tree.Remove(m_selection, m_services.prompts, Owner()));
  } else if (key == VK_RETURN) {
    Properties();
  }
}

bool CMailboxesPage::OnSetActive() {
  m_services.settings.lastPropPage = 0;
  // Other pages change the working copy's accounts too (their start-up check marks): the
  // clones shown here follow, so that the next commit does not put old values back.
  if (!m_tree.Pending()) {
    m_selection = m_tree.Refresh(m_copy.icons, m_copy.accounts, m_selection);
    LoadMissingImages();
    Show();
  }
  return true;
}

bool CMailboxesPage::Leave() {
  if (!m_tree.Pending()) return true;
  HWND sheet = GetParent(Handle());
  EnableWindow(sheet, FALSE);
  CPageForwardPrompts prompts(*this, m_services.prompts);
  const bool committed = m_tree.Commit(m_copy, prompts, Owner());
  EnableWindow(sheet, TRUE);
  if (!committed) SetFocus(Tree());
  return committed;
}

}  // namespace

std::unique_ptr<CPropertyPageBase> MakeMailboxesPage(CPropertiesWorkingCopy& copy, CPageServices& services) {
  return std::make_unique<CMailboxesPage>(copy, services);
}

}  // namespace tw
