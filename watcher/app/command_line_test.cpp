/*
 * Pins the command-line parser, the post each start request sends to a running copy, and the
 * instance identity strings with their cuts; every expectation is a fixed value taken from the
 * tables in ParseCommandLine, PostFor and CInstanceIdentity::For.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace tw {

// Request words are tried in the fixed order activate, checknow, runmail, compose, viewlog,
// envelope, suspend, and each hit overwrites the one before, so "suspend checknow" yields Suspend
// and both orders of viewlog and envelope yield Envelope; the name after "mailbox=" is taken
// separately, so "Work-checknow" is both the name and a checknow request.
TEST(ParseCommandLine, Table) {
  struct Case {
    const char* line;
    const char* instance;
    StartupRequest request;
  } cases[] = {
      {"", "", StartupRequest::Activate},
      {"checknow", "", StartupRequest::CheckNow},
      {"CHECKNOW", "", StartupRequest::CheckNow},
      {"ChEcKnOw", "", StartupRequest::CheckNow},
      {"mailbox=Home", "Home", StartupRequest::Activate},
      {"mailbox=Home checknow", "Home", StartupRequest::CheckNow},
      {"MAILBOX=Home\tcheckNow", "Home", StartupRequest::CheckNow},
      {"viewlog envelope", "", StartupRequest::Envelope},
      {"envelope viewlog", "", StartupRequest::Envelope},
      {"suspend checknow", "", StartupRequest::Suspend},
      {"/xcomposey", "", StartupRequest::Compose},  // a word glued to other text still counts
      {"runmail", "", StartupRequest::RunMail},
      {"activate", "", StartupRequest::Activate},
      {"mailbox=", "", StartupRequest::Activate},
      {"mailbox= checknow", "", StartupRequest::CheckNow},
      // The instance name runs to the first white space, even when it holds a request word.
      {"mailbox=Work-checknow", "Work-checknow", StartupRequest::CheckNow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CCommandLine cl = ParseCommandLine(c.line);
    EXPECT_EQ(cl.instanceName, c.instance);
    EXPECT_EQ(cl.request, c.request);
  }
}

// Activate has no case of its own in PostFor and falls through to the properties command with
// foreground; only ViewLog, Envelope and Suspend post 0 as lParam.
TEST(PostFor, RequestTable) {
  struct Case {
    StartupRequest request;
    bool foreground;
    unsigned command;
    long lParam;
  } cases[] = {
      {StartupRequest::Activate, true, 40005, 1234}, {StartupRequest::CheckNow, false, 40004, 1234},
      {StartupRequest::RunMail, true, 40001, 1234},  {StartupRequest::Compose, true, 40002, 1234},
      {StartupRequest::ViewLog, true, 40016, 0},     {StartupRequest::Envelope, true, 40003, 0},
      {StartupRequest::Suspend, false, 40015, 0},
  };
  for (const auto& c : cases) {
    CRequestPost p = PostFor(c.request);
    EXPECT_EQ(p.bringToForeground, c.foreground) << static_cast<int>(c.request);
    EXPECT_EQ(p.command, c.command) << static_cast<int>(c.request);
    EXPECT_EQ(p.lParam, c.lParam) << static_cast<int>(c.request);
  }
}

TEST(InstanceIdentity, Unnamed) {
  CInstanceIdentity id = CInstanceIdentity::For("");
  EXPECT_EQ(id.windowTitle, "Tidewatch");
  EXPECT_EQ(id.registryRoot, "Software\\Copperbeck\\Tidewatch 2.0");
  EXPECT_EQ(id.displayName, "");
  EXPECT_STREQ(CInstanceIdentity::kWindowClass, "Tidewatch");
}

TEST(InstanceIdentity, Named) {
  CInstanceIdentity id = CInstanceIdentity::For("Home");
  EXPECT_EQ(id.windowTitle, "Tidewatch - Home");
  EXPECT_EQ(id.registryRoot, "Software\\Copperbeck\\Tidewatch 2.0\\Home");
  EXPECT_EQ(id.displayName, "Home");
}

TEST(InstanceIdentity, LongNamesAreCutToTheirCapacities) {
  // 25 characters: whole in title and root, 19 in the display name.
  CInstanceIdentity id = CInstanceIdentity::For("ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(id.windowTitle, "Tidewatch - ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(id.registryRoot, "Software\\Copperbeck\\Tidewatch 2.0\\ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(id.displayName, "ABCDEFGHIJKLMNOPQRS");

  // Too long for the 100-character title and root: both keep the same 65 characters.
  std::string longName(120, 'n');
  // The base root has 33 characters, so 33 plus one separator plus 65 gives 99, one under
  // kRootCapacity; the title stays shorter because its prefix is shorter.
  CInstanceIdentity cut = CInstanceIdentity::For(longName);
  EXPECT_EQ(cut.instanceName, std::string(65, 'n'));
  EXPECT_LT(cut.windowTitle.size(), CInstanceIdentity::kTitleCapacity);
  EXPECT_EQ(cut.registryRoot.size(), CInstanceIdentity::kRootCapacity - 1);
  EXPECT_EQ(cut.displayName.size(), 19u);

  // Characters, not bytes, are counted.
  CInstanceIdentity accented = CInstanceIdentity::For(std::string(25, 'a') + "\xC3\xA9");
  // The name is 26 characters in 27 bytes; the display name keeps the first 19 characters, all of
  // them single-byte letters.
  EXPECT_EQ(accented.displayName, std::string(19, 'a'));
}

}  // namespace tw
