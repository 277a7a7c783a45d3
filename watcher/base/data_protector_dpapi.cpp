/*
 * Seals and unseals secrets for the current user with CryptProtectData and CryptUnprotectData,
 * mixing in a fixed entropy block that Unprotect must pass again for the data to open. Both calls
 * forbid any prompt, copy the system-allocated output into the caller's buffer and hand that
 * output to owner right after the call succeeds.
 */
#include "data_protector_dpapi.h"

#include <windows.h>
#include <wincrypt.h>

#include "win_handles.h"

namespace tw {

namespace {
// Ties sealed values to this program, so that another program of the same user cannot
// unseal them by accident.
BYTE kEntropy[] = {'T', 'i', 'd', 'e', 'w', 'a', 't', 'c', 'h', ' ', '2', '.', '0'};
}  // namespace

bool CDpapiDataProtector::Protect(const std::string& plain, std::vector<std::uint8_t>& sealed) {
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB entropy{sizeof kEntropy, kEntropy};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"Tidewatch", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return false;
  // The system allocates out.pbData; owner is bound to it before the bytes are copied out.
  CUniqueLocalMemory owner(out.pbData);
  sealed.assign(out.pbData, out.pbData + out.cbData);
  return true;
}

bool CDpapiDataProtector::Unprotect(const std::vector<std::uint8_t>& sealed, std::string& plain) {
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), const_cast<BYTE*>(sealed.data())};
  DATA_BLOB entropy{sizeof kEntropy, kEntropy};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return false;
  CUniqueLocalMemory owner(out.pbData);
  std::string text(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // The decrypted bytes are wiped once copied into text, so the clear secret is left only in text
  // and plain.
  SecureZeroMemory(out.pbData, out.cbData);
  plain = text;
  return true;
}

}  // namespace tw
