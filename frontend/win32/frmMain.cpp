#include "frontend/win32/frmMain.h"

#include <cstring>
#include <stdexcept>

#include "core/PositionStore.h"
#include "core/Sampling.h"
#include "core/SwatchPicture.h"
#include "frontend/win32/Application.h"
#include "platform/IniFile.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/Wide.h"

namespace win32ui {

TMainForm* MainForm = nullptr;

namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kTimer1Interval = 1;  // the system raises it to its minimum
// WM_COMMAND identifiers: this plus the action's index.
constexpr int kFirstCommand = 100;
// The zoom's key, and the nudges' from this on.
constexpr int kZoomCommand = 90;
constexpr int kFirstNudge = 80;
const wchar_t* const kIniWarning = L"Fail to access to the ini-file. Window pos will not be storaged...";

std::size_t ChildIndex(const core::TChild& child) {
    return static_cast<std::size_t>(&child - core::Children().data());
}

}  // namespace

TMainForm::TMainForm() {
    MainForm = this;
    Application().OnException = [this](std::exception_ptr e) { ApplicationEvents1Exception(this, e); };

    background96_ = LoadBackground();
    for (std::size_t i = 0; i < core::kImageCount; ++i)
        images96_[i] = LoadImageListImage(static_cast<int>(i));
    for (const core::TChild& child : core::Children())
        texts_[ChildIndex(child)] = platform::win32::Widen(child.Text);

    // One taskbar button, the window's own, titled with the program's name;
    // the minimise box and system menu give it the usual taskbar clicks.
    CreateHandle(L"TMainForm", WS_EX_TOPMOST | WS_EX_APPWINDOW, Application().Title().c_str(),
                 WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX,
                 RECT{0, 0, core::kFormWidth, core::kFormHeight}, nullptr,
                 ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */));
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
    TBXToolbar1.Create(Handle(), platform::win32::Widen(core::Child("TBXToolbar1").Text));
    accessibleLines_.Create(
        Handle(),
        [this](core::TValueLine line) -> const std::wstring& { return texts_[ChildIndex(core::ChildOf(line))]; },
        [this](HDC dc, const RECT& area) { Paint(dc, area); });

    // The action list: toolbar buttons and keys both send the action's
    // command to this window.
    std::vector<ACCEL> keys;
    const auto& actions = core::Actions();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const int key = actions[i].Key;
        if (key == 0)
            continue;
        ACCEL a{};
        a.fVirt = static_cast<BYTE>(FVIRTKEY | ((key & core::kCtrl) != 0 ? FCONTROL : 0));
        a.key = static_cast<WORD>(key & 0xFF);
        a.cmd = static_cast<WORD>(kFirstCommand + i);
        keys.push_back(a);
    }
    reader_ = platform::CreateScreenReader();
    keys.push_back(ACCEL{FVIRTKEY, static_cast<WORD>(core::kZoomKey), static_cast<WORD>(kZoomCommand)});
    if (reader_->CanMovePointer())
        for (std::size_t i = 0; i < core::Nudges().size(); ++i) {
            const int key = core::Nudges()[i].Key;
            keys.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | ((key & core::kShift) != 0 ? FSHIFT : 0)),
                                 static_cast<WORD>(key & 0xFF), static_cast<WORD>(kFirstNudge + i)});
        }
    ActionList1.reset(::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size())));

    ApplyDpi(platform::win32::WindowDpi(Handle()));
    ::SetTimer(Handle(), kTimer1, kTimer1Interval, nullptr);

    try {
        FormCreate();
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
}

TMainForm::~TMainForm() {
    Close();
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::Show() {
    ::ShowWindow(Handle(), SW_SHOWNORMAL);
    ::UpdateWindow(Handle());
    FormShow();
}

void TMainForm::Close() {
    if (Handle() == nullptr)
        return;
    ::ShowWindow(Handle(), SW_HIDE);
    DestroyHandle();
}

void TMainForm::FormCreate() {
    // Double buffering: every paint is put together off screen (Paint).
    // The toolbar draws in its one look, "Mac Style".
    zoomStored_ = core::ReadZoom(IniFileName());
    if (zoomStored_)
        ShowZoom(true);
    const core::WindowPos p = core::RestorePosition(IniFileName(), platform::PrimaryWidth(),
                                                    platform::PrimaryHeight(), Width(), Height());
    SetPosition(p.Left, p.Top);
    if (zoomStored_)
        ShowZoom(true);
}

void TMainForm::ShowZoom(bool shown) {
    tick_.ShowZoom(shown);
    RenderZoom();
    ::SetWindowPos(Handle(), nullptr, 0, 0, core::FormWidth(dpi_), core::FormHeight(shown, dpi_),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(Handle(), nullptr, FALSE);
    if (!shown)
        return;
    // Grown near the bottom edge, the window moves up to keep the zoom on
    // the monitor it is on.
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!::GetMonitorInfoW(::MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &mi))
        return;
    const RECT& a = mi.rcWork;
    const int top = core::TopToFit(Top(), Left(), core::FormHeight(true, dpi_),
                                   {a.left, a.top, a.right - a.left, a.bottom - a.top});
    if (top != Top())
        SetPosition(Left(), top);
}

RECT TMainForm::ZoomArea() const {
    const core::TRect r = core::ZoomRect(dpi_);
    return RECT{r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
}

void TMainForm::RenderZoom() {
    if (zoom_.Bits() == nullptr)
        return;
    ::GdiFlush();
    zoomPicture_.Render(zoom_.Bits(), static_cast<std::size_t>(zoom_.Width()), tick_.Zoom());
}

void TMainForm::FormDestroy() {
    if (stored_)
        return;
    stored_ = true;
    core::StorePosition(IniFileName(), {Top(), Left()});
    if (tick_.ZoomShown() != zoomStored_)
        core::StoreZoom(IniFileName(), tick_.ZoomShown());
}

std::string TMainForm::IniFileName() { return core::IniFilePath(); }

void TMainForm::SetPosition(int left, int top) {
    ::SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT TMainForm::ChildRect(const core::TChild& child) const {
    const core::TRect r = core::ScaleRect(child.Bounds, dpi_);
    return RECT{r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
}

void TMainForm::ApplyDpi(int dpi) {
    dpi_ = dpi;
    const int width = core::ScaleLength(core::kFormWidth, dpi);
    const int height = core::ScaleLength(core::kFormHeight, dpi);
    background_ = Scaled(background96_, width, height);
    picture_.Resize(width, height);
    buffer_.Resize(width, height);
    ::GdiFlush();
    std::memcpy(picture_.Bits(), background_.Pixels.data(), background_.Pixels.size() * sizeof(std::uint32_t));

    const int imageSize = core::ScaleLength(core::kToolbarImageSize, dpi);
    for (std::size_t i = 0; i < core::kImageCount; ++i)
        images_[i] = Scaled(images96_[i], imageSize, imageSize);

    font_.reset(::CreateFontW(-core::ScaleLength(core::kFontPixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, platform::win32::Widen(core::kFontFamily).c_str()));

    ColorSwatch1.SetBounds(ChildRect(core::Child("ColorSwatch1")), core::SwatchLineWidth(dpi),
                           core::SwatchCorner(dpi), &background_);

    accessibleLines_.SetBounds(dpi);

    const RECT bar = ChildRect(core::Child("TBXToolbar1"));
    const int count = static_cast<int>(core::ToolbarActions().size());
    TBXToolbar1.SetBounds(bar, (bar.right - bar.left) / count, &background_);
    // Each button's image from its action.
    std::vector<TToolbar::TButton> buttons;
    for (const char* name : core::ToolbarActions()) {
        const core::TActionSpec* a = core::FindAction(name);
        buttons.push_back({kFirstCommand + static_cast<int>(a - core::Actions().data()),
                           platform::win32::Widen(a->Hint), &images_[static_cast<std::size_t>(a->Image)]});
    }
    TBXToolbar1.SetButtons(std::move(buttons));

    const int side = core::ZoomRect(dpi).Width;
    zoom_.Resize(side, side);
    zoomPicture_.SetSize(side, core::SwatchLineWidth(dpi));
    RenderZoom();

    ::SetWindowPos(Handle(), nullptr, 0, 0, width, core::FormHeight(tick_.ZoomShown(), dpi),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!::IsIconic(Handle()))
        ::GetWindowRect(Handle(), &place_);
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TMainForm::Paint(HDC dc, const RECT& requested) {
    // The zoom's picture is copied as it is; the face is put together below.
    const RECT zoomArea = ZoomArea();
    RECT z;
    if (tick_.ZoomShown() && ::IntersectRect(&z, &requested, &zoomArea))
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
    ::SelectClipRgn(mem, nullptr);
    ::BitBlt(dc, area.left, area.top, w, h, mem, area.left, area.top, SRCCOPY);
}

void TMainForm::Timer1Timer() {
    const core::TRect window{Left(), Top(), Width(), Height()};
    const core::TTick::TResult r = tick_.Run(*reader_, window);
    if (r.Sampled)
        ColorSwatch1.SetBaseColor(r.Colour);
    if (r.ZoomChanged) {
        RenderZoom();
        const RECT area = ZoomArea();
        ::InvalidateRect(Handle(), &area, FALSE);
    }
    if (r.Changed == 0)
        return;
    for (int line = 0; line < core::kValueLines; ++line) {
        if ((r.Changed & (1u << line)) == 0)
            continue;
        const core::TChild& child = core::ChildOf(static_cast<core::TValueLine>(line));
        platform::win32::Widen(tick_.Text(static_cast<core::TValueLine>(line)), texts_[ChildIndex(child)]);
        const RECT rect = ChildRect(child);
        // With the accessible line lying over it, which paints it.
        ::RedrawWindow(Handle(), &rect, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

void TMainForm::Execute(std::size_t action) {
    const core::TActionSpec& a = core::Actions()[action];
    switch (a.Command) {
    case core::TCommand::Close: actCloseExecute(a); break;
    case core::TCommand::Help: actHelpExecute(a); break;
    case core::TCommand::Minimize: actMinimizeExecute(a); break;
    case core::TCommand::Copy: actCopyExecute(a); break;
    }
}

void TMainForm::actCloseExecute(const core::TActionSpec&) { Application().Terminate(); }

void TMainForm::actMinimizeExecute(const core::TActionSpec&) { ::ShowWindow(Handle(), SW_MINIMIZE); }

void TMainForm::actHelpExecute(const core::TActionSpec&) {
    const std::string help = core::HelpTextWithZoom(core::HelpText(), reader_->CanMovePointer());
    Application().MessageBox(Handle(), platform::win32::Widen(help), L"Help", MB_OK | MB_ICONINFORMATION);
}

namespace {

// The clipboard, open for the scope.
class TClipboard {
public:
    explicit TClipboard(HWND owner) {
        if (!::OpenClipboard(owner))
            throw std::runtime_error("the clipboard can't be opened");
    }
    ~TClipboard() { ::CloseClipboard(); }
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    // Replaces every format on the clipboard with the text as CF_UNICODETEXT.
    void SetText(const std::wstring& text) {
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        GlobalPtr memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
        if (!memory)
            throw std::bad_alloc();
        void* p = ::GlobalLock(memory.get());
        if (p == nullptr)
            throw std::bad_alloc();
        std::memcpy(p, text.c_str(), bytes);
        ::GlobalUnlock(memory.get());
        ::EmptyClipboard();
        if (::SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr)
            throw std::runtime_error("the clipboard refused the text");
        memory.release();  // the clipboard owns it now
    }
};

}  // namespace

void TMainForm::actCopyExecute(const core::TActionSpec& Sender) {
    const std::optional<core::TValueLine> line = core::CopiedLine(Sender.Tag);
    if (!line)
        return;
    TClipboard clipboard(Handle());
    clipboard.SetText(texts_[ChildIndex(core::ChildOf(*line))]);
}

void TMainForm::ApplicationEvents1Exception(TWindow*, std::exception_ptr E) {
    try {
        std::rethrow_exception(E);
    } catch (const platform::EIniFileException&) {
        // At exit the window is gone: the box then has no owner.
        HWND owner = Handle() != nullptr && ::IsWindowVisible(Handle()) ? Handle() : nullptr;
        Application().MessageBox(owner, kIniWarning, L"Warning", MB_OK | MB_ICONWARNING);
    } catch (...) {
        // Every other exception is dropped; the program goes on.
    }
}

LRESULT TMainForm::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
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
        return hit == HTCLIENT ? HTCAPTION : hit;
    }
    case WM_TIMER:
        if (wParam == kTimer1) {
            Timer1Timer();
            return 0;
        }
        break;
    case WM_COMMAND: {
        const int command = LOWORD(wParam);
        if (command == kZoomCommand) {
            ShowZoom(!tick_.ZoomShown());
            return 0;
        }
        if (command >= kFirstNudge && command < kFirstNudge + static_cast<int>(core::kNudgeCount)) {
            const core::TNudge& n = core::Nudges()[static_cast<std::size_t>(command - kFirstNudge)];
            reader_->MovePointerBy(n.Dx, n.Dy);
            return 0;
        }
        const int id = command - kFirstCommand;
        if (id >= 0 && id < static_cast<int>(core::kActionCount)) {
            Execute(static_cast<std::size_t>(id));
            return 0;
        }
        break;
    }
    case WM_WINDOWPOSCHANGED:
        // Left and Top stay the place the window comes back to.
        if (!::IsIconic(Handle()))
            ::GetWindowRect(Handle(), &place_);
        break;
    case WM_DPICHANGED: {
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
    case WM_ENDSESSION:
        // The process ends after this without the loop returning.
        if (wParam != 0)
            FormDestroy();
        return 0;
    case WM_DESTROY:
        ::KillTimer(Handle(), kTimer1);
        FormDestroy();
        return 0;
    default:
        break;
    }
    return Default(message, wParam, lParam);
}

}  // namespace win32ui
