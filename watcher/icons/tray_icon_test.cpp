/*
 * Tests the portable tray logic against CRecordingTray, a shell that turns each call into one text
 * line and can be told to refuse adds or changes. A test compares the lines gathered since its
 * last look, so the order and content of shell calls are checked exactly. The TrayIconTest fixture
 * holds one icon with id 1, no name prefix and account "A1", together with the shell and the
 * program state. Its Update runs UpdateTrayIcon and takes the calls. SetUp resets the id counter,
 * so icons a test builds get ids 2, 3 and 4 in order. The tests cover the image table, when an
 * image rather than only a tip is sent, hiding, suspension, flashing, the checking image, tooltip
 * cutting and recovery after refused calls.
 */
#include "tray_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mail_icon.h"

namespace tw {

namespace {

// Indexed by the TrayImage value, so the names must stay in the enum's order.
const char* const kImageNames[kTrayImageCount] = {"new",   "flash",    "normal",   "unread",
                                                  "error", "checking", "suspended"};

// Records every call as one line: operation, icon id, image, badge and tooltip.
class CRecordingTray : public CTrayShell {
 public:
  // Records the call, then answers with acceptAdd. A false answer is how a test stands in for a
  // shell with no task bar, or one that already shows the icon.
  bool Add(const CMailIcon& icon, TrayImage image, const std::string& tip) override {
    Record("add", icon, kImageNames[static_cast<int>(image)], tip);
    return acceptAdd;
  }
  bool Modify(const CMailIcon& icon, TrayImage image, const std::string& tip) override {
    Record("modify", icon, kImageNames[static_cast<int>(image)], tip);
    return acceptModify;
  }
  // No image is recorded, so Record leaves out both the image name and the badge. Like Modify it
  // answers with acceptModify, because both are changes to an icon already present.
  bool ModifyTip(const CMailIcon& icon, const std::string& tip) override {
    Record("tip", icon, "", tip);
    return acceptModify;
  }
  // Always accepted, so no test here sees a refused removal.
  bool Delete(const CMailIcon& icon) override {
    calls.push_back("delete " + std::to_string(icon.id));
    return true;
  }
  // The calls since the last look.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  bool acceptAdd = true;
  bool acceptModify = true;  // false: the notification area lost its icons

 private:
  // Reads the badge from icon.errorOverlay at call time. UpdateTrayIcon sets that flag before
  // calling the shell, so the line shows the badge being sent. Example: a change of icon 1 to the
  // normal image with the flag set gives `modify 1 normal+badge "No new mail."`.
  void Record(const char* op, const CMailIcon& icon, const std::string& image, const std::string& tip) {
    std::string line = std::string(op) + " " + std::to_string(icon.id);
    if (!image.empty()) line += " " + image + (icon.errorOverlay ? "+badge" : "");
    calls.push_back(line + " \"" + tip + "\"");
  }
};

class TrayIconTest : public ::testing::Test {
 protected:
  // The fixture's icon was built before the counter reset, so it is replaced to take id 1. With
  // showName false the tooltips carry no "[name] " prefix.
  void SetUp() override {
    CMailIcon::ResetIdCounter();
    icon = CMailIcon();  // id 1; the icons a test makes count on from 2
    icon.showName = false;
    icon.accountIds = {"A1"};
  }
  std::vector<std::string> Update() {
    UpdateTrayIcon(icon, tray, state);
    return tray.Take();
  }

  CMailIcon icon;
  CRecordingTray tray;
  CTrayState state;
};

using Calls = std::vector<std::string>;

}  // namespace

// Each case sets the icon's counts and flags, calls ChooseTrayImage and checks the image and the
// hide flag. New mail beats unread, and flashing counts only with new mail. Suspension replaces
// the image but leaves the hide decision as it was.
TEST(TrayImageChoice, FollowsCountsFlagsAndSuspension) {
  struct Case {
    const char* name;
    int newCount, unread;
    bool showUnread, hideIfNoNew, flashing, flashPhase, suspended;
    TrayImage image;
    bool hide;
  };
  const Case cases[] = {
      {"nothing", 0, 0, false, false, false, false, false, TrayImage::Normal, false},
      {"unread shown", 0, 3, true, false, false, false, false, TrayImage::Unread, false},
      {"unread not shown", 0, 3, false, false, false, false, false, TrayImage::Normal, false},
      {"new beats unread", 2, 3, true, false, false, false, false, TrayImage::NewMail, false},
      {"flash phase set", 2, 0, false, false, true, true, false, TrayImage::NewMailFlash, false},
      {"flash phase clear", 2, 0, false, false, true, false, false, TrayImage::NewMail, false},
      {"phase without flashing", 2, 0, false, false, false, true, false, TrayImage::NewMail, false},
      {"flashing but the new mail is gone", 0, 0, false, false, true, true, false, TrayImage::Normal, false},
      {"hidden with no new mail", 0, 4, true, true, false, false, false, TrayImage::Unread, true},
      {"never hidden with new mail", 1, 0, false, true, false, false, false, TrayImage::NewMail, false},
      {"suspended with 5 new", 5, 0, false, false, true, true, true, TrayImage::Suspended, false},
      {"suspended and hidden", 0, 0, false, true, false, false, true, TrayImage::Suspended, true},
  };
  for (const Case& c : cases) {
    CMailIcon icon;
    icon.newCount = c.newCount;
    icon.unreadCount = c.unread;
    icon.showUnread = c.showUnread;
    icon.hideIfNoNew = c.hideIfNoNew;
    icon.flashing = c.flashing;
    icon.flashPhase = c.flashPhase;
    // Starts opposite to the expected value, so a case passes only if ChooseTrayImage writes *hide
    // itself.
    bool hide = !c.hide;
    EXPECT_EQ(ChooseTrayImage(icon, c.suspended, &hide), c.image) << c.name;
    EXPECT_EQ(hide, c.hide) << c.name;
  }
}

// A fresh icon starts out of the tray, so the first update adds it. With the same image the next
// update sends only the tip, and a new image is sent by a change.
TEST_F(TrayIconTest, SendsAnImageOnlyWhenImageOrBadgeChanged) {
  icon.newCount = 2;
  EXPECT_EQ(Update(), (Calls{"add 1 new \"You have 2 new messages.\""}));
  EXPECT_FALSE(icon.notInTray);
  EXPECT_EQ(Update(), (Calls{"tip 1 \"You have 2 new messages.\""}));
  icon.newCount = 0;
  EXPECT_EQ(Update(), (Calls{"modify 1 normal \"No new mail.\""}));
  // An error is logged: the badge comes at the next update, then only the tooltip.
  state.errorFlag = true;
  EXPECT_EQ(Update(), (Calls{"modify 1 normal+badge \"No new mail.\""}));
  EXPECT_EQ(Update(), (Calls{"tip 1 \"No new mail.\""}));
  // The log is cleared: the badge goes.
  state.errorFlag = false;
  EXPECT_EQ(Update(), (Calls{"modify 1 normal \"No new mail.\""}));
  EXPECT_FALSE(icon.errorOverlay);
}

// With hideIfNoNew set, losing the new mail removes the icon. While it is out and still has no new
// mail, an update makes no call at all. New mail adds it again.
TEST_F(TrayIconTest, HiddenWithoutNewMailAndAddedAgainWhenMailArrives) {
  icon.hideIfNoNew = true;
  icon.newCount = 1;
  EXPECT_EQ(Update(), (Calls{"add 1 new \"You have 1 new message.\""}));
  icon.newCount = 0;
  EXPECT_EQ(Update(), (Calls{"delete 1"}));
  EXPECT_TRUE(icon.notInTray);
  EXPECT_EQ(Update(), Calls{});
  icon.newCount = 3;
  EXPECT_EQ(Update(), (Calls{"add 1 new \"You have 3 new messages.\""}));
  EXPECT_FALSE(icon.notInTray);
}

// Suspension shows its own image and text despite five new messages. Resuming sends the new-mail
// image as a change, because the icon is still in the tray.
TEST_F(TrayIconTest, SuspendedShowsTheSuspendedImageAndText) {
  icon.showName = true;
  icon.name = "Home";
  icon.newCount = 5;
  state.suspended = true;
  EXPECT_EQ(Update(), (Calls{"add 1 suspended \"[Home] Suspended.\""}));
  state.suspended = false;
  EXPECT_EQ(Update(), (Calls{"modify 1 new \"[Home] You have 5 new messages.\""}));
}

// The list's icon is id 2, because the fixture's icon took id 1. Its flash phase starts clear, so
// the first tick adds the plain new-mail image. After AcknowledgeAll(1) the image settles on new
// mail, and the tick after that sends only the tip.
TEST_F(TrayIconTest, FlashingAlternatesUntilAcknowledged) {
  CIconList icons;
  auto owned = std::make_unique<CMailIcon>();
  CMailIcon& i = *owned;
  icons.Append(std::move(owned));
  i.newCount = 1;
  i.showName = false;
  icons.AcknowledgeAll(0);
  // The one-second timer: update every icon, then toggle every flash phase.
  for (int tick = 0; tick < 4; ++tick) {
    UpdateTrayIcons(icons, tray, state);
    icons.ToggleAllFlashPhases();
  }
  EXPECT_EQ(
      tray.Take(),
      (Calls{"add 2 new \"You have 1 new message.\"", "modify 2 flash \"You have 1 new message.\"",
             "modify 2 new \"You have 1 new message.\"", "modify 2 flash \"You have 1 new message.\""}));
  icons.AcknowledgeAll(1);
  for (int tick = 0; tick < 2; ++tick) {
    UpdateTrayIcons(icons, tray, state);
    icons.ToggleAllFlashPhases();
  }
  EXPECT_EQ(tray.Take(),
            (Calls{"modify 2 new \"You have 1 new message.\"", "tip 2 \"You have 1 new message.\""}));
}

// The checking image is only a change, so an icon not yet added gets no call.
TEST_F(TrayIconTest, CheckingImageIsFollowedByAFreshImage) {
  ShowCheckingInTray(icon, tray);
  EXPECT_EQ(tray.Take(), Calls{}) << "not in the tray yet";
  Update();
  state.errorFlag = true;
  Update();
  ShowCheckingInTray(icon, tray);
  // The badge appears because the update just before set errorOverlay.
  EXPECT_EQ(tray.Take(), (Calls{"modify 1 checking+badge \"Checking for new mail\""}));
  // The state has not changed, but the tray shows the checking image.
  EXPECT_EQ(Update(), (Calls{"modify 1 normal+badge \"No new mail.\""}));
}

// A display name of 66 characters plus ": No new mail." makes an 80-character tooltip. The icon
// keeps all of it; only the text sent to the tray is cut.
TEST_F(TrayIconTest, TooltipIsCutTo63CharactersInTheTray) {
  state.displayName = std::string(66, 'w');  // "www...: No new mail." is 80 characters
  Update();
  icon.BuildStatusText(false, state.displayName);
  ASSERT_EQ(icon.tooltip.size(), 80u);
  EXPECT_EQ(Update(), (Calls{"tip 1 \"" + std::string(63, 'w') + "\""}));
  // Cut on characters, not bytes.
  EXPECT_EQ(TrayTip(std::string(70, 'a') + "\xC3\xA9"), std::string(63, 'a'));
  // Here 62 'a', then 'é', then 'z' make 64 characters in 65 bytes. The cut keeps 63 characters,
  // including the whole two-byte 'é', and drops only 'z'.
  EXPECT_EQ(TrayTip(std::string(62, 'a') + "\xC3\xA9z"), std::string(62, 'a') + "\xC3\xA9");
}

// A refused add leaves the icon counted as out, so the next update tries the add again.
TEST_F(TrayIconTest, RefusedAddIsTriedAgain) {
  // No task bar yet: the shell refuses every call.
  tray.acceptAdd = false;
  tray.acceptModify = false;
  Update();
  EXPECT_TRUE(icon.notInTray);
  tray.acceptAdd = true;
  tray.acceptModify = true;
  EXPECT_EQ(Update(), (Calls{"add 1 normal \"No new mail.\""}));
  EXPECT_FALSE(icon.notInTray);
}

// Each case refuses one kind of change and expects the icon to be counted as out, so the next
// update adds it. The update after that sends only the tip. SetUp is called by hand so every case
// starts again from icon 1; the shell's switches are set explicitly because SetUp leaves them
// alone.
TEST_F(TrayIconTest, RefusedModifyAddsTheIconAtTheNextUpdate) {
  struct Case {
    const char* what;
    void (*lose)(CMailIcon&, CRecordingTray&, const CTrayState&);
    Calls refused;
  } cases[] = {
      {"tooltip",
       [](CMailIcon& i, CRecordingTray& t, const CTrayState& s) { UpdateTrayIcon(i, t, s); },
       {"tip 1 \"No new mail.\""}},
      {"image",
       [](CMailIcon& i, CRecordingTray& t, const CTrayState& s) {
         // A new image differs from the one sent, so the update sends a change rather than a tip.
         i.newCount = 1;
         UpdateTrayIcon(i, t, s);
       },
       {"modify 1 new \"You have 1 new message.\""}},
      {"checking image",
       [](CMailIcon& i, CRecordingTray& t, const CTrayState&) { ShowCheckingInTray(i, t); },
       {"modify 1 checking \"Checking for new mail\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    tray.acceptModify = true;
    Update();
    ASSERT_FALSE(icon.notInTray);
    tray.acceptModify = false;
    c.lose(icon, tray, state);
    EXPECT_EQ(tray.Take(), c.refused);
    EXPECT_TRUE(icon.notInTray);
    tray.acceptModify = true;
    const Calls again = Update();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].rfind("add 1 ", 0), 0u) << again[0];
    EXPECT_FALSE(icon.notInTray);
    EXPECT_EQ(Update(), (Calls{"tip 1 \"" + icon.tooltip + "\""}));
  }
}

// After a change was refused the icon is out by its flag. The update then tries an add, and when
// that is refused it tries a change. A change that succeeds means the shell still had the icon, so
// it counts as shown again.
TEST_F(TrayIconTest, AnIconStillShownAfterARefusedChangeIsFoundAgainByAChange) {
  Update();
  tray.acceptModify = false;
  Update();
  ASSERT_TRUE(icon.notInTray);
  // The refusal was passing: the shell still shows the icon, so it refuses to add it again.
  tray.acceptModify = true;
  tray.acceptAdd = false;
  icon.newCount = 2;
  EXPECT_EQ(Update(),
            (Calls{"add 1 new \"You have 2 new messages.\"", "modify 1 new \"You have 2 new messages.\""}));
  EXPECT_FALSE(icon.notInTray);
  EXPECT_EQ(Update(), (Calls{"tip 1 \"You have 2 new messages.\""}));
  // With no notification area at all both are refused, and the next update tries again.
  tray.acceptModify = false;
  icon.newCount = 0;
  Update();
  EXPECT_TRUE(icon.notInTray);
  // With both calls refused, each update makes both attempts and the icon stays out.
  EXPECT_EQ(Update(), (Calls{"add 1 normal \"No new mail.\"", "modify 1 normal \"No new mail.\""}));
  EXPECT_TRUE(icon.notInTray);
}

// The middle icon, id 3, hides for lack of new mail. Because it starts out of the tray, hiding it
// makes no delete call.
TEST_F(TrayIconTest, ANewTaskBarGetsEveryIconButTheHiddenOnes) {
  CIconList icons;
  for (bool hide : {false, true, false}) {
    auto i = std::make_unique<CMailIcon>();
    i->hideIfNoNew = hide;
    i->showName = false;
    icons.Append(std::move(i));
  }
  icons.At(2)->newCount = 3;
  UpdateTrayIcons(icons, tray, state);
  EXPECT_EQ(tray.Take(), (Calls{"add 2 normal \"No new mail.\"", "add 4 new \"You have 3 new messages.\""}));
  // The old task bar took the icons with it; the flags still say they are shown.
  AddAllToTrayAgain(icons, tray, state);
  EXPECT_EQ(tray.Take(), (Calls{"add 2 normal \"No new mail.\"", "add 4 new \"You have 3 new messages.\""}));
  EXPECT_FALSE(icons.At(0)->notInTray);
  EXPECT_TRUE(icons.At(1)->notInTray);
  EXPECT_FALSE(icons.At(2)->notInTray);
  UpdateTrayIcons(icons, tray, state);
  EXPECT_EQ(tray.Take(), (Calls{"tip 2 \"No new mail.\"", "tip 4 \"You have 3 new messages.\""}));
}

// Ids 2 and 3 hide and hold account "hidden"; id 4 stays shown with account "shown".
TEST_F(TrayIconTest, HiddenIconsAreShownAndRemovedOnRequest) {
  CIconList icons;
  for (bool hide : {true, true, false}) {
    auto i = std::make_unique<CMailIcon>();
    i->hideIfNoNew = hide;
    i->showName = false;
    i->accountIds = {hide ? "hidden" : "shown"};
    icons.Append(std::move(i));
  }
  UpdateTrayIcons(icons, tray, state);
  EXPECT_EQ(tray.Take(), (Calls{"add 4 normal \"No new mail.\""}));
  // Only id 3 is brought back. Id 2 stays hidden, and id 4 was never hidden.
  ShowHiddenTrayIcons(icons, 3, tray);
  EXPECT_EQ(tray.Take(), (Calls{"add 3 normal \"No new mail.\""}));
  // Asks for every icon, but only id 2 is still hidden. Id 3 is back already, and id 4 has
  // hideIfNoNew clear.
  ShowHiddenTrayIcons(icons, -1, tray);
  EXPECT_EQ(tray.Take(), (Calls{"add 2 normal \"No new mail.\""}));
  // The uppercase id still reaches both hidden icons, now in the tray, and neither of the others.
  ShowCheckingForAccount(icons, "HIDDEN", tray);
  EXPECT_EQ(tray.Take(), (Calls{"modify 2 checking \"Checking for new mail\"",
                                "modify 3 checking \"Checking for new mail\""}));
  icons.At(0)->newCount = 1;
  UpdateTrayIconsForAccount(icons, "hidden", tray, state);
  // Icon 2 now has new mail, so it gets the new-mail image. Icon 3 has none and hides again, so it
  // is deleted.
  EXPECT_EQ(tray.Take(), (Calls{"modify 2 new \"You have 1 new message.\"", "delete 3"}));
  EXPECT_FALSE(UpdateTrayIconWithId(icons, 99, tray, state));
  RemoveAllFromTray(icons, tray);
  // Icon 3 is deleted again even though its flag already says it is out, because removal always
  // asks the shell.
  EXPECT_EQ(tray.Take(), (Calls{"delete 2", "delete 3", "delete 4"}));
  for (std::size_t n = 0; n < icons.Count(); ++n) EXPECT_TRUE(icons.At(n)->notInTray);
}

}  // namespace tw
