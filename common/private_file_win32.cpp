/*
 * Creates files that only the current user can open. The user's SID is read from the process
 * token, and a one-entry DACL granting that SID GENERIC_ALL is put into a security descriptor used
 * at creation. CreatePrivateFile deletes any file of that name first and opens the new one
 * unshared. WritePrivateFile uses it and writes the string in chunks that fit a DWORD; CUniqueFile
 * closes the handle.
 */
#include "private_file_win32.h"

#include <vector>

#include "win_handles.h"

namespace tw {

namespace {

// The current user's security identifier, held in the token information buffer.
bool CurrentUserSid(std::vector<unsigned char>& buffer, PSID& sid) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  CUniqueKernelHandle token(raw);
  DWORD size = 0;
  // This first call only reports the size needed; it is expected to fail for lack of a buffer.
  GetTokenInformation(raw, TokenUser, nullptr, 0, &size);
  if (size == 0) return false;
  buffer.assign(size, 0);
  if (!GetTokenInformation(raw, TokenUser, buffer.data(), size, &size)) return false;
  // sid points into buffer, so the caller must keep buffer alive as long as sid is used; that is
  // why both are out-parameters.
  sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  return IsValidSid(sid) != FALSE;
}

}  // namespace

HANDLE CreatePrivateFile(const std::wstring& path, DWORD attributes) {
  std::vector<unsigned char> user;
  PSID sid = nullptr;
  if (!CurrentUserSid(user, sid)) return INVALID_HANDLE_VALUE;
  // Room for the ACL header, exactly one allowed ACE and the SID it holds.
  const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
  std::vector<unsigned char> aclBuffer(aclSize, 0);
  auto* acl = reinterpret_cast<ACL*>(aclBuffer.data());
  SECURITY_DESCRIPTOR descriptor;
  // The DACL is present, not defaulted, and holds only the user's ACE, so no other account is
  // granted access.
  if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
      !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE))
    return INVALID_HANDLE_VALUE;
  SECURITY_ATTRIBUTES security{sizeof(security), &descriptor, FALSE};
  // An existing file keeps its own permissions when it is only truncated.
  DeleteFileW(path.c_str());
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, &security, CREATE_ALWAYS, attributes, nullptr);
}

bool WritePrivateFile(const std::wstring& path, const std::string& bytes) {
  CUniqueFile file(CreatePrivateFile(path, FILE_ATTRIBUTE_NORMAL));
  if (!file) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const std::size_t left = bytes.size() - written;
    // Each write is capped at 0x40000000 bytes so the count fits a DWORD; a longer string takes
    // several writes.
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD done = 0;
    // A write that reports zero bytes ends the loop with false instead of repeating forever.
    if (!WriteFile(file.Get(), bytes.data() + written, chunk, &done, nullptr) || done == 0) return false;
    written += done;
  }
  return true;
}

}  // namespace tw
