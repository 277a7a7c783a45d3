/*
 * Tests the General page's rules against a fake file system. The cases cover shortcut naming, how
 * the start-up box opens and what OK changes, the values the page opens with, OK's checks and the
 * stores. Existing turns a set of paths into the FileExists callback, so each case states exactly
 * which files the rules can see.
 */
#include "general_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "global_settings.h"
#include "notification.h"

namespace tw {

namespace {

// The set is captured by value, so the callback stays valid after the temporary set passed in is
// gone.
FileExists Existing(std::set<std::string> files) {
  return [files](const std::string& path) { return files.count(path) > 0; };
}

}  // namespace

TEST(StartupShortcut, NamedAfterTheProgramFileAndTheInstance) {
  struct Case {
    const char* program;
    const char* folder;
    const char* instance;
    const char* path;
    const char* description;
    const char* arguments;
    const char* copy;
  } cases[] = {
      {"C:\\Apps\\Tidewatch.exe", "C:\\Startup", "", "C:\\Startup\\Tidewatch.lnk", "Tidewatch", "",
       "C:\\Startup\\Tidewatch.exe"},
      {"C:\\Apps\\Tidewatch.exe", "C:\\Startup\\", "Work", "C:\\Startup\\Tidewatch-Work.lnk",
       "Tidewatch-Work", "mailbox=Work", "C:\\Startup\\Tidewatch.exe"},
      {"D:\\tw.v2\\Watch.bin.exe", "C:\\S", "", "C:\\S\\Watch.bin.lnk", "Tidewatch", "",
       "C:\\S\\Watch.bin.exe"},
  };
  // The rows cover a folder without and with a trailing backslash, a named instance that adds a
  // suffix and an argument, and a program name with two dots in a folder with a dot.
  for (const Case& c : cases) {
    const CStartupShortcut s = DescribeStartupShortcut(c.program, c.folder, c.instance);
    EXPECT_EQ(s.path, c.path) << c.program;
    EXPECT_EQ(s.description, c.description) << c.program;
    EXPECT_EQ(s.arguments, c.arguments) << c.program;
    EXPECT_EQ(s.programCopy, c.copy) << c.program;
  }
}

TEST(StartupShortcut, BoxAtOpeningAndWhatOkChanges) {
  const CStartupShortcut s = DescribeStartupShortcut("C:\\Apps\\Tidewatch.exe", "C:\\Startup", "");
  const std::string link = s.path, copy = s.programCopy;
  struct Case {
    std::set<std::string> files;
    bool checked, enabled;
    ShortcutChange whenTicked, whenCleared;
  } cases[] = {
      {{}, false, true, ShortcutChange::Create, ShortcutChange::None},
      {{link}, true, true, ShortcutChange::None, ShortcutChange::Delete},
      {{link, copy}, true, true, ShortcutChange::None, ShortcutChange::Delete},
      {{copy}, true, false, ShortcutChange::None, ShortcutChange::None},
  };
  // No files gives an unchecked box that OK can only create. Our link, alone or with a copy, gives
  // a checked box that OK can only delete. A copy alone gives a checked, disabled box that changes
  // nothing either way.
  for (const Case& c : cases) {
    const CStartupBox box = OpenStartupBox(s, Existing(c.files));
    EXPECT_EQ(box.checked, c.checked) << c.files.size();
    EXPECT_EQ(box.enabled, c.enabled) << c.files.size();
    EXPECT_EQ(DecideShortcutChange(box, true), c.whenTicked) << c.files.size();
    EXPECT_EQ(DecideShortcutChange(box, false), c.whenCleared) << c.files.size();
  }
}

TEST(GeneralPage, OpensOnTheSettingsAndTheStayConnectedSound) {
  CGlobalSettings settings;
  settings.useTidereel = 0;
  // 2 is in range and passes through unchanged.
  settings.logOnlyErrors = 2;
  settings.showCloseButtons = 0;
  settings.showDeleteButtons = 1;
  settings.useTideread = 0;
  CNotification stay;
  stay.MediaFile = 1;
  stay.MediaFilePath = "C:\\chime.wav";
  // startupChecked is taken as given; the page does not look it up.
  const CGeneralPageValues v = OpenGeneralPage(true, settings, stay);
  EXPECT_TRUE(v.startup);
  EXPECT_FALSE(v.useTidereel);
  EXPECT_EQ(v.logging, 2u);
  EXPECT_FALSE(v.showCloseButtons);
  EXPECT_TRUE(v.showDeleteButtons);
  EXPECT_FALSE(v.useTideread);
  EXPECT_TRUE(v.sound);
  EXPECT_EQ(v.mediaFile, "C:\\chime.wav");
  EXPECT_STREQ(kLoggingLevels[1], "Errors Only");
}

TEST(GeneralPage, OkChecksBeforeAnythingIsStoredAndAnAcceptedPageStoresItsValues) {
  const CStartupShortcut shortcut = DescribeStartupShortcut("C:\\Apps\\Tidewatch.exe", "C:\\Startup", "");
  // An empty Startup folder leaves path and programCopy empty but still names the instance in the
  // description.
  const CStartupShortcut nowhere = DescribeStartupShortcut("C:\\Apps\\Tidewatch.exe", "", "Work");
  struct Case {
    const CStartupShortcut* shortcut;
    bool startup, sound;
    const char* file;
    const char* error;
    GeneralPageField focus;
    ShortcutChange change;
  } cases[] = {
      {&shortcut, true, true, "", "You must specify a media file.", GeneralPageField::MediaFile,
       ShortcutChange::None},
      {&shortcut, true, true, "C:\\gone.wav", "Can't find specified media file.", GeneralPageField::MediaFile,
       ShortcutChange::None},
      {&shortcut, true, true, "C:\\chime.wav", "", GeneralPageField::None, ShortcutChange::Create},
      {&shortcut, true, false, "", "", GeneralPageField::None, ShortcutChange::Create},
      // Without a Startup folder the shortcut has no place; only making one is refused.
      {&nowhere, true, false, "", kNoStartupFolderError, GeneralPageField::Startup, ShortcutChange::None},
      {&nowhere, false, false, "", "", GeneralPageField::None, ShortcutChange::None},
  };
  for (const Case& c : cases) {
    CGeneralPageValues v;
    v.startup = c.startup;
    v.sound = c.sound;
    v.mediaFile = c.file;
    // The nowhere rows get a default box, unchecked and enabled, so a tick reads as Create until
    // the folder check refuses it.
    const CStartupBox box = OpenStartupBox(*c.shortcut, Existing({"C:\\chime.wav"}));
    // Only C:\chime.wav exists, so gone.wav fails the existence check while chime.wav passes.
    const CGeneralPageOk ok = CheckGeneralPage(v, *c.shortcut, box, Existing({"C:\\chime.wav"}));
    EXPECT_EQ(ok.error, c.error) << c.file;
    EXPECT_EQ(ok.focus, c.focus) << c.file;
    // Rows with an error expect None even with the box ticked, because an error cancels the
    // change.
    EXPECT_EQ(ok.shortcut, c.change) << c.file;
  }
  EXPECT_EQ(nowhere.path, "");
  EXPECT_EQ(nowhere.programCopy, "");
  EXPECT_EQ(nowhere.description, "Tidewatch-Work");

  CGlobalSettings settings;
  CNotification stay;
  CGeneralPageValues v;
  v.useTidereel = false;
  v.logging = 1;
  v.showCloseButtons = false;
  v.showDeleteButtons = true;
  v.useTideread = false;
  v.sound = true;
  // The stores are called directly and do no checks of their own.
  StoreGeneralSettings(v, settings);
  StoreStayConnectedSound(v, stay);
  EXPECT_EQ(settings.useTidereel, 0u);
  EXPECT_EQ(settings.logOnlyErrors, 1u);
  EXPECT_EQ(settings.showCloseButtons, 0u);
  EXPECT_EQ(settings.showDeleteButtons, 1u);
  EXPECT_EQ(settings.useTideread, 0u);
  // Only MediaFile is checked on the stay-connected record, since StoreStayConnectedSound writes
  // nothing else.
  EXPECT_EQ(stay.MediaFile, 1);
}

}  // namespace tw
