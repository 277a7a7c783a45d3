// Reads the string values of the running program's own version resource, from the
// U.S. English, Windows-1252 block that the resource script writes.
#pragma once

#include <string>

namespace tw {

struct CVersionString {
  bool found = false;
  std::string text;         // the value when found
  unsigned long error = 0;  // a system error code when not found
};

// name is a value of the block, such as "ProductVersion".
CVersionString ReadOwnVersionString(const std::string& name);

// The value, or VersionLookupError's text when it cannot be read, as the About sheet shows it.
std::string OwnVersionStringOrError(const std::string& name);

// The "ProductVersion" value as OwnVersionStringOrError gives it.
std::string ProductVersion();

}  // namespace tw
