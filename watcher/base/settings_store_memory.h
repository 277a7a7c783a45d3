// An in-memory settings tree with the registry's rules: names are compared without regard
// to ASCII case, and a key keeps its values and subkeys until it is deleted.
#pragma once

#include <map>
#include <memory>

#include "data_protector.h"
#include "settings_store.h"

namespace tw {

struct CMemoryValue {
  SettingsValueType type = SettingsValueType::None;
  std::vector<std::uint8_t> data;  // strings are kept as their bytes without a terminator
};

struct CMemoryNode {
  std::string name;
  std::map<std::string, std::pair<std::string, CMemoryValue>> values;  // by lower-case name
  std::map<std::string, std::shared_ptr<CMemoryNode>> children;        // by lower-case name
};

class CMemorySettingsKey : public CSettingsKey {
 public:
  CMemorySettingsKey(std::shared_ptr<CMemoryNode> node, CDataProtector& protector)
      : CSettingsKey(protector), m_node(std::move(node)) {}

  std::unique_ptr<CSettingsKey> OpenKey(const std::string& path, bool create, long* error = nullptr) override;
  bool ReadString(const std::string& name, std::string& value, std::size_t byteLimit) override;
  bool WriteString(const std::string& name, const std::string& text) override;
  bool ReadNumber(const std::string& name, std::uint32_t& value) override;
  bool WriteNumber(const std::string& name, std::uint32_t value) override;
  bool ReadBinary(const std::string& name, std::vector<std::uint8_t>& value) override;
  bool WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) override;
  bool ReadAnsiString(const std::string& name, std::string& bytes, std::size_t byteLimit) override;
  std::string AnsiToText(const std::string& bytes) override;
  SettingsValueType ValueType(const std::string& name) override;
  bool DeleteValue(const std::string& name) override;
  std::vector<std::string> SubKeyNames() override;
  bool DeleteSubKey(const std::string& name) override;

  // For tests: a value of any type and bytes, as a foreign writer may have left it.
  void WriteRaw(const std::string& name, SettingsValueType type, const std::vector<std::uint8_t>& data);

 private:
  const CMemoryValue* Find(const std::string& name) const;
  std::shared_ptr<CMemoryNode> m_node;
};

class CMemorySettingsStore : public CSettingsStore {
 public:
  CMemorySettingsStore() : m_root(std::make_shared<CMemoryNode>()) {}
  std::unique_ptr<CSettingsKey> OpenKey(const std::string& path, bool create, long* error = nullptr) override;
  bool DeleteKey(const std::string& path) override;
  // Same as OpenKey, typed for tests that need WriteRaw.
  std::unique_ptr<CMemorySettingsKey> OpenMemoryKey(const std::string& path, bool create);
  // When set, every open or create fails, as when the registry refuses access.
  bool failOpens = false;
  CTestDataProtector protector;

 private:
  std::shared_ptr<CMemoryNode> m_root;
};

}  // namespace tw
