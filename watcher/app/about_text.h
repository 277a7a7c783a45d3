// The texts of the About sheet that do not depend on Windows: the line naming the system the
// watcher runs on, the version line, the caption and the text shown when a version value is
// missing.
#pragma once

#include <string>

namespace tw {

// ntFamily is the NT platform; otherwise major 4 and above is Windows 95/98 and anything older
// is Win32s, whose build number keeps only its low 15 bits (the top bit flags the platform).
std::string WindowsVersionText(bool ntFamily, unsigned major, unsigned minor, unsigned build);

// "Tidewatch version:  " followed by at most 39 characters of the version text.
std::string VersionLine(const std::string& productVersion);

std::string AboutCaption(const std::string& productName);

// Shown in place of a version value that could not be read.
std::string VersionLookupError(unsigned long code);

}  // namespace tw
