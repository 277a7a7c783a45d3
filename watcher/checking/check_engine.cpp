#include "check_engine.h"

#include <memory>
#include <new>
#include <unordered_set>

#include "activity_log.h"
#include "clock.h"
#include "mail_account.h"
#include "mail_exceptions.h"
#include "mail_icon.h"
#include "message_list.h"
#include "network.h"
#include "text.h"

namespace tw {

namespace {

const char kStampFormat[] = "%Y/%m/%d %H:%M:%S";
const char kCancelledText[] = "Check cancelled.";
// Identities longer than this are cut, as the walk's buffer holds no more.
constexpr std::size_t kMaxIdentityBytes = 511;

// COM stays initialised for the whole check, however it ends.
class CComScope {
 public:
  explicit CComScope(CCheckHost& host) : m_host(host) { m_host.InitializeCom(); }
  ~CComScope() { m_host.UninitializeCom(); }
  CComScope(const CComScope&) = delete;
  CComScope& operator=(const CComScope&) = delete;

 private:
  CCheckHost& m_host;
};

// The known identities are the walk's only; whatever ends the walk takes them back.
class CKnownIdentitiesScope {
 public:
  CKnownIdentitiesScope(CMailSource& source, const CIdentitySet* known) : m_source(source) {
    m_source.SetKnownIdentities(known);
  }
  ~CKnownIdentitiesScope() { m_source.SetKnownIdentities(nullptr); }
  CKnownIdentitiesScope(const CKnownIdentitiesScope&) = delete;
  CKnownIdentitiesScope& operator=(const CKnownIdentitiesScope&) = delete;

 private:
  CMailSource& m_source;
};

}  // namespace

void NotifyWithoutRules(CMessageList& messages, CIconList& icons) {
  bool anyNew = false;
  for (std::size_t i = 0; i < messages.Count(); ++i) {
    CMessageSummary* m = messages.At(i);
    if (m->state == MessageState::New) {
      m->state = MessageState::Notified;
      anyNew = true;
    } else if (m->state == MessageState::Unconfirmed) {
      m->state = MessageState::Removed;
    }
  }
  messages.PurgeRemoved();
  if (anyNew) icons.AcknowledgeAll(0);
}

struct CCheckEngine::CRun {
  PromptOwner owner = 0;
  CheckMode mode = CheckMode::Normal;
  bool firstCheck = false;
  bool result = true;
  std::string checkStamp;
  std::string earliestStamp;
  bool anyNew = false;
  bool holding = false;  // a dial-up connection is held by this check
  bool dialled = false;  // ... and this check dialled it
  bool stayChosen = false;
  bool cancelled = false;  // the user stopped the check: no further account is checked
  CMailAccount* lastOpened = nullptr;
};

// The request was made during a wait of the account just checked, or between accounts.
void CCheckEngine::NoteCancelled(CRun& run) {
  if (run.cancelled) return;
  run.cancelled = true;
  run.result = false;
  // A login that was waiting logged the wait's text itself (the newest entry is first).
  const auto& entries = m_services.log.Entries();
  if (entries.empty() || entries.front().text != kCancelledText)
    m_services.log.AddInformation(kCancelledText);
}

CCheckEngine::Decision CCheckEngine::DecideConnection(CRun& run, CMailAccount& account) {
  CActivityLog& log = m_services.log;
  bool needed = false, existing = false, different = false;
  m_services.dialer.QueryDialup(account, needed, existing, different);
  bool needOwn = true;
  if (needed) {
    bool considerExisting = true;
    if (different) {
      if (existing) {
        needOwn = false;
        needed = false;
        considerExisting = false;
      } else if (!run.dialled) {
        log.AddInformation("No check - a different dialup connection was already in use.");
        return Decision::Skip;
      }
    }
    if (considerExisting) {
      if (existing) {
        needOwn = false;
        needed = false;
      } else if (account.IsOnlyIfConnected()) {
        log.AddInformation("No check - there was no existing connection.");
        return Decision::Skip;
      }
    }
  } else if (existing) {
    needOwn = false;
  }

  if (run.holding) {
    if (needOwn && run.dialled) {
      if (run.lastOpened) m_services.dialer.HangUp(*run.lastOpened);
      run.holding = false;
      run.dialled = false;
    }
    if (run.holding && needOwn && !run.dialled) {
      log.AddInformation(run.stayChosen
                             ? "Unable to check for mail on " + account.name +
                                   " because you chose to stay connected on a previous dialup connection."
                             : "Unable to check for mail on " + account.name +
                                   " because a different dialup connection was already in use.");
      return Decision::Skip;
    }
  }

  if (needed) {
    bool connected = false, dialled = false;
    if (!m_services.dialer.Dial(account, connected, dialled) || !connected) {
      log.AddInformation("No check.");
      return Decision::Fail;
    }
    run.holding = true;
    run.dialled = dialled;
  }
  return Decision::Check;
}

void CCheckEngine::Walk(CRun& run, CMailAccount& account, CMessageList& messages, CMailSource& source,
                        int& newCount) {
  if (run.checkStamp.empty())
    run.checkStamp = FormatTime(m_services.clock.LocalTime(m_services.clock.Now()), kStampFormat);
  messages.PrepareForCheck(account.id);
  CIdentitySet known;
  if (m_incremental)
    for (std::size_t i = 0; i < messages.Count(); ++i)
      if (messages.At(i)->accountId == account.id) known.insert(messages.At(i)->identity);
  CKnownIdentitiesScope knownScope(source, m_incremental ? &known : nullptr);
  CMessageSummary working;
  bool first = true;
  while (source.GetNextSummary(first, working)) {
    if (working.identity.size() > kMaxIdentityBytes)
      working.identity = CutBytes(working.identity, kMaxIdentityBytes);
    if (!source.IsUnread(working.identity)) continue;
    CMessageSummary* found = messages.Find(account.id, working.identity);
    if (!found) {
      std::unique_ptr<CMessageSummary> record;
      try {
        record = std::make_unique<CMessageSummary>();
      } catch (const std::bad_alloc&) {
        m_services.log.AddError(
            "Out of memory while checking for new messages. You may not be notified of some new "
            "messages.Make "
            "sure you don't have too many unread messages, or close other applications to free up memory.");
        continue;
      }
      record->CopyFrom(working);
      record->accountId = CutBytes(account.id, CMessageSummary::kMaxAccountIdChars);
      record->previewed = false;
      if (m_services.host.NeedsMessageText()) source.GetMessageText(*record, false);
      record->foundStamp = run.firstCheck ? record->dateReceived : run.checkStamp;
      if (record->foundStamp < account.lastInbox) {
        record->state = MessageState::Old;
      } else {
        record->state = MessageState::New;
        ++newCount;
        run.anyNew = true;
      }
      if (run.earliestStamp.empty() || record->foundStamp < run.earliestStamp)
        run.earliestStamp = record->foundStamp;
      messages.Append(std::move(record));
    } else if (found->state != MessageState::Hidden) {
      if (found->foundStamp < account.lastInbox)
        found->state = MessageState::Old;
      else
        found->state = run.mode == CheckMode::Normal ? MessageState::Notified : found->savedState;
      if (found->state == MessageState::New) ++newCount;
    }
  }
}

void CCheckEngine::CheckAccount(CRun& run, CMailAccount& account, CMessageList& messages) {
  const bool normal = run.mode == CheckMode::Normal;
  try {
    run.lastOpened = &account;
    CMailSource* source = account.OpenMailSource(run.owner, !normal);
    if (!source) {
      run.result = false;
      if (NetworkCancelRequested()) NoteCancelled(run);
      m_services.host.UpdateIcons(account.id);
      return;
    }
    int newCount = 0;
    Walk(run, account, messages, *source, newCount);
    CAccountMessageCounts counts =
        messages.CountForAccount(account.id, CAccountListFacts(m_services.allAccounts));
    if (normal)
      m_services.log.AddInformation(
          FormatText("New mail count now %d.", counts.newCount + counts.notifiedCount));
    m_services.host.UpdateIcons(account.id);
    account.EndCheck();
    if (normal && run.holding && run.dialled && !run.stayChosen) StayConnectedStep(run, account, newCount);
  } catch (const CSocketException& e) {
    // A TLS layer may wrap the wait's exception in its own: the request says what happened.
    const bool cancelled = NetworkCancelRequested();
    FailAccount(run, account, messages, cancelled ? std::string() : e.Message());
    if (cancelled) NoteCancelled(run);
  } catch (const CMessageException& e) {
    FailAccount(run, account, messages, e.Message());
  } catch (const std::bad_alloc&) {
    FailAccount(run, account, messages, "Out of memory while checking " + account.name + ".");
  } catch (...) {
    messages.RestoreUnconfirmed(account.id);
    account.CloseMailSource();
    throw;
  }
}

void CCheckEngine::FailAccount(CRun& run, CMailAccount& account, CMessageList& messages,
                               const std::string& reason) {
  // What the walk did not reach is unknown, not gone: the notification pass must neither drop
  // it nor announce it again at the next check.
  messages.RestoreUnconfirmed(account.id);
  account.EndCheck();
  // A session that failed once is not trusted with the next check: that one logs in afresh.
  account.CloseMailSource();
  if (!reason.empty()) m_services.log.AddError(reason);
  run.result = false;
  m_services.host.UpdateIcons(account.id);
}

void CCheckEngine::StayConnectedStep(CRun& run, CMailAccount& account, int newCount) {
  const CDialupSettings& dialup = account.dialup;
  if (m_services.host.ShowEnvelopeOnNewMail() && newCount > 0) m_services.host.OpenEnvelopeWindow();
  if (dialup.stayConnectedPromptSecs > 0 &&
      ((dialup.stayConnectedOption == static_cast<std::int32_t>(StayConnectedOption::IfNewMail) &&
        newCount > 0) ||
       dialup.stayConnectedOption == static_cast<std::int32_t>(StayConnectedOption::Always)))
    m_services.host.PlayStayConnectedSound();
  if (m_services.dialer.AskStayConnected(run.owner, newCount, dialup.stayConnectedOption,
                                         dialup.stayConnectedPromptSecs, dialup.rasEntry)) {
    run.dialled = false;
    run.stayChosen = true;
  }
}

bool CCheckEngine::CheckAccounts(CAccountList& accounts, CMessageList& messages, bool& firstCheck,
                                 PromptOwner owner, CheckMode mode) {
  CActivityLog& log = m_services.log;
  CCheckHost& host = m_services.host;
  CRun run;
  run.owner = owner;
  run.mode = mode;
  run.firstCheck = firstCheck;
  const bool normal = mode == CheckMode::Normal;

  // A request left from anything before belongs to nobody now.
  ClearNetworkCancel();
  host.RememberSelection();
  accounts.SortByDialupEntry();
  {
    CComScope com(host);
    m_services.dialer.Reset();

    // A second walk of an account in the same check would find its new messages again and
    // take them for notified before the notification pass saw them.
    std::unordered_set<const CMailAccount*> taken;
    for (std::size_t i = 0; i < accounts.Count(); ++i) {
      // Made while a dialog or prompt of the check had the messages, with no wait to see it.
      if (NetworkCancelRequested()) NoteCancelled(run);
      if (run.cancelled) break;
      CMailAccount* account = accounts.At(i);
      if (!account || !taken.insert(account).second) continue;
      host.ShowChecking(account->id);
      if (normal) {
        log.AddInformation("Checking for mail on " + account->name);
        if (const int delay = account->LoginDelayInForce()) {
          log.AddInformation(FormatText("No check of %s: the server allows one login every %d seconds.",
                                        account->name.c_str(), delay));
          host.UpdateIcons(account->id);
          continue;
        }
        Decision decision = DecideConnection(run, *account);
        if (decision != Decision::Check) {
          if (decision == Decision::Fail) run.result = false;
          host.UpdateIcons(account->id);
          continue;
        }
      }
      CheckAccount(run, *account, messages);
    }

    // A stopped check still hands on what it learned: the messages found before the stop are
    // as new as they would have been, and the ones not reached were restored, not dropped.
    if (!normal && run.anyNew) log.AddInformation("Local MAPI check found new mail");
    if (run.anyNew) host.ResetRepeatCounters();
    host.NotifyNewMessages(accounts, messages);
    if (run.anyNew) host.StartRepeatTimer(run.earliestStamp);
    // Also after new mail: the pass may not have run (it refuses to start inside another), and an
    // open window must not keep rows of records the check changed.
    host.RefreshEnvelope();
    if (run.holding && run.dialled && run.lastOpened) m_services.dialer.HangUp(*run.lastOpened);
  }

  CMessageCounts totals = messages.Recount(CAccountListFacts(m_services.allAccounts), &m_services.icons);
  if (run.result) {
    if (normal)
      log.AddInformation(FormatText("Check completed. Total New mail count now %d.", totals.newCount));
    log.ClearErrorFlag();
  }
  host.UpdateAllIcons();
  firstCheck = false;
  m_lastCheck = m_services.clock.Now();
  // Later network work (message actions, the next check) starts without the request.
  ClearNetworkCancel();
  return run.result;
}

}  // namespace tw
