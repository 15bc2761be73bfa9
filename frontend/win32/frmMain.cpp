/*
 * Puts a topmost window without a system frame on the screen and joins it to the window model.
 * Message() hands timer ticks, commands and monitor changes to the model, which answers through
 * the host overrides. Those that change the picture store the new state here (texts_, sign_, the
 * zoom's pixels) and invalidate its area; Paint() later puts the face together in buffer_ and
 * copies it out. Layout rectangles are kept unscaled and scaled by dpi_ at use, while ApplyDpi()
 * rebuilds whatever has a fixed pixel size. The window and its children must exist before the
 * model, and the buffers before the model starts.
 */
#include "frontend/win32/frmMain.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/CopySign.h"
#include "core/SwatchPicture.h"
#include "frontend/win32/Application.h"
#include "platform/Keys.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/Wide.h"

namespace win32ui {

namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr UINT_PTR kSignTimer = 2;
constexpr UINT kTimer1Interval = 1;  // the system raises it to its minimum
// WM_COMMAND identifiers: this plus the action's index.
constexpr int kFirstCommand = 100;

// The index comes from the element's address, so child must be a reference into core::Children()
// itself; a copy would give a meaningless number. texts_ is indexed this way.
std::size_t ChildIndex(const core::TChild& child) {
    return static_cast<std::size_t>(&child - core::Children().data());
}

}  // namespace

// The exception handler is set first, since creating the window already sends messages. Until
// model_ exists, ApplicationEvents1Exception() drops what it is given.
TMainForm::TMainForm() {
    Application().OnException = [this](std::exception_ptr e) { ApplicationEvents1Exception(e); };

    background96_ = LoadBackground();
    for (std::size_t i = 0; i < core::kImageCount; ++i)
        images96_[i] = LoadImageListImage(static_cast<int>(i));
    // Filled before the window exists, because Paint() and the accessible lines read their text
    // from here.
    for (const core::TChild& child : core::Children())
        texts_[ChildIndex(child)] = platform::win32::Widen(child.Text);

    // One taskbar button, the window's own, titled with the program's name;
    // the minimise box and system menu give it the usual taskbar clicks.
    CreateHandle(L"TMainForm", WS_EX_TOPMOST | WS_EX_APPWINDOW, Application().Title().c_str(),
                 WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX,
                 RECT{0, 0, core::kFormWidth, core::kFormHeight}, nullptr,
                 ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */));
    // The icons are loaded with LR_SHARED: the system owns them and they must not be destroyed
    // here.
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    ::SendMessageW(Handle(), WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                         ::GetSystemMetrics(SM_CXICON),
                                                         ::GetSystemMetrics(SM_CYICON), LR_SHARED)));
    ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                         ::GetSystemMetrics(SM_CXSMICON),
                                                         ::GetSystemMetrics(SM_CYSMICON), LR_SHARED)));

    ColorSwatch1.Create(Handle());
    TBXToolbar1.Create(Handle(), platform::win32::Widen(core::Child(core::TChildId::Toolbar).Text));
    // Both callbacks hold this, and the text is handed out by reference, so the lines see each
    // change to texts_ without being told.
    accessibleLines_.Create(
        Handle(),
        [this](core::TValueLine line) -> const std::wstring& { return texts_[ChildIndex(core::ChildOf(line))]; },
        [this](HDC dc, const RECT& area) { Paint(dc, area); });

    const std::string ini = core::IniFilePath();
    model_ = std::make_unique<core::TWindowModel>(static_cast<core::IWindowHost&>(*this),
                                                  platform::CreateScreenReader(ini), ini, platform::CreateChangeWatch());
    if (const auto& colour = model_->Swatch())
        ColorSwatch1.SetBaseColor(*colour);
    else
        ColorSwatch1.ClearBaseColor();
    // The action list: toolbar buttons and keys both send the action's
    // command to this window.
    std::vector<ACCEL> keys;
    const auto& actions = core::Actions();
    for (std::size_t i = 0; i < actions.size(); ++i)
        for (int value : core::KeysOf(actions[i])) {
            const core::TKey key = core::DecodeKey(value);
            // A key value that decodes to no virtual key, or whose action the model doesn't offer,
            // gets no accelerator and stays free for others.
            if (key.Vk == 0 || !model_->Offers(actions[i]))
                continue;
            ACCEL a{};
            a.fVirt = static_cast<BYTE>(FVIRTKEY | (key.Ctrl ? FCONTROL : 0) | (key.Shift ? FSHIFT : 0));
            a.key = static_cast<WORD>(key.Vk);
            // The action at index 2 gets command 102, here and for its toolbar button in
            // ApplyDpi(); Message() takes the 100 off again and executes Actions()[2].
            a.cmd = static_cast<WORD>(kFirstCommand + i);
            keys.push_back(a);
        }
    ActionList1.reset(::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size())));

    // The colour is written 0xRRGGBB while a COLORREF holds red in its lowest byte, so the parts
    // are taken out one by one: 0x112233 becomes RGB(0x11, 0x22, 0x33).
    const unsigned teal = core::kCopySignColour;
    signBrush_.reset(::CreateSolidBrush(RGB((teal >> 16) & 0xFF, (teal >> 8) & 0xFF, teal & 0xFF)));

    // Gives the font, the buffers and the children their first sizes; before this call dpi_ has
    // not been taken from the window.
    ApplyDpi(platform::win32::WindowDpi(Handle()));
    model_->Start();

    // A failure to restore the position is reported, and the window opens all the same. Let out of
    // the constructor, it would leave no window at all.
    try {
        FormCreate();
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
}

// Closing here, not in the base class, lets WM_DESTROY still reach this class's Message(), which
// stores the position while model_ is alive.
TMainForm::~TMainForm() { Close(); }

void TMainForm::Show() {
    ::ShowWindow(Handle(), SW_SHOWNORMAL);
    ::UpdateWindow(Handle());
}

// Does nothing the second time, so an explicit call and the destructor can both come here. The
// window is hidden before it is destroyed, so a box about a failed store appears without an owner.
void TMainForm::Close() {
    if (Handle() == nullptr)
        return;
    ::ShowWindow(Handle(), SW_HIDE);
    DestroyHandle();
}

// The toolbar draws in its one look, "Mac Style" (Toolbar.cpp).
void TMainForm::FormCreate() { model_->Restore(); }

// Runs on WM_DESTROY and at the end of a session; model_ is still null if the window goes before
// the constructor has made it.
void TMainForm::FormDestroy() {
    if (model_)
        model_->Store();
}

void TMainForm::Timer1Timer() { model_->OnTick(); }

// The shortest period asks for 1 ms, which the system raises to its minimum.
void TMainForm::StartTimer(int ms) {
    ::SetTimer(Handle(), kTimer1, ms <= core::kTickPeriodMs ? kTimer1Interval : static_cast<UINT>(ms), nullptr);
}

void TMainForm::StopTimer() { ::KillTimer(Handle(), kTimer1); }

void TMainForm::ApplicationEvents1Exception(std::exception_ptr E) {
    if (model_)
        model_->OnException(E);
}

void TMainForm::MoveTo(int left, int top) {
    ::SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TMainForm::DesktopHolds(int key) const {
    const core::TKey k = core::DecodeKey(key);
    return platform::DesktopHoldsKey(k.Vk, k.Ctrl, k.Shift);
}

// Both the old place and the new one are invalidated: the first to wipe the sign, the second to
// draw it. An empty at only wipes. The list holds copies, so sign_ can be replaced after the loop.
void TMainForm::ShowCopySign(const std::optional<core::TRect>& at) {
    for (const auto& place : {sign_, at})
        if (place) {
            const core::TRect r = core::ScaleRect(*place, dpi_);
            const RECT area{r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
            ::InvalidateRect(Handle(), &area, FALSE);
        }
    sign_ = at;
}

void TMainForm::StartSignTimer(int ms) { ::SetTimer(Handle(), kSignTimer, static_cast<UINT>(ms), nullptr); }

void TMainForm::Announce(const std::string& text) { announcer_.Say(Handle(), platform::win32::Widen(text)); }

void TMainForm::ShowBox(core::TBoxKind kind, const char* caption, const std::string& text) {
    // At exit the window is gone: the box then has no owner.
    HWND owner = Handle() != nullptr && ::IsWindowVisible(Handle()) ? Handle() : nullptr;
    Application().MessageBox(owner, platform::win32::Widen(text), platform::win32::Widen(caption),
                             MB_OK | (kind == core::TBoxKind::Warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

// Counts the leading characters that the old and new text share and invalidates the line from
// there on. From "X: 105" to "X: 117" the first four stay, and drawing starts near the fifth.
void TMainForm::RepaintLine(core::TValueLine line, const std::string& text) {
    const core::TChild& child = core::ChildOf(line);
    std::wstring& shown = texts_[ChildIndex(child)];
    platform::win32::Widen(text, widened_);
    std::size_t same = 0;
    while (same < shown.size() && same < widened_.size() && shown[same] == widened_[same])
        ++same;
    // The swap leaves the old string in widened_, so its memory can serve the next conversion.
    shown.swap(widened_);
    RECT rect = ChildRect(child);
    // The characters before the first that changed keep their pixels: the
    // line is drawn again from there, less what a glyph's ink may reach
    // left of its place.
    HDC mem = buffer_.Dc();
    // The shared part is measured in the font Paint() draws with. With the line at 100, a prefix
    // 40 wide and a text height of 16, the new left edge is 100 + 40 - 8 = 132. The limits keep it
    // inside the line, also when the prefix runs past the right edge. If measuring fails, the
    // whole line is redrawn.
    if (same > 0 && mem != nullptr) {
        TSelect font(mem, font_.get());
        SIZE prefix{};
        TEXTMETRICW tm{};
        if (::GetTextExtentPoint32W(mem, shown.c_str(), static_cast<int>(same), &prefix) &&
            ::GetTextMetricsW(mem, &tm))
            rect.left = std::min(rect.right, std::max(rect.left, rect.left + prefix.cx - tm.tmHeight / 2));
    }
    // With the accessible line lying over it, which paints it.
    ::RedrawWindow(Handle(), &rect, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Only the height changes with the zoom; the top left corner stays. The height returned is in
// pixels at the current DPI.
int TMainForm::ShowZoom(bool shown) {
    zoomShown_ = shown;
    const int height = core::FormHeight(shown, dpi_);
    ::SetWindowPos(Handle(), nullptr, 0, 0, core::FormWidth(dpi_), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(Handle(), nullptr, FALSE);
    return height;
}

// Render() writes straight into the bitmap's memory, so GDI's pending drawing is flushed first.
// Without a bitmap there is nothing to draw into and the block is dropped.
void TMainForm::SetZoom(const core::TZoomBlock& block) {
    if (zoom_.Bits() == nullptr)
        return;
    ::GdiFlush();
    zoomPicture_.Render(zoom_.Bits(), static_cast<std::size_t>(zoom_.Width()), block);
    const RECT area = ZoomArea();
    ::InvalidateRect(Handle(), &area, FALSE);
}

RECT TMainForm::ZoomArea() const {
    const core::TRect r = core::ZoomRect(dpi_);
    return RECT{r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
}

RECT TMainForm::ChildRect(const core::TChild& child) const {
    const core::TRect r = core::ScaleRect(child.Bounds, dpi_);
    return RECT{r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
}

// Scaling starts from the 96-dpi pictures each time, so moving back and forth between monitors
// doesn't blur them further. dpi_ is set first because ChildRect() reads it.
void TMainForm::ApplyDpi(int dpi) {
    dpi_ = dpi;
    const int width = core::ScaleLength(core::kFormWidth, dpi);
    const int height = core::ScaleLength(core::kFormHeight, dpi);
    background_ = Scaled(background96_, width, height);
    picture_.Resize(width, height);
    buffer_.Resize(width, height);
    ::GdiFlush();
    // Copied in one piece: the picture and the DIB have the same width, and neither has padding
    // between its rows.
    std::memcpy(picture_.Bits(), background_.Pixels.data(), background_.Pixels.size() * sizeof(std::uint32_t));

    const int imageSize = core::ScaleLength(core::kToolbarImageSize, dpi);
    for (std::size_t i = 0; i < core::kImageCount; ++i)
        images_[i] = Scaled(images96_[i], imageSize, imageSize);

    // A negative height asks for the size of the characters themselves, without the font's
    // internal leading. The old font can be deleted here because TSelect has taken it out of the
    // DC after each use.
    font_.reset(::CreateFontW(-core::ScaleLength(core::kFontPixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, platform::win32::Widen(core::kFontFamily).c_str()));

    // The swatch and the toolbar keep a pointer to background_, so it has to stay a member, and
    // they are told again whenever its pixels are replaced.
    ColorSwatch1.SetBounds(ChildRect(core::Child(core::TChildId::Swatch)), core::SwatchLineWidth(dpi),
                           core::SwatchCorner(dpi), &background_);

    TBXToolbar1.SetBounds(ChildRect(core::Child(core::TChildId::Toolbar)), &background_);
    // Each button's image from its action.
    std::vector<TToolbar::TButton> buttons;
    for (core::TCommand command : core::ToolbarCommands()) {
        const core::TActionSpec& a = core::ActionOf(command);
        buttons.push_back({kFirstCommand + static_cast<int>(&a - core::Actions().data()),
                           platform::win32::Widen(a.Hint), &images_[static_cast<std::size_t>(a.Image)]});
    }
    TBXToolbar1.SetButtons(std::move(buttons));

    accessibleLines_.SetBounds(dpi);
    // The zoom's picture is drawn anew at the next tick that changes it.
    const int side = core::ZoomRect(dpi).Width;
    zoom_.Resize(side, side);
    zoomPicture_.SetSize(side, core::SwatchLineWidth(dpi));

    ::SetWindowPos(Handle(), nullptr, 0, 0, width, core::FormHeight(zoomShown_, dpi),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A minimised window reports a place far off the screen, which must not overwrite the one to
    // come back to.
    if (!::IsIconic(Handle()))
        ::GetWindowRect(Handle(), &place_);
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

// Serves both WM_PAINT and the accessible lines; requested is in window coordinates in either
// case. The background, the texts and the sign are drawn in buffer_ and copied in one go, so no
// half-drawn state shows.
void TMainForm::Paint(HDC dc, const RECT& requested) {
    // The zoom's picture is copied as it is; the face is put together below.
    const RECT zoomArea = ZoomArea();
    RECT z;
    if (zoomShown_ && ::IntersectRect(&z, &requested, &zoomArea))
        ::BitBlt(dc, z.left, z.top, z.right - z.left, z.bottom - z.top, zoom_.Dc(), z.left - zoomArea.left,
                 z.top - zoomArea.top, SRCCOPY);
    const RECT face{0, 0, buffer_.Width(), buffer_.Height()};
    RECT area;
    if (!::IntersectRect(&area, &requested, &face))
        return;
    HDC mem = buffer_.Dc();
    if (mem == nullptr)
        return;
    const int w = area.right - area.left, h = area.bottom - area.top;
    // Only the area being painted is redrawn: text drawn twice over itself
    // would thicken.
    ::IntersectClipRect(mem, area.left, area.top, area.right, area.bottom);
    ::BitBlt(mem, area.left, area.top, w, h, picture_.Dc(), area.left, area.top, SRCCOPY);
    {
        TSelect font(mem, font_.get());
        ::SetBkMode(mem, TRANSPARENT);
        ::SetTextColor(mem, ::GetSysColor(COLOR_WINDOWTEXT));
        // Creation order is stacking order: later children above.
        for (const core::TChild& child : core::Children()) {
            if (child.Kind != core::TChildKind::Caption && child.Kind != core::TChildKind::Value)
                continue;
            RECT r = ChildRect(child);
            RECT common;
            if (!::IntersectRect(&common, &r, &area))
                continue;
            const std::wstring& text = texts_[ChildIndex(child)];
            // A caption is sized to its text: never cut, whatever the
            // font's metrics here. A value line is cut at its right edge.
            const UINT clip = child.Kind == core::TChildKind::Caption ? DT_NOCLIP : 0;
            ::DrawTextW(mem, text.c_str(), static_cast<int>(text.size()), &r,
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | clip);
        }
    }
    // Drawn after the texts, so that it covers them. The clip set above limits it to the requested
    // area, and is then lifted, or the next call could only draw inside this one's area.
    if (sign_) {
        const core::TRect s = core::ScaleRect(*sign_, dpi_);
        const RECT r{s.Left, s.Top, s.Left + s.Width, s.Top + s.Height};
        ::FillRect(mem, &r, signBrush_.get());
    }
    ::SelectClipRgn(mem, nullptr);
    ::BitBlt(dc, area.left, area.top, w, h, mem, area.left, area.top, SRCCOPY);
}

namespace {

// The clipboard, open for the scope.
class TClipboard {
public:
    // When opening fails the constructor throws, the destructor doesn't run, and a clipboard that
    // was never opened isn't closed.
    explicit TClipboard(HWND owner) {
        if (!::OpenClipboard(owner))
            throw std::runtime_error("the clipboard can't be opened");
    }
    ~TClipboard() { ::CloseClipboard(); }
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    // Replaces every format on the clipboard with the text as CF_UNICODETEXT.
    void SetText(const std::wstring& text) {
        // The format needs a closing null character: "ab" takes 3 * 2 = 6 bytes.
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        // The clipboard takes only movable memory. It is allocated and filled before
        // EmptyClipboard(), so running out of memory leaves the old contents in place.
        GlobalPtr memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
        if (!memory)
            throw std::bad_alloc();
        void* p = ::GlobalLock(memory.get());
        if (p == nullptr)
            throw std::bad_alloc();
        std::memcpy(p, text.c_str(), bytes);
        ::GlobalUnlock(memory.get());
        ::EmptyClipboard();
        // Ownership passes only on success; after a refusal GlobalPtr still frees the block.
        if (::SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr)
            throw std::runtime_error("the clipboard refused the text");
        memory.release();  // the clipboard owns it now
    }
};

}  // namespace

void TMainForm::SetClipboard(const std::string& text) {
    // Emptying the clipboard makes the window that opened it the owner; opened with no window, it
    // would then refuse the data.
    TClipboard clipboard(Handle());
    clipboard.SetText(platform::win32::Widen(text));
}

LRESULT TMainForm::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Says the background is done: Paint() covers the area with the picture, and erasing first
    // would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        TPaint paint(Handle());
        Paint(paint.Dc(), paint.Rect());
        return 0;
    }
    case WM_NCHITTEST: {
        // The whole surface drags the window; the swatch and the toolbar
        // answer for themselves.
        const LRESULT hit = Default(message, wParam, lParam);
        // As a caption, the window is moved by the system's own dragging.
        return hit == HTCLIENT ? HTCAPTION : hit;
    }
    case WM_TIMER:
        if (wParam == kTimer1) {
            Timer1Timer();
            return 0;
        }
        // SetTimer repeats, so the timer is stopped before the model hears of it. The model may
        // then start it again from OnSignTimer() without losing it.
        if (wParam == kSignTimer) {
            ::KillTimer(Handle(), kSignTimer);
            model_->OnSignTimer();
            return 0;
        }
        break;
    case WM_COMMAND: {
        // The high word only tells a key from a button. Identifiers below 100 come out negative
        // and go to the default handling.
        const int id = LOWORD(wParam) - kFirstCommand;
        if (id >= 0 && id < static_cast<int>(core::kActionCount)) {
            model_->Execute(core::Actions()[static_cast<std::size_t>(id)]);
            return 0;
        }
        break;
    }
    case WM_WINDOWPOSCHANGED:
        // Left and Top stay the place the window comes back to.
        if (!::IsIconic(Handle()))
            ::GetWindowRect(Handle(), &place_);
        // Passed on, since the default handling derives WM_MOVE and WM_SIZE from this message.
        break;
    case WM_DISPLAYCHANGE:
        if (model_)
            model_->OnMonitorsChanged();
        break;
    case WM_DPICHANGED: {
        // Only the corner of the suggested rectangle is used; the size is the one ApplyDpi() has
        // just set from the layout.
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        ApplyDpi(LOWORD(wParam));
        ::SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        // As the Close command: the loop ends, then the window is destroyed.
        Application().Terminate();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    // A zero wParam means the end of the session was called off, and nothing is stored.
    case WM_ENDSESSION:
        // The process ends after this without the loop returning.
        if (wParam != 0)
            FormDestroy();
        return 0;
    case WM_DESTROY:
        ::KillTimer(Handle(), kTimer1);
        ::KillTimer(Handle(), kSignTimer);
        FormDestroy();
        return 0;
    default:
        break;
    }
    return Default(message, wParam, lParam);
}

}  // namespace win32ui
