/*
 * Reads and writes the viewer's settings as values under a "Settings" subkey of an application key
 * in HKEY_CURRENT_USER. CSettingsKey opens that subkey for one call and closes it when it goes out
 * of scope; when opening fails its handle stays null, so every read gives its fallback and every
 * write returns false. Loading reads each value with its own default, and each store call writes
 * only the values it names.
 */
#include "viewer_settings_win32.h"

#include <vector>

namespace tw::viewer {

const wchar_t kViewerSettingsKey[] = L"Software\\Copperbeck\\Tidewatch Message Viewer";

namespace {

const wchar_t kSection[] = L"Settings";
// A font size text is a few characters; anything longer is not one of ours.
constexpr DWORD kMaxFontSizeBytes = 32;

class CSettingsKey {
 public:
  CSettingsKey(const std::wstring& appKey, bool write) {
    const std::wstring path = appKey + L"\\" + kSection;
    // Writing creates missing keys, while reading only opens them, so loading never creates a key.
    const LONG result = write ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                                nullptr, &m_key, nullptr)
                              : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &m_key);
    if (result != ERROR_SUCCESS) m_key = nullptr;
  }
  ~CSettingsKey() {
    if (m_key) RegCloseKey(m_key);
  }
  CSettingsKey(const CSettingsKey&) = delete;
  CSettingsKey& operator=(const CSettingsKey&) = delete;

  HKEY Get() const { return m_key; }

  // Only a REG_DWORD of exactly four bytes is used; anything else gives the fallback. The cast
  // back to int lets negative coordinates round-trip: -8 is stored as 0xFFFFFFF8 and read back as
  // -8.
  int Number(const wchar_t* name, int fallback) const {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (!m_key ||
        RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
      return fallback;
    return static_cast<int>(value);
  }

  std::string Text(const wchar_t* name, const std::string& fallback) const {
    DWORD type = 0;
    // The query may fill at most 32 bytes, or 16 characters, so a longer value fails the query and
    // the fallback is used. The extra zeroed element keeps the buffer terminated either way.
    wchar_t value[kMaxFontSizeBytes / sizeof(wchar_t) + 1] = {};
    DWORD size = kMaxFontSizeBytes;
    if (!m_key ||
        RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
      return fallback;
    std::string text;
    // Stops at the first null, since a REG_SZ value may or may not store its terminator; any
    // non-ASCII character rejects the whole text.
    for (DWORD i = 0; i < size / sizeof(wchar_t) && value[i]; ++i) {
      if (value[i] > 0x7F) return fallback;
      text += static_cast<char>(value[i]);
    }
    return text;
  }

  bool SetNumber(const wchar_t* name, int value) const {
    const DWORD data = static_cast<DWORD>(value);
    return m_key && RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                   sizeof data) == ERROR_SUCCESS;
  }

 private:
  HKEY m_key = nullptr;
};

}  // namespace

// Accepts only "+0" or one digit from 2 to 6, so "7" and "+1" are refused.
bool IsViewerFontSize(const std::string& fontSize) {
  return fontSize == "+0" || (fontSize.size() == 1 && fontSize[0] >= '2' && fontSize[0] <= '6');
}

CViewerSettings LoadViewerSettings(const std::wstring& appKey) {
  const CSettingsKey key(appKey, false);
  CViewerSettings settings;
  settings.main.top = key.Number(L"MainTop", 0);
  settings.main.left = key.Number(L"MainLeft", 0);
  settings.main.bottom = key.Number(L"MainBottom", 0);
  settings.main.right = key.Number(L"MainRight", 0);
  // Any nonzero stored value counts as visible, and a missing value defaults to visible.
  settings.toolBarVisible = key.Number(L"ToolBarVisible", 1) != 0;
  settings.statusBarVisible = key.Number(L"StatusBarVisible", 1) != 0;
  // The size goes into the page as written; a text we would not offer falls back to the default.
  const std::string fontSize = key.Text(L"FontSize", "+0");
  settings.fontSize = IsViewerFontSize(fontSize) ? fontSize : "+0";
  return settings;
}

bool StoreViewerRectangle(const std::wstring& appKey, const RECT& main) {
  const CSettingsKey key(appKey, true);
  // All four writes run before their results are combined, so one failure does not skip the rest.
  const bool top = key.SetNumber(L"MainTop", main.top);
  const bool left = key.SetNumber(L"MainLeft", main.left);
  const bool bottom = key.SetNumber(L"MainBottom", main.bottom);
  const bool right = key.SetNumber(L"MainRight", main.right);
  return top && left && bottom && right;
}

bool StoreViewerFlag(const std::wstring& appKey, const wchar_t* name, bool value) {
  return CSettingsKey(appKey, true).SetNumber(name, value ? 1 : 0);
}

bool StoreViewerFontSize(const std::wstring& appKey, const std::string& fontSize) {
  const CSettingsKey key(appKey, true);
  // Each char becomes one wchar_t, which keeps ASCII text unchanged.
  const std::wstring text(fontSize.begin(), fontSize.end());
  // The size passed includes the terminating null: "+0" is written as 3 wide characters, or 6
  // bytes.
  return key.Get() &&
         RegSetValueExW(key.Get(), L"FontSize", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace tw::viewer
