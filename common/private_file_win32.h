// Files of our own that another user of the machine must not read: the message texts handed to
// the viewer and to printing. Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace tw {

// Creates the file anew, empty, readable and writable by the current user alone and shared with
// nobody while open; INVALID_HANDLE_VALUE on failure. A file of that name is removed first, so
// its old permissions do not carry over and nothing of its old content stays.
HANDLE CreatePrivateFile(const std::wstring& path, DWORD attributes);

// Writes the whole of bytes to a new private file; false when it could not be written.
bool WritePrivateFile(const std::wstring& path, const std::string& bytes);

}  // namespace tw
