// tidestop.exe against two real copies of Tidewatch.exe, one of them a named instance.
#include <gtest/gtest.h>

#include "watcher_driver.h"

namespace tw {

using namespace tw::testing;

// Runs tidestop against an unnamed and a named copy; both copies and the closer must exit with 0
// and both main windows must be gone. 12345 seeds each code, so a code that was never filled in
// fails the equality checks.
TEST(InstanceCloserE2e, EndsAnUnnamedAndANamedCopy) {
  const std::wstring namedRoot = InstanceRoot(L"E2eStop");
  DeleteTree(namedRoot);
  CRunningWatcher unnamed(L"", L"Tidewatch");
  ASSERT_NE(unnamed.Window(), nullptr);
  CRunningWatcher named(L"mailbox=E2eStop", L"Tidewatch - E2eStop");
  ASSERT_NE(named.Window(), nullptr);
  CStartedProgram closer = StartProgram(L"tidestop.exe", L"");
  DWORD code = 12345;
  EXPECT_TRUE(closer.WaitForExit(kStartTimeout, &code));
  closer.Kill();
  EXPECT_EQ(code, 0u);
  DWORD unnamedCode = 12345, namedCode = 12345;
  EXPECT_TRUE(unnamed.Program().WaitForExit(kExitTimeout, &unnamedCode));
  EXPECT_TRUE(named.Program().WaitForExit(kExitTimeout, &namedCode));
  EXPECT_EQ(unnamedCode, 0u);
  EXPECT_EQ(namedCode, 0u);
  EXPECT_EQ(FindMainWindow(L"Tidewatch"), nullptr);
  EXPECT_EQ(FindMainWindow(L"Tidewatch - E2eStop"), nullptr);
  DeleteTree(namedRoot);
}

}  // namespace tw
