// A flag raised for the length of a scope and put back as it was however the scope ends, a
// throw included: the guards against re-entry through a nested message loop.
#pragma once

namespace tw {

class CScopedFlag {
 public:
  explicit CScopedFlag(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
  ~CScopedFlag() { m_flag = m_was; }
  CScopedFlag(const CScopedFlag&) = delete;
  CScopedFlag& operator=(const CScopedFlag&) = delete;

 private:
  bool& m_flag;
  bool m_was;
};

}  // namespace tw
