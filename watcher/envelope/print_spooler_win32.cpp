/*
 * Prints by writing the page into a private temporary file and running a hidden command that
 * prints it. Begin creates the file at PrintFilePath and wraps its handle in a CPrintFile job.
 * Callers Write the bytes and then call Finish, which closes the handle, puts the path in place of
 * the first "%s" in commandFormat, and waits up to waitMilliseconds for the command to end.
 * Destroying the job deletes the file, whether or not the command could start.
 */
#include "print_spooler_win32.h"

#include <windows.h>

#include <vector>

#include "private_file_win32.h"
#include "win_handles.h"

namespace tw {

namespace {

std::wstring TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  // GetTempPathW returns 0 on failure, or the size it needs when the buffer is too small; either
  // way the current folder is used instead.
  if (n == 0 || n > MAX_PATH) return L".\\";
  return std::wstring(buffer, n);
}

class CPrintFile : public CPrintJob {
 public:
  CPrintFile(const CWin32PrintSpooler& spooler, std::wstring path, HANDLE file)
      : m_spooler(spooler), m_path(std::move(path)), m_file(file) {}
  // The handle is closed first so that the file is no longer held open here when it is deleted.
  ~CPrintFile() override {
    m_file.Reset();
    DeleteFileW(m_path.c_str());
  }
  CPrintFile(const CPrintFile&) = delete;
  CPrintFile& operator=(const CPrintFile&) = delete;

  void Write(const std::string& bytes) override {
    std::size_t written = 0;
    while (m_file && written < bytes.size()) {
      const std::size_t left = bytes.size() - written;
      // WriteFile takes a DWORD count, so each call writes at most 0x40000000 bytes; a partial
      // write simply loops for the rest.
      const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
      DWORD done = 0;
      // A failed or zero-byte write stops the loop, and Write reports nothing to its caller.
      if (!WriteFile(m_file.Get(), bytes.data() + written, chunk, &done, nullptr) || done == 0) return;
      written += done;
    }
  }

  void Finish() override {
    // Closing the handle before the command runs means every byte written is in the file before
    // the other process reads it.
    m_file.Reset();
    std::wstring command = m_spooler.commandFormat;
    const std::size_t at = command.find(L"%s");
    if (at != std::wstring::npos) command.replace(at, 2, m_path);
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
      CUniqueKernelHandle thread(process.hThread);
      CUniqueKernelHandle editor(process.hProcess);
      WaitForSingleObject(editor.Get(), m_spooler.waitMilliseconds);
    }
    // The destructor removes the file.
  }

 private:
  const CWin32PrintSpooler& m_spooler;
  std::wstring m_path;
  CUniqueFile m_file;
};

}  // namespace

std::wstring CWin32PrintSpooler::PrintFilePath() {
  return TemporaryFolder() + L"Tidewatch Message Print";
}

std::unique_ptr<CPrintJob> CWin32PrintSpooler::Begin() {
  const std::wstring path = PrintFilePath();
  HANDLE file = CreatePrivateFile(path, FILE_ATTRIBUTE_TEMPORARY);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<CPrintFile>(*this, path, file);
}

}  // namespace tw
