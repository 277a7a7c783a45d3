/*
 * Shows a message page either in the system's web browser control, hosted by an in-process COM
 * site, or, when that control cannot be made, as plain text in a read-only rich edit. CHtmlView
 * owns a child window. Create tries CreateBrowser first and makes the rich edit only when that
 * fails, so at most one of m_site and m_richEdit is set. Show, Copy, SelectAll, Print and Resize
 * each branch on which one exists. CBrowserSite answers the control's callbacks: it supplies the
 * ambient download flags, cancels navigation away from the shown page, new windows and downloads,
 * and hands clicked addresses to the shell. ReadableText produces the rich edit's text from the
 * HTML body.
 */
#include "html_view_win32.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <ole2.h>
#include <richedit.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

#include "message_page.h"
#include "utf.h"

namespace tw::viewer {

namespace {

// Collects the run of ASCII letters, digits and '!' from start, lower-cased, and leaves end just
// past it. For "<DIV class=x>" with start 1 it returns "div" and end 4. An empty result means no
// tag name follows.
std::string LowerTagName(const std::string& html, std::size_t start, std::size_t& end) {
  std::string name;
  end = start;
  while (end < html.size() && (std::isalnum(static_cast<unsigned char>(html[end])) || html[end] == '!'))
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[end++])));
  return name;
}

// The end of the tag that starts at html[lt] ('<'), past its '>'; quoted attribute values may hold '>'.
std::size_t TagEnd(const std::string& html, std::size_t lt) {
  // Holds the opening quote character while inside a quoted value, so '>' is only honoured outside
  // quotes. For <a title='x>y'>, the first '>' is skipped and the index after the second is
  // returned.
  char quote = 0;
  for (std::size_t i = lt + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  // An unclosed tag runs to the end of the text, so the rest is dropped.
  return html.size();
}

// Both the opening and the closing form of these tags break the line, because ReadableText passes
// the name of either.
bool EndsLine(const std::string& name) {
  static const char* const kBlocks[] = {"br",  "p",  "div", "tr", "li", "h1",    "h2",
                                        "h3",  "h4", "h5",  "h6", "hr", "table", "blockquote",
                                        "pre", "ul", "ol",  "dt", "dd"};
  for (const char* block : kBlocks)
    if (name == block) return true;
  return false;
}

// Decodes the entity at html[amp] ('&'); false leaves the ampersand as written.
bool DecodeEntity(const std::string& html, std::size_t amp, std::string& out, std::size_t& next) {
  // An entity is short: its end is looked for only that far, so a text of "&" stays linear.
  std::size_t semicolon = amp + 1;
  while (semicolon < html.size() && semicolon - amp <= 10 && html[semicolon] != ';') ++semicolon;
  // The scan stops 10 characters after '&', so an entity name has at most 9 characters; a name
  // without ';' within reach fails.
  if (semicolon - amp > 10 || semicolon >= html.size() || html[semicolon] != ';') return false;
  const std::string name = html.substr(amp + 1, semicolon - amp - 1);
  char32_t code = 0;
  // Numeric references are '#' plus decimal digits, or "#x"/"#X" plus hex digits. Every digit is
  // checked first, so strtoul sees only digits, and at most 8 of them fit, which keeps the value
  // small.
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    for (char c : digits)
      if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
        return false;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    // Zero, UTF-16 surrogate values and anything past U+10FFFF become U+FFFD, so only scalar
    // values are encoded. For example "&#x20AC;" gives 0x20AC, while "&#0;" and "&#55296;"
    // (0xD800) give U+FFFD.
    code = (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
               ? 0xFFFD
               : static_cast<char32_t>(value);
  } else if (name == "lt") {
    code = '<';
  } else if (name == "gt") {
    code = '>';
  } else if (name == "amp") {
    code = '&';
  } else if (name == "quot") {
    code = '"';
  } else if (name == "apos") {
    code = '\'';
  } else {
    // The named characters mail writers use most; others stay as written.
    static const struct {
      const char* name;
      char32_t code;
    } kNamed[] = {
        {"nbsp", 0xA0},    {"iexcl", 0xA1},   {"cent", 0xA2},    {"pound", 0xA3},   {"yen", 0xA5},
        {"sect", 0xA7},    {"copy", 0xA9},    {"laquo", 0xAB},   {"reg", 0xAE},     {"deg", 0xB0},
        {"para", 0xB6},    {"middot", 0xB7},  {"raquo", 0xBB},   {"iquest", 0xBF},  {"Agrave", 0xC0},
        {"Auml", 0xC4},    {"Ccedil", 0xC7},  {"Eacute", 0xC9},  {"Ouml", 0xD6},    {"times", 0xD7},
        {"Uuml", 0xDC},    {"szlig", 0xDF},   {"agrave", 0xE0},  {"aacute", 0xE1},  {"acirc", 0xE2},
        {"auml", 0xE4},    {"ccedil", 0xE7},  {"egrave", 0xE8},  {"eacute", 0xE9},  {"ecirc", 0xEA},
        {"iacute", 0xED},  {"ntilde", 0xF1},  {"oacute", 0xF3},  {"ouml", 0xF6},    {"divide", 0xF7},
        {"uacute", 0xFA},  {"uuml", 0xFC},    {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018},
        {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022},  {"hellip", 0x2026},
        {"euro", 0x20AC},  {"trade", 0x2122}};
    // The match is case-sensitive: "Auml" and "auml" are different entries, and "&AMP;" is not
    // decoded.
    const auto found = std::find_if(std::begin(kNamed), std::end(kNamed),
                                    [&](const auto& entry) { return name == entry.name; });
    if (found == std::end(kNamed)) return false;
    code = found->code;
  }
  // The character is appended in UTF-8, and next points past the ';' so the caller resumes after
  // the entity.
  AppendUtf8(out, code);
  next = semicolon + 1;
  return true;
}

}  // namespace

// Walks the HTML once. pendingSpace records white space seen since the last visible character; it
// becomes a single space only before the next character on the same line. Tags are dropped, but
// block tags call newLine. Example: "<p>a  b</p><p>c</p>" gives "a b\n\nc", because </p> and the
// next <p> each add a '\n'.
std::string ReadableText(const std::string& html) {
  std::string out;
  bool pendingSpace = false;
  const auto newLine = [&] {
    // A block at the very start opens no empty line, as in a browser.
    if (!out.empty()) out += '\n';
    pendingSpace = false;
  };
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    // Comments are handled before tags. Otherwise "<!--" would parse as a tag named "!" ending at
    // the first '>', which may lie inside the comment. An unclosed comment drops the rest of the
    // text.
    if (html.compare(i, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", i + 4);
      i = close == std::string::npos ? html.size() : close + 3;
      continue;
    }
    if (c == '<') {
      std::size_t nameEnd = 0;
      // A closing tag's name starts after "</", so its name is found the same way and "</P>" also
      // ends a line.
      const bool closing = i + 1 < html.size() && html[i + 1] == '/';
      const std::string name = LowerTagName(html, i + (closing ? 2 : 1), nameEnd);
      // A '<' followed by neither a name nor '/' is ordinary text, e.g. "a < b". "</" with no name
      // still counts as a tag and is dropped.
      if (name.empty() && !closing) {
        // Not a tag: a lone "<" in text.
        pendingSpace = pendingSpace && !out.empty();
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
        ++i;
        continue;
      }
      i = TagEnd(html, i);
      // Only an opening tag starts the skip. The search is for "</" followed by the same name,
      // compared in lower case, so "</scripts>" does not end a script. With no matching close tag,
      // everything after is dropped.
      if (!closing && (name == "script" || name == "style" || name == "head" || name == "title")) {
        // Their content is not text a reader sees.
        std::size_t close = i;
        for (;;) {
          close = html.find("</", close);
          if (close == std::string::npos) break;
          std::size_t end = 0;
          if (LowerTagName(html, close + 2, end) == name) break;
          close += 2;
        }
        // Scanning resumes past the closing tag's '>'.
        i = close == std::string::npos ? html.size() : TagEnd(html, close);
        continue;
      }
      // Tags that are not block tags vanish without touching pendingSpace. So white space on
      // either side of, say, <b> still yields one space.
      if (EndsLine(name)) newLine();
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      // Runs of spaces, tabs, CR, LF and form feeds collapse into the one pending flag.
      pendingSpace = true;
      ++i;
      continue;
    }
    // No space is written at the start of the text or right after a line break, so "<p>  x" gives
    // "x" rather than " x".
    if (pendingSpace && !out.empty() && out.back() != '\n') out += ' ';
    pendingSpace = false;
    std::size_t next = i + 1;
    // When DecodeEntity fails, the '&' is written as an ordinary character and scanning continues
    // right after it.
    if (c == '&' && DecodeEntity(html, i, out, next)) {
      i = next;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

namespace {

// Registered once per process; a later view finds the class already registered.
const wchar_t kViewClass[] = L"TidereadView";

// The HTML engine's document class: a browser control without it shows nothing, so the view
// then keeps to the rich edit.
const CLSID kHtmlDocumentClass = {
    0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

// Nothing in a stranger's page runs or fetches code; what the page itself loads is the reader's choice.
constexpr LONG kDownloadControl = DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS |
                                  DLCTL_NO_DLACTIVEXCTLS | DLCTL_NO_FRAMEDOWNLOAD | DLCTL_NO_BEHAVIORS |
                                  DLCTL_NO_CLIENTPULL | DLCTL_SILENT | DLCTL_NO_METACHARSET;
// Added to kDownloadControl in Invoke only while the reader has allowed remote content for the
// shown message.
constexpr LONG kRemoteContent = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;

// Event arguments may arrive as references to VARIANTs, so chains of VT_BYREF|VT_VARIANT are
// followed first. The string is taken by its stored length. Any other type gives an empty string.
std::wstring BstrText(const VARIANT& value) {
  const VARIANT* v = &value;
  while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  if (v->vt == VT_BSTR && v->bstrVal) return std::wstring(v->bstrVal, SysStringLen(v->bstrVal));
  if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal && *v->pbstrVal)
    return std::wstring(*v->pbstrVal, SysStringLen(*v->pbstrVal));
  return L"";
}

// Writes only into a by-reference VARIANT_BOOL, the form in which browser events pass their Cancel
// argument; anything else is left untouched.
void SetCancel(VARIANT& cancel) {
  if (cancel.vt == (VT_BYREF | VT_BOOL) && cancel.pboolVal) *cancel.pboolVal = VARIANT_TRUE;
}

// A clicked link leaves the view: the shell opens the few kinds a reader expects to follow.
void OpenOutside(const std::wstring& url) {
  // Addresses that IsOpenableLink does not accept are neither shown in the view nor opened.
  if (IsOpenableLink(Narrow(url)))
    ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool SamePage(const std::wstring& target, const std::wstring& page) {
  if (page.empty()) return false;
  std::wstring path = target;
  if (target.size() > 5 && CompareStringOrdinal(target.c_str(), 5, L"file:", 5, TRUE) == CSTR_EQUAL) {
    std::wstring buffer(target.size() + MAX_PATH, L'\0');
    DWORD length = static_cast<DWORD>(buffer.size());
    if (FAILED(PathCreateFromUrlW(target.c_str(), buffer.data(), &length, 0))) return false;
    path.assign(buffer.c_str());
  }
  return CompareStringOrdinal(path.c_str(), -1, page.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

// The browser control's container: its client site and in-place frame, the host of its user
// interface, the source of its download control and the sink of its navigation events.
class CBrowserSite : public IOleClientSite,
                     public IOleInPlaceSite,
                     public IOleInPlaceFrame,
                     public IDocHostUIHandler,
                     public IDispatch {
 public:
  // The reference count starts at 1; that reference belongs to CHtmlView::m_site.
  explicit CBrowserSite(HWND window) : m_window(window) {}

  // The client site must be set before DoVerb, because in-place activation calls back into
  // GetWindowContext and GetWindow. Any failure returns false and leaves whatever was acquired for
  // Stop to release.
  bool Start() {
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&m_object))))
      return false;
    if (FAILED(m_object->SetClientSite(static_cast<IOleClientSite*>(this)))) return false;
    RECT rect{};
    GetClientRect(m_window, &rect);
    if (FAILED(m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0,
                                m_window, &rect)))
      return false;
    if (FAILED(m_object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser))))
      return false;
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(
            m_browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
      if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_events)))
        m_events->Advise(static_cast<IDispatch*>(this), &m_cookie);
      container->Release();
    }
    // Without the event connection, clicked links could not be intercepted, so the browser is not
    // used at all.
    if (!m_cookie) return false;
    // Silent mode keeps the control from showing its own dialog boxes.
    m_browser->put_Silent(VARIANT_TRUE);
    // A file dropped on the view would be opened in it.
    m_browser->put_RegisterAsDropTarget(VARIANT_FALSE);
    return true;
  }

  // Events are disconnected first, so no callback arrives during teardown. Close and then
  // SetClientSite(nullptr) make the control drop its references to this site. Each pointer is
  // cleared, so a second call does nothing.
  void Stop() {
    if (m_events) {
      if (m_cookie) m_events->Unadvise(m_cookie);
      m_events->Release();
      m_events = nullptr;
    }
    if (m_browser) {
      m_browser->Stop();
      m_browser->Release();
      m_browser = nullptr;
    }
    if (m_object) {
      m_object->Close(OLECLOSE_NOSAVE);
      m_object->SetClientSite(nullptr);
      m_object->Release();
      m_object = nullptr;
    }
  }

  // m_page is stored before Navigate, so the BeforeNavigate2 event for this very page passes
  // SamePage.
  void Navigate(const std::wstring& page, bool allowRemote) {
    if (!m_browser) return;
    const bool changed = m_allowRemote != allowRemote;
    m_page = page;
    m_allowRemote = allowRemote;
    // Telling the control that the ambient DLCONTROL changed makes it ask Invoke again, which by
    // then sees the new m_allowRemote. When the flag is unchanged, the flags the control already
    // read still apply.
    if (changed) {
      IOleControl* control = nullptr;
      if (SUCCEEDED(m_object->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control)))) {
        control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
        control->Release();
      }
    }
    VARIANT flags{};
    flags.vt = VT_I4;
    // navNoHistory keeps the shown pages out of the browser's history list.
    flags.lVal = navNoHistory;
    BSTR url = SysAllocString(page.c_str());
    m_browser->Navigate(url, &flags, nullptr, nullptr, nullptr);
    SysFreeString(url);
  }

  // Both the position and the clip rectangle are the view's whole client area.
  void Resize(const RECT& rect) {
    IOleInPlaceObject* inPlace = nullptr;
    if (m_object &&
        SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
      inPlace->SetObjectRects(&rect, &rect);
      inPlace->Release();
    }
  }

  void Exec(OLECMDID command) {
    if (m_browser) m_browser->ExecWB(command, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr);
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
      *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
      *out = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IDocHostUIHandler)
      *out = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
      *out = static_cast<IDispatch*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
  // The destructor is private, so the object ends only when the last reference is released here.
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = m_window;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // Gives out this object as the frame, with an added reference the caller releases. There is no
  // separate document window; position and clip are the view's client area, the frame window is
  // the top-level ancestor, and no accelerator table is offered.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    GetClientRect(m_window, position);
    GetClientRect(m_window, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(m_window, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow, IOleInPlaceFrame: the frame keeps its own menu and bars.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE leaves every key to the control.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler: no context menu (its "open in new window" would leave the rules behind).
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
  // No 3-D border around the page and no help entry in the control's menus.
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_DISABLE_HELP_MENU;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override {
    *key = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** target) override {
    *target = nullptr;
    return E_NOTIMPL;
  }
  // The page gets no window.external object.
  STDMETHODIMP GetExternal(IDispatch** external) override {
    *external = nullptr;
    return S_FALSE;
  }
  // Addresses go through unchanged.
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) override {
    *translated = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** result) override {
    *result = nullptr;
    return S_FALSE;
  }

  // IDispatch: the ambient download control, and the browser's events.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Arguments in rgvarg are in reverse order, so the last declared parameter is rgvarg[0].
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    switch (id) {
      case DISPID_AMBIENT_DLCONTROL:
        if (!result) return E_POINTER;
        VariantInit(result);
        result->vt = VT_I4;
        // Example: with remote content allowed, the control receives the blocking flags plus
        // DLCTL_DLIMAGES, DLCTL_VIDEOS and DLCTL_BGSOUNDS; otherwise only the blocking flags.
        result->lVal = kDownloadControl | (m_allowRemote ? kRemoteContent : 0);
        return S_OK;
      case DISPID_BEFORENAVIGATE2:
        // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel), last first.
        if (params && params->cArgs == 7) {
          const std::wstring url = BstrText(params->rgvarg[5]);
          // Only the shown page loads in the view; any other address is cancelled here and passed
          // on to OpenOutside.
          if (!SamePage(url, m_page)) {
            SetCancel(params->rgvarg[0]);
            OpenOutside(url);
          }
        }
        return S_OK;
      case DISPID_NEWWINDOW3:
        // (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl), last first.
        if (params && params->cArgs == 5) {
          // rgvarg[3] is Cancel and rgvarg[0] is the target address, so a new window never opens
          // and its link goes to the shell.
          SetCancel(params->rgvarg[3]);
          OpenOutside(BstrText(params->rgvarg[0]));
        }
        return S_OK;
      case DISPID_NEWWINDOW2:
        // This older event carries no address; the window is only cancelled.
        if (params && params->cArgs == 2) SetCancel(params->rgvarg[0]);
        return S_OK;
      case DISPID_FILEDOWNLOAD:
        // Cancel is the last parameter, so it is in rgvarg[0].
        if (params && params->cArgs >= 1) SetCancel(params->rgvarg[0]);
        return S_OK;
      // Other events are not handled.
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  virtual ~CBrowserSite() = default;

  LONG m_references = 1;
  HWND m_window;
  IOleObject* m_object = nullptr;
  IWebBrowser2* m_browser = nullptr;
  IConnectionPoint* m_events = nullptr;
  DWORD m_cookie = 0;
  // The path of the page on display; BeforeNavigate2 lets only this address load.
  std::wstring m_page;
  bool m_allowRemote = false;
};

CHtmlView::CHtmlView() = default;

CHtmlView::~CHtmlView() {
  // WM_DESTROY may already have stopped and released the site and cleared m_site; then this part
  // is skipped.
  if (m_site) {
    m_site->Stop();
    m_site->Release();
  }
  // The frame usually took its children with it already.
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  // Freed last, after the rich edit window that uses the library's window class.
  if (m_richEditLibrary) FreeLibrary(m_richEditLibrary);
}

// GWLP_USERDATA holds the view, taken from the creation parameter at WM_NCCREATE. Messages before
// that see no view and only reach DefWindowProcW.
LRESULT CALLBACK CHtmlView::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<CHtmlView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    view = static_cast<CHtmlView*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
  }
  if (view && msg == WM_SIZE) view->Resize();
  if (view && msg == WM_SETFOCUS && view->m_richEdit) SetFocus(view->m_richEdit);
  // The site is stopped while its host window still exists, because the browser control is
  // activated in place inside it.
  if (view && msg == WM_DESTROY && view->m_site) {
    view->m_site->Stop();
    view->m_site->Release();
    view->m_site = nullptr;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The window starts with zero size; the parent sizes it later, and WM_SIZE then calls Resize. The
// rich edit is made only when the browser cannot be.
bool CHtmlView::Create(HWND parent, int id) {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kViewClass;
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  m_hwnd = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
  if (!m_hwnd) return false;
  return CreateBrowser() || CreateRichEdit();
}

// The HTML document object is created only as a probe and released at once. Without it the browser
// control would show nothing.
bool CHtmlView::CreateBrowser() {
  IUnknown* engine = nullptr;
  if (FAILED(CoCreateInstance(kHtmlDocumentClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&engine))))
    return false;
  engine->Release();
  m_site = new CBrowserSite(m_hwnd);
  if (m_site->Start()) return true;
  // Stop releases whatever Start acquired, and Release drops the initial reference, which deletes
  // the site.
  m_site->Stop();
  m_site->Release();
  m_site = nullptr;
  return false;
}

bool CHtmlView::CreateRichEdit() {
  // The newer rich edit library and its class come first; Riched20.dll with RICHEDIT_CLASSW is
  // used when that library cannot be loaded.
  const wchar_t* className = MSFTEDIT_CLASS;
  m_richEditLibrary = LoadLibraryW(L"Msftedit.dll");
  if (!m_richEditLibrary) {
    m_richEditLibrary = LoadLibraryW(L"Riched20.dll");
    className = RICHEDIT_CLASSW;
  }
  if (!m_richEditLibrary) return false;
  m_richEdit = CreateWindowExW(
      WS_EX_CLIENTEDGE, className, L"",
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL, 0, 0,
      0, 0, m_hwnd, nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_hwnd, GWLP_HINSTANCE)), nullptr);
  if (!m_richEdit) return false;
  // Matches the view's own COLOR_WINDOW background.
  SendMessageW(m_richEdit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
  // A long message must show whole; the default limit is 32K characters.
  SendMessageW(m_richEdit, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  // The view may already have a size, so the new control is fitted to it at once.
  Resize();
  return true;
}

void CHtmlView::Resize() {
  RECT rect{};
  GetClientRect(m_hwnd, &rect);
  if (m_richEdit) MoveWindow(m_richEdit, 0, 0, rect.right, rect.bottom, TRUE);
  if (m_site) m_site->Resize(rect);
}

bool CHtmlView::IsBrowser() const {
  return m_site != nullptr;
}

std::wstring CHtmlView::FallbackText() const {
  if (!m_richEdit) return L"";
  // Room for the terminator, then trimmed to the count GetWindowTextW actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(m_richEdit)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(m_richEdit, text.data(), static_cast<int>(text.size()))));
  return text;
}

void CHtmlView::Show(const std::wstring& pagePath, const std::string& shownText, const std::string& fontSize,
                     bool allowRemote) {
  // With the browser, only the page file is used; shownText and fontSize matter only for the rich
  // edit.
  if (m_site) {
    m_site->Navigate(pagePath, allowRemote);
    return;
  }
  if (!m_richEdit) return;
  std::wstring text;
  for (wchar_t c : Widen(ReadableText(shownText))) {
    // Each "\n" from ReadableText becomes "\r\n", the line break Windows edit text uses.
    if (c == L'\n') text += L'\r';
    text += c;
  }
  SetWindowTextW(m_richEdit, text.c_str());
  // The HTML sizes 2 ... 6 in points as browsers show them; "+0" is the browser's default, 3.
  static const int kPoints[] = {10, 12, 14, 18, 24};
  // Only a single digit from 2 to 6 selects its entry; anything else, "+0" included, selects index
  // 1. For example "4" gives index 2, so 14 points, and "+0" gives 12 points.
  const int size = (fontSize.size() == 1 && fontSize[0] >= '2' && fontSize[0] <= '6') ? fontSize[0] - '2' : 1;
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  // yHeight is in twips (1/20 point), so 14 points is 280. Because CFM_BOLD is in the mask while
  // dwEffects is zero, bold is turned off for all of the text.
  format.dwMask = CFM_SIZE | CFM_FACE | CFM_BOLD;
  format.yHeight = kPoints[size] * 20;
  lstrcpynW(format.szFaceName, L"Arial", LF_FACESIZE);
  SendMessageW(m_richEdit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  // The caret goes to the start and is scrolled into view, so a new message shows from its top.
  SendMessageW(m_richEdit, EM_SETSEL, 0, 0);
  SendMessageW(m_richEdit, EM_SCROLLCARET, 0, 0);
}

void CHtmlView::Copy() {
  if (m_site)
    m_site->Exec(OLECMDID_COPY);
  else if (m_richEdit)
    SendMessageW(m_richEdit, WM_COPY, 0, 0);
}

void CHtmlView::SelectAll() {
  if (m_site)
    m_site->Exec(OLECMDID_SELECTALL);
  else if (m_richEdit)
    SendMessageW(m_richEdit, EM_SETSEL, 0, -1);
}

// Only the browser control can print; with the rich edit the caller is told false.
bool CHtmlView::Print() {
  if (!m_site) return false;
  m_site->Exec(OLECMDID_PRINT);
  return true;
}

}  // namespace tw::viewer
