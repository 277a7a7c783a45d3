// The print file: written whole, handed to the printing command as one quoted path, waited for
// and removed. A copy command stands in for the text editor.
#include "print_spooler_win32.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace tw {

namespace {

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

TEST(PrintSpooler, ThePageReachesThePrintingCommandAndTheFileIsGoneAfter) {
  const std::wstring path = CWin32PrintSpooler::PrintFilePath();
  ASSERT_GE(path.size(), 24u);
  EXPECT_EQ(path.substr(path.size() - 24), L"\\Tidewatch Message Print");
  const std::wstring printed = path + L" copy.txt";
  CWin32PrintSpooler spooler;
  EXPECT_EQ(spooler.commandFormat, L"notepad.exe /p \"%s\"");
  spooler.commandFormat = L"cmd.exe /c copy /y \"%s\" \"" + printed + L"\"";

  // A long page, then a short one: the second print file holds nothing of the first.
  const std::string pages[] = {std::string("\r\nFrom: a@b\r\n") + std::string(5000, 'x') + '\0' + "\xe9\r\n",
                               "\r\nshort\r\n"};
  for (const std::string& page : pages) {
    DeleteFileW(printed.c_str());
    std::unique_ptr<CPrintJob> job = spooler.Begin();
    ASSERT_TRUE(job);
    job->Write(page.substr(0, 7));
    job->Write(page.substr(7));
    job->Finish();
    EXPECT_EQ(ReadAll(printed), page);
    job.reset();
    EXPECT_FALSE(Exists(path));
  }
  DeleteFileW(printed.c_str());
}

TEST(PrintSpooler, APrintingCommandThatCannotStartLeavesNothingBehind) {
  CWin32PrintSpooler spooler;
  spooler.commandFormat = L"no-such-editor-here.exe \"%s\"";
  std::unique_ptr<CPrintJob> job = spooler.Begin();
  ASSERT_TRUE(job);
  job->Write("page");
  job->Finish();
  job.reset();
  EXPECT_FALSE(Exists(CWin32PrintSpooler::PrintFilePath()));
}

}  // namespace tw
