#include "tideread_doc.h"

namespace tw::viewer {

bool CTidereadDoc::Open(const std::string& path, const std::string&, std::string& error,
                        const CDateFormatting&) {
  error = "Unable to open temp file " + path;
  return false;
}
void CTidereadDoc::OpenText(const std::string&, const std::string&, const CDateFormatting&) {}
void CTidereadDoc::DeleteContents() {
  m_messageText.clear();
}
void CTidereadDoc::ShowRemoteContent() {}
bool CTidereadDoc::Save(const std::string&, bool) const {
  return false;
}

}  // namespace tw::viewer
