// The watcher's command line and the identity of the program instance it selects.
#pragma once

#include <string>

namespace tw {

// What a start asks of the running copy of its instance.
enum class StartupRequest {
  Activate = 0,
  CheckNow = 1,
  RunMail = 2,
  Compose = 3,
  ViewLog = 4,
  Envelope = 5,
  Suspend = 6,
};

struct CCommandLine {
  std::string instanceName;  // empty for the unnamed instance
  StartupRequest request = StartupRequest::Activate;
};

// Words are found anywhere in the text, in any case; of the request words the last one in
// the fixed test order wins, whatever their order on the line.
CCommandLine ParseCommandLine(const std::string& text);

// What a new process asks of the running copy of its instance: one command posted to its
// main window, optionally after bringing it to the foreground.
struct CRequestPost {
  bool bringToForeground;
  unsigned command;
  long lParam;
};
CRequestPost PostFor(StartupRequest request);

// Strings fixed at start-up that name the instance to Windows and to the registry.
struct CInstanceIdentity {
  static constexpr const char* kWindowClass = "Tidewatch";
  static constexpr const char* kBaseRegistryRoot = "Software\\Copperbeck\\Tidewatch 2.0";
  // Capacities in characters, terminator included, as the stored layouts expect.
  static constexpr std::size_t kTitleCapacity = 100;
  static constexpr std::size_t kRootCapacity = 100;
  static constexpr std::size_t kDisplayNameCapacity = 20;
  // The longest instance name that fits both the title and the registry root path.
  static constexpr std::size_t kMaxInstanceName = 65;

  std::string instanceName;
  std::string windowTitle = "Tidewatch";
  std::string registryRoot = kBaseRegistryRoot;
  std::string displayName;

  static CInstanceIdentity For(const std::string& instanceName);
};

}  // namespace tw
