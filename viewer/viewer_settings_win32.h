// The viewer's "Settings" under HKEY_CURRENT_USER\Software\Copperbeck\Tidewatch Message Viewer.
#pragma once

#include <windows.h>

#include <string>

namespace tw::viewer {

// The application's key under HKEY_CURRENT_USER; tests give a key of their own.
extern const wchar_t kViewerSettingsKey[];

struct CViewerSettings {
  RECT main{};  // last frame rectangle, screen coordinates; all 0 until one was stored
  bool toolBarVisible = true;
  bool statusBarVisible = true;
  std::string fontSize = "+0";
};

// The stored values, with the defaults for those missing or of the wrong type.
CViewerSettings LoadViewerSettings(const std::wstring& appKey);

// Each value is written on its own, when it changes; false when the key cannot be written.
bool StoreViewerRectangle(const std::wstring& appKey, const RECT& main);
bool StoreViewerFlag(const std::wstring& appKey, const wchar_t* name, bool value);
bool StoreViewerFontSize(const std::wstring& appKey, const std::string& fontSize);

// Whether a font size text is one the menu offers ("+0", "2" ... "6").
bool IsViewerFontSize(const std::string& fontSize);

}  // namespace tw::viewer
