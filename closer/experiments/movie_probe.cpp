// Throwaway probe, not built by CMake: plays a movie file through DirectShow in a window of our
// own and reports what each step returns.
//   x86_64-w64-mingw32-g++ -municode -static -O1 movie_probe.cpp -o movie_probe.exe \
//     -lstrmiids -lquartz -lole32 -loleaut32 -luuid -lgdi32
//   movie_probe.exe <file> [hold ms after completion]
#include <windows.h>
#include <dshow.h>
#include <errors.h>

#include <cstdio>
#include <cwchar>

// Private message the filter graph posts to the owner window when it queues events; Proc drains
// the queue each time it arrives.
constexpr UINT kGraphEvent = WM_APP + 1;
// Shared between wmain, which obtains it from the graph and registers the owner window with it,
// and Proc, which reads events from it.
IMediaEventEx* g_events = nullptr;
// Set by Proc once playback ends or aborts; it stops the wait loop in wmain and selects exit code
// 0 rather than 5.
bool g_done = false;

// Prints the HRESULT with two texts: DirectShow's own error text, and the message table text
// looked up in quartz.dll and the system. It flushes at once so the lines interleave correctly
// with the event lines.
void Report(const char* what, HRESULT hr) {
  wchar_t text[MAX_ERROR_TEXT_LEN] = L"";
  // n, the length AMGetErrorText reports, is printed too, so an empty text can be told apart from
  // a failed lookup.
  DWORD n = AMGetErrorTextW(hr, text, MAX_ERROR_TEXT_LEN);
  wchar_t system[512] = L"";
  HMODULE quartz = GetModuleHandleW(L"quartz.dll");
  // When neither source knows the code, system keeps its empty initial value and prints as "".
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                 quartz, hr, 0, system, 512, nullptr);
  std::printf("%s: hr=0x%08lX AMGetErrorText(%lu)=\"%ls\" FormatMessage=\"%ls\"\n", what,
              static_cast<unsigned long>(hr), static_cast<unsigned long>(n), text, system);
  std::fflush(stdout);
}

// On kGraphEvent, drains every queued graph event, because one notification may stand for several
// events. Every other message goes to DefWindowProcW.
LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kGraphEvent && g_events) {
    long code;
    LONG_PTR p1, p2;
    // A zero timeout makes GetEvent return something other than S_OK once the queue is empty,
    // which ends the loop.
    while (g_events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
      std::printf("event 0x%lX p1=0x%llX p2=0x%llX tick=%lu\n", code, static_cast<unsigned long long>(p1),
                  static_cast<unsigned long long>(p2), GetTickCount());
      std::fflush(stdout);
      // All three codes end the wait in the same way; only the printed code tells completion from
      // abort.
      if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) g_done = true;
      // Each event's parameters must be freed after they are read.
      g_events->FreeEventParams(code, p1, p2);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// argv[1] is the file and argv[2] the hold in ms. argv[3] is the window mode: owned by default, or
// owned-late, owned-nostyle, owned-notopmost, owned-nobrush, free, free-popup or none. argv[4] is
// the renderer: vmr9, vmr7 or windowless. Exit codes are 2 without a file, 3 without a graph, 4
// when RenderFile fails, 5 without completion, and 0 on completion.
int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  // A non-numeric hold parses as 0, which skips the hold loop.
  DWORD hold = argc > 2 ? wcstoul(argv[2], nullptr, 10) : 0;
  CoInitialize(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"MovieProbe";
  // Without a class brush, the owner's background is not erased, so it does not paint white over
  // the video.
  bool nobrush = argc > 3 && std::wcscmp(argv[3], L"owned-nobrush") == 0;
  wc.hbrBackground = nobrush ? nullptr : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  // The owner is topmost unless the mode is exactly owned-notopmost, including when no mode is
  // given.
  bool topmost = argc <= 3 || std::wcscmp(argv[3], L"owned-notopmost") != 0;
  // WS_CLIPCHILDREN keeps the owner's painting out of the video child window. The 400x300 size is
  // replaced once the video size is known.
  HWND owner = CreateWindowExW(topmost ? WS_EX_TOPMOST : 0, L"MovieProbe", L"",
                               WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 400, 300, nullptr, nullptr,
                               wc.hInstance, nullptr);
  IGraphBuilder* graph = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph));
  Report("CoCreateInstance(FilterGraph)", hr);
  if (FAILED(hr)) return 3;
  // Empty when absent, which matches no renderer name, so renderer stays null and RenderFile
  // chooses on its own.
  const wchar_t* chosen = argc > 4 ? argv[4] : L"";
  const CLSID* renderer = std::wcscmp(chosen, L"vmr9") == 0   ? &CLSID_VideoMixingRenderer9
                          : std::wcscmp(chosen, L"vmr7") == 0 ? &CLSID_VideoMixingRenderer
                                                              : nullptr;
  IVMRWindowlessControl* windowless = nullptr;
  // The VMR7 is switched to windowless mode before RenderFile connects anything. It then draws
  // into the owner's client area through the clipping window rather than opening a window of its
  // own.
  if (std::wcscmp(chosen, L"windowless") == 0) {
    IBaseFilter* r = nullptr;
    Report("CoCreateInstance(VMR7)",
           CoCreateInstance(CLSID_VideoMixingRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                            reinterpret_cast<void**>(&r)));
    IVMRFilterConfig* config = nullptr;
    Report("QI IVMRFilterConfig", r->QueryInterface(IID_IVMRFilterConfig, reinterpret_cast<void**>(&config)));
    Report("SetRenderingMode(windowless)", config->SetRenderingMode(VMRMode_Windowless));
    config->Release();
    Report("QI IVMRWindowlessControl",
           r->QueryInterface(IID_IVMRWindowlessControl, reinterpret_cast<void**>(&windowless)));
    Report("SetVideoClippingWindow", windowless->SetVideoClippingWindow(owner));
    Report("AddFilter(VMR7)", graph->AddFilter(r, L"Windowless renderer"));
    r->Release();
  }
  // The chosen renderer is added before RenderFile so the graph can connect the video to it.
  if (renderer) {
    IBaseFilter* r = nullptr;
    hr = CoCreateInstance(*renderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&r));
    Report("CoCreateInstance(renderer)", hr);
    if (r) {
      Report("AddFilter(renderer)", graph->AddFilter(r, L"Chosen renderer"));
      r->Release();
    }
  }
  // Times RenderFile alone; t0 is reused later for the run.
  DWORD t0 = GetTickCount();
  hr = graph->RenderFile(argv[1], nullptr);
  Report("RenderFile", hr);
  std::printf("RenderFile took %lu ms\n", GetTickCount() - t0);
  if (FAILED(hr)) return 4;
  IEnumFilters* filters = nullptr;
  // Lists the name and class id of every filter the graph ended up with after RenderFile.
  if (SUCCEEDED(graph->EnumFilters(&filters))) {
    IBaseFilter* f = nullptr;
    while (filters->Next(1, &f, nullptr) == S_OK) {
      FILTER_INFO info{};
      f->QueryFilterInfo(&info);
      CLSID clsid{};
      f->GetClassID(&clsid);
      wchar_t guid[64];
      StringFromGUID2(clsid, guid, 64);
      std::printf("filter \"%ls\" %ls\n", info.achName, guid);
      // QueryFilterInfo hands back a counted reference to the graph, which must be released.
      if (info.pGraph) info.pGraph->Release();
      f->Release();
    }
    filters->Release();
  }
  IBasicVideo* basic = nullptr;
  IVideoWindow* video = nullptr;
  IMediaControl* control = nullptr;
  graph->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&basic));
  graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&video));
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&g_events));
  // -1 stays when IBasicVideo is missing or fails. The owner is then sized to -2+40 = 38 pixels
  // square.
  long w = -1, h = -1;
  if (basic) {
    Report("get_SourceWidth", basic->get_SourceWidth(&w));
    Report("get_SourceHeight", basic->get_SourceHeight(&h));
  }
  std::printf("native size %ldx%ld\n", w, h);
  if (windowless) {
    LONG nw = 0, nh = 0, aw = 0, ah = 0;
    Report("GetNativeVideoSize", windowless->GetNativeVideoSize(&nw, &nh, &aw, &ah));
    std::printf("windowless native %ldx%ld\n", nw, nh);
    // Source is the whole frame; destination is twice its size, 20 pixels in. For example, 320x240
    // gives dst 20,20-660,500 in a 680x520 owner.
    RECT src{0, 0, nw, nh}, dst{20, 20, 20 + 2 * nw, 20 + 2 * nh};
    SetWindowPos(owner, nullptr, 0, 0, 2 * nw + 40, 2 * nh + 40, SWP_NOMOVE | SWP_NOZORDER);
    Report("SetVideoPosition", windowless->SetVideoPosition(&src, &dst));
  }
  // Graph events are posted to the owner as kGraphEvent, with instance data 0.
  Report("SetNotifyWindow", g_events->SetNotifyWindow(reinterpret_cast<OAHWND>(owner), kGraphEvent, 0));
  const wchar_t* mode = argc > 3 ? argv[3] : L"owned";
  bool late = std::wcscmp(mode, L"owned-late") == 0;
  // Every mode except free, free-popup, owned-late and none counts as owned, and so does any
  // unknown name.
  bool owned = std::wcscmp(mode, L"free") != 0 && std::wcscmp(mode, L"free-popup") != 0 && !late &&
               std::wcscmp(mode, L"none") != 0;
  if (owned) {
    Report("put_Owner", video->put_Owner(reinterpret_cast<OAHWND>(owner)));
    // owned-nostyle leaves the renderer's window with its own style while it is parented to the
    // owner.
    if (std::wcscmp(mode, L"owned-nostyle") != 0)
      Report("put_WindowStyle", video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  }
  // free-popup makes the renderer's own window a topmost tool popup at screen coordinates.
  if (std::wcscmp(mode, L"free-popup") == 0) {
    Report("put_WindowStyle(popup)", video->put_WindowStyle(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    Report("put_WindowStyleEx", video->put_WindowStyleEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
    ShowWindow(owner, SW_HIDE);  // so that it cannot cover the renderer's window
  }
  // Windowed renderers: the owner becomes twice the video size plus a 20-pixel margin on each
  // side, for example 320x240 gives 680x520.
  if (!windowless) SetWindowPos(owner, nullptr, 0, 0, w * 2 + 40, h * 2 + 40, SWP_NOMOVE | SWP_NOZORDER);
  // Owned: client coordinates of the owner; not owned: screen coordinates.
  int x = owned ? 20 : 120, y = owned ? 20 : 120;
  Report("SetWindowPosition", video->SetWindowPosition(x, y, w * 2, h * 2));
  // The video window forwards its mouse and keyboard messages to the owner.
  Report("put_MessageDrain", video->put_MessageDrain(reinterpret_cast<OAHWND>(owner)));
  // Restarted so the 15 s limit and the printed times count from Run.
  t0 = GetTickCount();
  Report("Run", control->Run());
  // owned-late attaches and positions the video window only after Run has started.
  if (late) {
    Report("put_Owner(late)", video->put_Owner(reinterpret_cast<OAHWND>(owner)));
    Report("put_WindowStyle(late)", video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    Report("SetWindowPosition(late)", video->SetWindowPosition(20, 20, w * 2, h * 2));
  }
  Report("put_Visible", video->put_Visible(OATRUE));
  // Walks the owner's direct children to show whether the video window ended up under it, visible,
  // and where on screen.
  for (HWND c = GetWindow(owner, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[64];
    GetClassNameW(c, cls, 64);
    RECT r;
    GetWindowRect(c, &r);
    std::printf("child %ls visible=%d rect=%ld,%ld-%ld,%ld\n", cls, IsWindowVisible(c), r.left, r.top,
                r.right, r.bottom);
  }
  std::printf("run at tick=%lu\n", t0);
  std::fflush(stdout);
  MSG msg;
  DWORD limit = 15000;
  // Dispatches every message, so Proc sees kGraphEvent. When the queue is empty it waits up to 50
  // ms for input. Unsigned subtraction keeps the limit right across a tick wraparound.
  while (!g_done && GetTickCount() - t0 < limit) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
  std::printf("%s after %lu ms\n", g_done ? "completed" : "NO COMPLETION", GetTickCount() - t0);
  std::fflush(stdout);
  DWORD h0 = GetTickCount();
  // Keeps the window up and served for hold ms after the wait ends.
  while (GetTickCount() - h0 < hold) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    else
      Sleep(20);
  }
  // Stops the graph, hides and detaches the video window, and clears the notify window before the
  // owner is destroyed, so the graph posts nothing to a window that is gone.
  control->Stop();
  video->put_Visible(OAFALSE);
  video->put_Owner(0);
  g_events->SetNotifyWindow(0, 0, 0);
  g_events->Release();
  control->Release();
  video->Release();
  if (basic) basic->Release();
  if (windowless) windowless->Release();
  graph->Release();
  DestroyWindow(owner);
  CoUninitialize();
  return g_done ? 0 : 5;
}
