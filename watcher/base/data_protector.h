// Encryption of secrets for the current user (DPAPI on Windows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

class CDataProtector {
 public:
  virtual ~CDataProtector() = default;
  virtual bool Protect(const std::string& plain, std::vector<std::uint8_t>& sealed) = 0;
  virtual bool Unprotect(const std::vector<std::uint8_t>& sealed, std::string& plain) = 0;
};

// A stand-in for tests and the native build: reversible, keyed by a per-object secret,
// and never equal to the plain text, so a test can tell a sealed value from a clear one.
class CTestDataProtector : public CDataProtector {
 public:
  explicit CTestDataProtector(std::uint8_t key = 0x5A) : m_key(key) {}
  bool Protect(const std::string& plain, std::vector<std::uint8_t>& sealed) override;
  bool Unprotect(const std::vector<std::uint8_t>& sealed, std::string& plain) override;
  bool failNext = false;

 private:
  std::uint8_t m_key;
};

}  // namespace tw
