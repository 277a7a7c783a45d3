/*
 * Keeps settings as a tree of CMemoryNode objects shared through shared_ptr. Each key object
 * points at its node, so two keys opened on the same path see and change the same maps. Lookups
 * use ToLowerAscii names; each value keeps the name it was last written with, and each child keeps
 * the name it was created with. Numbers are stored as four little-endian bytes, which mirrors a
 * DWORD. The store owns the root and, through failOpens, can make every open fail.
 */
#include "settings_store_memory.h"

#include "text.h"
#include "utf.h"

namespace tw {

namespace {

// These are the Win32 values of ERROR_FILE_NOT_FOUND and ERROR_ACCESS_DENIED, so callers can test
// codes the same way for both backends.
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorAccessDenied = 5;

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\') {
      // Empty parts are dropped, so "\\A\\\\B\\" splits into A and B.
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::shared_ptr<CMemoryNode> Walk(std::shared_ptr<CMemoryNode> node, const std::string& path, bool create) {
  for (const std::string& part : SplitPath(path)) {
    std::string k = ToLowerAscii(part);
    auto it = node->children.find(k);
    if (it == node->children.end()) {
      // Without create, the walk stops at the first missing part and returns nullptr.
      if (!create) return nullptr;
      auto child = std::make_shared<CMemoryNode>();
      // The first spelling becomes the stored name; a later open that differs only in case finds
      // this node.
      child->name = part;
      it = node->children.emplace(k, child).first;
    }
    node = it->second;
  }
  // An empty path yields the starting node itself.
  return node;
}

}  // namespace

std::unique_ptr<CSettingsKey> CMemorySettingsKey::OpenKey(const std::string& path, bool create, long* error) {
  auto node = Walk(m_node, path, create);
  if (!node) {
    if (error) *error = kErrorFileNotFound;
    return nullptr;
  }
  return std::make_unique<CMemorySettingsKey>(node, Protector());
}

const CMemoryValue* CMemorySettingsKey::Find(const std::string& name) const {
  auto it = m_node->values.find(ToLowerAscii(name));
  // The pointer refers into the map and stays valid only until the values map changes.
  return it == m_node->values.end() ? nullptr : &it->second.second;
}

void CMemorySettingsKey::WriteRaw(const std::string& name, SettingsValueType type,
                                  const std::vector<std::uint8_t>& data) {
  CMemoryValue v;
  v.type = type;
  v.data = data;
  // Overwriting replaces both the data and the stored name, so the latest spelling wins.
  m_node->values[ToLowerAscii(name)] = {name, v};
}

bool CMemorySettingsKey::ReadString(const std::string& name, std::string& value, std::size_t byteLimit) {
  const CMemoryValue* v = Find(name);
  if (!v || v->type != SettingsValueType::String || byteLimit == 0) return false;
  // A byteLimit of 0 is refused above, since no room would remain for a terminator.
  value = CutBytes(std::string(v->data.begin(), v->data.end()), byteLimit - 1);
  return true;
}

bool CMemorySettingsKey::WriteString(const std::string& name, const std::string& text) {
  WriteRaw(name, SettingsValueType::String, std::vector<std::uint8_t>(text.begin(), text.end()));
  return true;
}

bool CMemorySettingsKey::ReadNumber(const std::string& name, std::uint32_t& value) {
  const CMemoryValue* v = Find(name);
  // Number or Binary values of exactly four bytes are accepted, like the registry backend's
  // REG_DWORD or 4-byte REG_BINARY; {0xFE,0xFF,0xFF,0xFF} gives 0xFFFFFFFE.
  if (!v || v->data.size() != 4) return false;
  if (v->type != SettingsValueType::Number && v->type != SettingsValueType::Binary) return false;
  value = static_cast<std::uint32_t>(v->data[0]) | static_cast<std::uint32_t>(v->data[1]) << 8 |
          static_cast<std::uint32_t>(v->data[2]) << 16 | static_cast<std::uint32_t>(v->data[3]) << 24;
  return true;
}

bool CMemorySettingsKey::WriteNumber(const std::string& name, std::uint32_t value) {
  WriteRaw(name, SettingsValueType::Number,
           {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
  return true;
}

bool CMemorySettingsKey::ReadBinary(const std::string& name, std::vector<std::uint8_t>& value) {
  const CMemoryValue* v = Find(name);
  if (!v || v->type != SettingsValueType::Binary) return false;
  value = v->data;
  return true;
}

bool CMemorySettingsKey::WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) {
  WriteRaw(name, SettingsValueType::Binary, value);
  return true;
}

bool CMemorySettingsKey::ReadAnsiString(const std::string& name, std::string& bytes, std::size_t byteLimit) {
  const CMemoryValue* v = Find(name);
  if (!v || v->type != SettingsValueType::String || byteLimit == 0) return false;
  std::string s(v->data.begin(), v->data.end());
  // The cut is a plain byte resize, with no regard for character boundaries.
  if (s.size() > byteLimit - 1) s.resize(byteLimit - 1);
  bytes = s;
  return true;
}

std::string CMemorySettingsKey::AnsiToText(const std::string& bytes) {
  // This backend reads code page 1252 rather than the system's ANSI code page.
  return Cp1252ToUtf8(bytes);
}

SettingsValueType CMemorySettingsKey::ValueType(const std::string& name) {
  const CMemoryValue* v = Find(name);
  return v ? v->type : SettingsValueType::None;
}

bool CMemorySettingsKey::DeleteValue(const std::string& name) {
  return m_node->values.erase(ToLowerAscii(name)) > 0;
}

std::vector<std::string> CMemorySettingsKey::SubKeyNames() {
  std::vector<std::string> names;
  // Names come in the order of their lower-case keys.
  for (const auto& child : m_node->children) names.push_back(child.second->name);
  return names;
}

bool CMemorySettingsKey::DeleteSubKey(const std::string& name) {
  // Erasing the child drops its whole subtree. A key still open on it keeps its node alive, but
  // that node can no longer be reached from the root.
  return m_node->children.erase(ToLowerAscii(name)) > 0;
}

std::unique_ptr<CMemorySettingsKey> CMemorySettingsStore::OpenMemoryKey(const std::string& path,
                                                                        bool create) {
  // Only store-level opens check failOpens; a key already open still opens its children.
  if (failOpens) return nullptr;
  auto node = Walk(m_root, path, create);
  if (!node) return nullptr;
  return std::make_unique<CMemorySettingsKey>(node, protector);
}

std::unique_ptr<CSettingsKey> CMemorySettingsStore::OpenKey(const std::string& path, bool create,
                                                            long* error) {
  auto key = OpenMemoryKey(path, create);
  if (!key && error) *error = failOpens ? kErrorAccessDenied : kErrorFileNotFound;
  return key;
}

bool CMemorySettingsStore::DeleteKey(const std::string& path) {
  auto parts = SplitPath(path);
  // An empty path is refused, so the root itself can never be deleted.
  if (parts.empty()) return false;
  std::string last = parts.back();
  parts.pop_back();
  std::string parentPath;
  // "A\\B\\C" becomes parent "A\\B\\" and last part "C".
  for (const auto& p : parts) parentPath += p + "\\";
  auto parent = Walk(m_root, parentPath, false);
  return parent && parent->children.erase(ToLowerAscii(last)) > 0;
}

}  // namespace tw
