// Owners of Win32 handles, so that no early return leaks one. Windows only.
#pragma once

#include <windows.h>

#include <utility>

namespace tw {

// Owns at most one handle and closes it with Traits::Close when destroyed, reset or overwritten.
// Traits::Invalid() is the value meaning "nothing owned". The class can be moved but not copied,
// so exactly one owner closes each handle.
template <typename T, typename Traits>
class CUniqueHandle {
 public:
  CUniqueHandle() = default;
  explicit CUniqueHandle(T h) : m_h(h) {}
  ~CUniqueHandle() { Reset(); }
  CUniqueHandle(const CUniqueHandle&) = delete;
  CUniqueHandle& operator=(const CUniqueHandle&) = delete;
  // The source is left holding Invalid(), so its destructor closes nothing.
  CUniqueHandle(CUniqueHandle&& o) noexcept : m_h(std::exchange(o.m_h, Traits::Invalid())) {}
  CUniqueHandle& operator=(CUniqueHandle&& o) noexcept {
    // Without this check, moving an object into itself would close its own handle and keep the
    // closed value.
    if (this != &o) {
      Reset();
      m_h = std::exchange(o.m_h, Traits::Invalid());
    }
    return *this;
  }
  T Get() const { return m_h; }
  // The handle already held is closed before its address is handed out, so an API that writes a
  // new handle through the pointer cannot overwrite a live one.
  T* Put() {
    Reset();
    return &m_h;
  }
  // Ownership passes to the caller. Nothing is closed, and this object is left empty.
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
// Files: CreateFile reports failure as INVALID_HANDLE_VALUE, not null.
struct CFileHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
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
using CUniqueFile = CUniqueHandle<HANDLE, CFileHandleTraits>;
using CUniqueIcon = CUniqueHandle<HICON, CIconTraits>;
using CUniqueGdiObject = CUniqueHandle<HGDIOBJ, CGdiObjectTraits>;
using CUniqueLocalMemory = CUniqueHandle<HLOCAL, CLocalMemoryTraits>;

struct CMemoryDcTraits {
  static HDC Invalid() { return nullptr; }
  static void Close(HDC h) { DeleteDC(h); }
};
using CUniqueMemoryDc = CUniqueHandle<HDC, CMemoryDcTraits>;

// The screen's device context for the life of the object.
class CScreenDc {
 public:
  // GetDC may return null; Get then returns null and the destructor releases nothing.
  CScreenDc() : m_dc(GetDC(nullptr)) {}
  ~CScreenDc() {
    if (m_dc) ReleaseDC(nullptr, m_dc);
  }
  CScreenDc(const CScreenDc&) = delete;
  CScreenDc& operator=(const CScreenDc&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HDC m_dc;
};

// Selects an object into a device context and puts the previous one back.
class CSelectObject {
 public:
  // SelectObject returns the previous object, or null on failure, in which case nothing is put
  // back. Declare this after the owner of the selected object, so that reverse destruction order
  // restores the old object before the selected one is deleted.
  CSelectObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(SelectObject(dc, object)) {}
  ~CSelectObject() {
    if (m_old) SelectObject(m_dc, m_old);
  }
  CSelectObject(const CSelectObject&) = delete;
  CSelectObject& operator=(const CSelectObject&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

// The two bitmaps GetIconInfo hands to its caller.
struct CIconBitmaps {
  CUniqueGdiObject colour;
  CUniqueGdiObject mask;
  // False when the icon gives no information.
  bool Read(HICON icon) {
    // GetIconInfo gives the caller two bitmaps to delete, and both are taken over here even when
    // the result is false. A monochrome icon has no colour bitmap, so Read returns false for it.
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    colour.Reset(info.hbmColor);
    mask.Reset(info.hbmMask);
    return colour && mask;
  }
};

}  // namespace tw
