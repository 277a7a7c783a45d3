// What the account pages ask of the system's dial-up networking: whether it can be used at all
// and which phonebook entries there are.
#pragma once

#include <string>
#include <vector>

namespace tw {

class CDialupNetworking {
 public:
  virtual ~CDialupNetworking() = default;
  // Whether the dial-up support can be loaded; the dial-up options are refused otherwise.
  virtual bool Available() = 0;
  // The phonebook's entry names, in the phonebook's order; false when they cannot be listed.
  virtual bool ListPhonebookEntries(std::vector<std::string>& entries) = 0;
};

// A machine without dial-up support.
class CNoDialupNetworking : public CDialupNetworking {
 public:
  bool Available() override { return false; }
  bool ListPhonebookEntries(std::vector<std::string>&) override { return false; }
};

}  // namespace tw
