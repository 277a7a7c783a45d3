// Owners of Win32 handles, so that no early return leaks one. Windows only.
#pragma once

#include <windows.h>

#include <utility>

namespace tw {

template <typename T, typename Traits>
class CUniqueHandle {
 public:
  CUniqueHandle() = default;
  explicit CUniqueHandle(T h) : m_h(h) {}
  ~CUniqueHandle() { Reset(); }
  CUniqueHandle(const CUniqueHandle&) = delete;
  CUniqueHandle& operator=(const CUniqueHandle&) = delete;
  CUniqueHandle(CUniqueHandle&& o) noexcept : m_h(std::exchange(o.m_h, Traits::Invalid())) {}
  CUniqueHandle& operator=(CUniqueHandle&& o) noexcept {
    if (this != &o) {
      Reset();
      m_h = std::exchange(o.m_h, Traits::Invalid());
    }
    return *this;
  }
  T Get() const { return m_h; }
  T* Put() {
    Reset();
    return &m_h;
  }
  T Release() { return std::exchange(m_h, Traits::Invalid()); }
  void Reset(T h = Traits::Invalid()) {
    if (m_h != Traits::Invalid()) Traits::Close(m_h);
    m_h = h;
  }
  explicit operator bool() const { return m_h != Traits::Invalid(); }

 private:
  T m_h = Traits::Invalid();
};

struct CRegKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY h) { RegCloseKey(h); }
};
struct CKernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct CIconTraits {
  static HICON Invalid() { return nullptr; }
  static void Close(HICON h) { DestroyIcon(h); }
};
struct CGdiObjectTraits {
  static HGDIOBJ Invalid() { return nullptr; }
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};
struct CLocalMemoryTraits {
  static HLOCAL Invalid() { return nullptr; }
  static void Close(HLOCAL h) { LocalFree(h); }
};

using CUniqueRegKey = CUniqueHandle<HKEY, CRegKeyTraits>;
using CUniqueKernelHandle = CUniqueHandle<HANDLE, CKernelHandleTraits>;
using CUniqueIcon = CUniqueHandle<HICON, CIconTraits>;
using CUniqueGdiObject = CUniqueHandle<HGDIOBJ, CGdiObjectTraits>;
using CUniqueLocalMemory = CUniqueHandle<HLOCAL, CLocalMemoryTraits>;

}  // namespace tw
