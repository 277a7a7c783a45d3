// The objects a test of accounts, checks or notifications builds around them: global settings, a
// settable clock, the activity log, the accounts' context, the account, icon and message lists
// and the test's host; CCheckRig adds a dialer and a check engine over them.
#pragma once

#include <type_traits>

#include "activity_log.h"
#include "check_engine.h"
#include "desktop.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "message_list.h"

namespace tw::testing {

// Host is built on the icon list when it takes one (the plain notification pass needs it). A
// host that is also a desktop becomes the accounts' desktop, so that it records the programs
// they start.
template <class Host = CRulelessCheckHost>
struct CWatcherRig {
  // Several watchers of one test may share a clock.
  explicit CWatcherRig(CFakeClock* sharedClock = nullptr) : clock(sharedClock ? *sharedClock : ownClock) {
    accounts.context = &context;
  }
  CWatcherRig(const CWatcherRig&) = delete;
  CWatcherRig& operator=(const CWatcherRig&) = delete;

  CFakeClock ownClock;
  CFakeClock& clock;
  CGlobalSettings settings;
  CActivityLog log{settings, clock};
  CAccountList accounts;
  CIconList icons;
  CMessageList messages;
  Host host{MakeHost()};
  CNullDesktop nullDesktop;
  CAccountContext context{log, clock, Desktop(), settings};

 private:
  Host MakeHost() {
    if constexpr (std::is_constructible_v<Host, CIconList&>) {
      return Host(icons);
    } else {
      return Host();
    }
  }
  CDesktop& Desktop() {
    if constexpr (std::is_base_of_v<CDesktop, Host>) {
      return host;
    } else {
      return nullDesktop;
    }
  }
};

template <class Host = CRulelessCheckHost, class Dialer = CNoDialer>
struct CCheckRig : CWatcherRig<Host> {
  using CWatcherRig<Host>::CWatcherRig;

  // A check of every account of the rig.
  bool Check(CheckMode mode = CheckMode::Normal) {
    return engine.CheckAccounts(this->accounts, this->messages, firstCheck, 0, mode);
  }

  Dialer dialer;
  CCheckEngine engine{{this->accounts, this->log, this->clock, dialer, this->host, this->icons}};
  bool firstCheck = false;
};

}  // namespace tw::testing
