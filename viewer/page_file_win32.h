// The page file the view displays: in the temporary folder, replaced by each page, readable by
// the current user only.
#pragma once

#include <windows.h>

#include <string>

namespace tw::viewer {

// "Tidewatch_tmp0.htm" in the temporary folder, in its long form (a folder not found on disk
// leaves the rest of the path as it was).
std::wstring PageFilePath();

// Writes the page anew; false when it could not be written (the view is told the path anyway).
bool WritePageFile(const std::wstring& path, const std::string& page);

}  // namespace tw::viewer
