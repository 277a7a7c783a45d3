/*
 * Helpers a test program uses to run the real program and inspect it from outside. They start and
 * stop it through the started-program helpers, prepare and read its per-user registry settings,
 * find its windows by process, class and title, and read its list views across the process
 * boundary. CRunningWatcher ties these together: its constructor starts the program and answers
 * the first-start dialogs in order, and later calls post commands to the main window it found.
 * Reading another process's list view needs the request and the text buffer in that process's
 * memory, which CRemoteBlock allocates, fills and reads back for the Remote helpers. Window
 * searches poll through WaitForWindow, so each returns null after its timeout rather than failing.
 */
#include "watcher_driver.h"

#include <commctrl.h>

#include <algorithm>

#include "password_scrambler.h"
#include "resource.h"
#include "utf.h"

namespace tw::testing {

namespace {
// Compared exactly against the child texts of a message box, so any change of wording on either
// side makes the first-start wait run into its timeout.
const wchar_t kNoAccounts[] =
    L"Tidewatch is unable to initialize any accounts. Make sure account settings are correct.";

// A block of memory in the process that owns a window, freed with the object. Both processes
// are built for the same platform, so the control structures have the same layout.
class CRemoteBlock {
 public:
  // Opens the owning process with only the rights to allocate, read and write, then commits size
  // bytes there; when either step fails, Ok reports false.
  CRemoteBlock(HWND window, std::size_t size) : m_size(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (m_process)
      m_address = VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  // The block is freed before the process handle that the free needs is closed.
  ~CRemoteBlock() {
    if (m_address) VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
    if (m_process) CloseHandle(m_process);
  }
  CRemoteBlock(const CRemoteBlock&) = delete;
  CRemoteBlock& operator=(const CRemoteBlock&) = delete;

  bool Ok() const { return m_address != nullptr; }
  void* Address() const { return m_address; }
  template <typename T>
  T* At(std::size_t offset) const {
    // The pointer is valid only in the owning process: it is handed to that process inside a
    // message and never dereferenced here.
    return reinterpret_cast<T*>(static_cast<char*>(m_address) + offset);
  }
  // Any range past the allocated size is refused before the other process is touched, e.g. a
  // 4-byte write at offset m_size - 2.
  bool Write(const void* data, std::size_t size, std::size_t offset = 0) const {
    return offset + size <= m_size &&
           WriteProcessMemory(m_process, static_cast<char*>(m_address) + offset, data, size, nullptr);
  }
  bool Read(void* data, std::size_t size, std::size_t offset = 0) const {
    return offset + size <= m_size &&
           ReadProcessMemory(m_process, static_cast<char*>(m_address) + offset, data, size, nullptr);
  }

 private:
  HANDLE m_process = nullptr;
  void* m_address = nullptr;
  std::size_t m_size;
};

}  // namespace

// Needs the exact class name and the whole title; the first such window is returned.
HWND FindMainWindow(const std::wstring& title) {
  return FindWindowW(L"Tidewatch", title.c_str());
}

// Counts every top-level window with that class and title, in any process, where FindMainWindow
// returns just one.
int CountMainWindows(const std::wstring& title) {
  int n = 0;
  for (HWND h : TopLevelWindows())
    if (ClassName(h) == L"Tidewatch" && WindowText(h) == title) ++n;
  return n;
}

HWND FindProcessDialog(DWORD processId, const std::wstring& caption) {
  std::vector<HWND> found = FindProcessDialogs(processId, caption);
  return found.empty() ? nullptr : found.front();
}

std::vector<HWND> FindProcessDialogs(DWORD processId, const std::wstring& caption) {
  std::vector<HWND> found;
  for (HWND h : TopLevelWindows()) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    // Only visible standard dialog windows of that process whose own title equals caption exactly.
    if (pid == processId && ClassName(h) == L"#32770" && IsWindowVisible(h) && WindowText(h) == caption)
      found.push_back(h);
  }
  return found;
}

std::wstring InstanceRoot(const std::wstring& instance) {
  const std::wstring root = L"Software\\Copperbeck\\Tidewatch 2.0";
  // An empty instance gives the root key itself; an instance "a" gives the root followed by "\a".
  return instance.empty() ? root : root + L"\\" + instance;
}

bool KeyExists(const std::wstring& path) {
  CUniqueRegKey key;
  return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

void DeleteTree(const std::wstring& path) {
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
}

void SetEmptySchedule(const std::wstring& root) {
  DWORD zero = 0;
  // Writes Count 0 below the Schedule subkey, creating the subkey when it is absent.
  RegSetKeyValueW(HKEY_CURRENT_USER, (root + L"\\Schedule").c_str(), L"Count", REG_DWORD, &zero, sizeof zero);
}

bool SetNumber(const std::wstring& path, const wchar_t* name, DWORD value) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &value, sizeof value) ==
         ERROR_SUCCESS;
}

bool SetText(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

long ReadNumber(const std::wstring& path, const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  LONG rc = RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
  // -1 covers both a missing value and a value of another type, since only REG_DWORD is accepted.
  return rc == ERROR_SUCCESS ? static_cast<long>(value) : -1L;
}

std::wstring ReadText(const std::wstring& path, const wchar_t* name) {
  wchar_t value[256] = {};
  DWORD size = sizeof value;
  LONG rc = RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size);
  // Any failure, including a value of another type or a text too long for the 256-character
  // buffer, yields the marker text.
  return rc == ERROR_SUCCESS ? value : L"<missing>";
}

DWORD ReadValueType(const std::wstring& path, const wchar_t* name) {
  DWORD type = REG_NONE;
  // Only the type is asked for, with no data buffer; REG_NONE is the starting value, returned when
  // the call sets none.
  RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY, &type, nullptr, nullptr);
  return type;
}

std::wstring StoredPassword(const std::string& password) {
  return AnsiText(ScramblePassword(password));
}

bool WriteInstanceWithAccount(const std::wstring& root, const CStoredAccount& a) {
  // The old tree goes first, so no value from an earlier test survives next to the fresh account.
  DeleteTree(root);
  SetEmptySchedule(root);
  const std::wstring accounts = root + L"\\Accounts";
  const std::wstring account = accounts + L"\\Account0";
  // The && chain stops at the first refused value and leaves the rest unwritten; Count 1 and
  // NextID 2 fit the single account whose ID is "1".
  bool ok = SetNumber(root, L"Schema", 250) && SetNumber(accounts, L"Count", 1) &&
            SetNumber(accounts, L"NextID", 2) && SetNumber(account, L"MailSystemType", a.mailSystemType) &&
            SetText(account, L"ID", L"1") && SetText(account, L"Name", a.name) &&
            SetText(account, L"MailServer", Widen(a.host)) &&
            SetNumber(account, L"Port", static_cast<DWORD>(a.port)) &&
            SetText(account, L"Profile", Widen(a.user)) &&
            SetText(account, L"MailPassword", a.storedPassword);
  // Written only when nonzero, so the default 0 leaves the value absent.
  if (ok && a.mailVendor != 0) ok = SetNumber(account, L"MailVendor", a.mailVendor);
  return ok;
}

bool RequestCheckNow(const std::wstring& instance) {
  CStartedProgram second = StartProgram(L"Tidewatch.exe", L"mailbox=" + instance + L" checknow");
  DWORD code = 12345;
  // The code is checked only when the second copy ended within kExitTimeout, and only exit code 0
  // counts as success.
  return second.WaitForExit(kExitTimeout, &code) && code == 0;
}

CRunningWatcher::CRunningWatcher(const std::wstring& arguments, const std::wstring& title,
                                 bool firstStartMessage)
    : m_program(StartProgram(L"Tidewatch.exe", arguments)), m_title(title) {
  DWORD pid = m_program.processId;
  // With accounts stored no first-start dialogs appear, so only the main window is awaited.
  if (!firstStartMessage) {
    m_window = WaitForWindow([&] { return FindMainWindow(m_title); }, kStartTimeout);
    // A sent message is handled only once the window's creation has returned and the
    // message loop runs, so the start-up work is done after this.
    DWORD_PTR ignored = 0;
    if (m_window) SendMessageTimeoutW(m_window, WM_NULL, 0, 0, SMTO_NORMAL, kStartTimeout, &ignored);
    return;
  }
  // A start without accounts first offers to create one; declining it leads to the message.
  HWND create =
      WaitForWindow([&] { return FindProcessDialog(pid, L"Create New Mail Account"); }, kStartTimeout);
  // Posted rather than sent, so this thread never blocks inside the dialog's own handling; each
  // step waits for the next window instead.
  if (create) PostMessageW(create, WM_COMMAND, IDCANCEL, 0);
  HWND box = WaitForWindow(
      [&] {
        // Only a message box of this process with exactly that text is accepted, so a box of
        // another copy is left alone.
        return FindMessageBox(kNoAccounts, [&](HWND h) {
          DWORD p = 0;
          GetWindowThreadProcessId(h, &p);
          return p == pid;
        });
      },
      kStartTimeout);
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  // Then the properties open, as they do for a user who set up nothing; cancelling them changes
  // nothing.
  HWND properties =
      WaitForWindow([&] { return FindProcessDialog(pid, L"Tidewatch Properties"); }, kStartTimeout);
  // Presses the property sheet's Cancel button as a click would.
  if (properties) PostMessageW(properties, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  // HWND(1) is only a non-null marker: the wait ends once no properties dialog of the process
  // remains, or after the timeout.
  WaitForWindow([&] { return FindProcessDialog(pid, L"Tidewatch Properties") ? nullptr : HWND(1); },
                kStartTimeout);
  // The main window is looked up only once the dialogs are gone; it stays null if it never shows,
  // and each dialog that never appears above costs a full timeout first.
  m_window = WaitForWindow([&] { return FindMainWindow(m_title); }, kStartTimeout);
}

CRunningWatcher::~CRunningWatcher() {
  // Kill does nothing when the program has already ended, e.g. after Close.
  m_program.Kill();
}

void CRunningWatcher::Post(unsigned command, LPARAM lParam) const {
  // The command goes in wParam, so its high word, the notification code, is 0 as for a menu item.
  PostMessageW(m_window, WM_COMMAND, command, lParam);
}

HWND CRunningWatcher::OpenLogWindow() const {
  Post(ID_VIEW_LOG);
  // The command is only posted, so the window is then found by polling.
  return FindLogWindow(m_program.processId);
}

DWORD CRunningWatcher::Close() {
  DWORD code = 12345;
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  // code stays 12345 when the program has not ended within kExitTimeout, since the exit code is
  // read only after an exit.
  m_program.WaitForExit(kExitTimeout, &code);
  return code;
}

std::vector<std::wstring> LogLines(HWND logWindow) {
  std::wstring text = WindowText(GetDlgItem(logWindow, IDC_LOG_TEXT));
  std::vector<std::wstring> lines;
  std::size_t at = 0;
  // Splits on CRLF: "a\r\n\r\nb\r\n" gives "a", "" and "b"; an empty line in the middle is kept,
  // but a final CRLF adds none because at then equals the size.
  while (at < text.size()) {
    std::size_t end = text.find(L"\r\n", at);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::wstring WithoutStamp(const std::wstring& line) {
  // In "[yyyy/mm/dd hh:mm] text" the '[' sits at 0, ']' at 17 and a blank at 18, so the text
  // starts at 19; a line of 19 characters or fewer, or one without those brackets, is returned
  // whole.
  return line.size() > 19 && line[0] == L'[' && line[17] == L']' ? line.substr(19) : line;
}

HWND FindLogWindow(DWORD processId) {
  return WaitForWindow([&] { return FindProcessDialog(processId, L"Tidewatch Activity Log"); },
                       kStartTimeout);
}

std::string LogText(HWND logWindow) {
  std::string text;
  for (const auto& line : LogLines(logWindow)) text += Narrow(line) + "\n";
  return text;
}

bool WaitForNewestLogLine(HWND logWindow, const std::wstring& line, DWORD timeoutMs) {
  return WaitForWindow(
             [&]() -> HWND {
               std::vector<std::wstring> lines = LogLines(logWindow);
               // Only the first line is compared, since the newest line comes first; logWindow
               // serves as the non-null result that ends WaitForWindow.
               return !lines.empty() && WithoutStamp(lines.front()) == line ? logWindow : nullptr;
             },
             timeoutMs) != nullptr;
}

HWND FindProcessWindow(DWORD processId, const std::wstring& className, const std::wstring& caption) {
  for (HWND h : TopLevelWindows()) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    // The first match in enumeration order is returned.
    if (pid == processId && ClassName(h) == className && IsWindowVisible(h) && WindowText(h) == caption)
      return h;
  }
  return nullptr;
}

HWND FindEnvelopeWindow(DWORD processId) {
  return FindProcessWindow(processId, L"mydialog", L"Tidewatch Envelope Information");
}

int RemoteItemCount(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

std::wstring RemoteCellText(HWND list, int item, int subItem) {
  constexpr int kChars = 512;
  // One block holds the LVITEMW followed by room for 512 characters, so the control can write the
  // text into memory of its own process.
  CRemoteBlock block(list, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
  if (!block.Ok()) return L"<unreadable>";
  LVITEMW request{};
  request.iSubItem = subItem;
  request.cchTextMax = kChars;
  // pszText carries the remote address of the text area, right after the item structure.
  request.pszText = block.At<wchar_t>(sizeof(LVITEMW));
  if (!block.Write(&request, sizeof request)) return L"<unreadable>";
  // The item comes from wParam and the result is the number of characters copied.
  const auto length = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                                   reinterpret_cast<LPARAM>(block.Address()));
  std::wstring text(kChars, L'\0');
  if (!block.Read(text.data(), kChars * sizeof(wchar_t), sizeof(LVITEMW))) return L"<unreadable>";
  // The count is clamped into 0..512; e.g. a returned 7 keeps the first 7 characters of the buffer
  // read back.
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, std::min<LRESULT>(length, kChars))));
  return text;
}

std::vector<std::wstring> RemoteColumn(HWND list, int subItem) {
  std::vector<std::wstring> cells;
  const int count = RemoteItemCount(list);
  // Each cell allocates and frees its own block in the other process.
  for (int i = 0; i < count; ++i) cells.push_back(RemoteCellText(list, i, subItem));
  return cells;
}

bool RemoteHeaderItemRect(HWND header, int index, RECT& rect) {
  CRemoteBlock block(header, sizeof(RECT));
  // The rectangle is read back only if the header reported success for the message.
  return block.Ok() &&
         SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(block.Address())) &&
         block.Read(&rect, sizeof rect);
}

bool RemoteSelectItem(HWND list, int item) {
  CRemoteBlock block(list, sizeof(LVITEMW));
  if (!block.Ok()) return false;
  auto setState = [&](int index, UINT state) {
    LVITEMW change{};
    change.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    change.state = state;
    return block.Write(&change, sizeof change) &&
           SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(block.Address())) != 0;
  };
  // Index -1 applies the state to every item, so the first call clears all selection and focus and
  // the second selects and focuses item; a failure of the first skips the second.
  return setState(-1, 0) && setState(item, LVIS_SELECTED | LVIS_FOCUSED);
}

}  // namespace tw::testing
