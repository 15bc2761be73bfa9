// Ticks on Windows. Raw input from the mouse, with RIDEV_INPUTSINK so that
// it comes while another program is active too, wakes the tick at once on a
// move wherever the system delivers it. Nothing tells of drawing on the
// screen, SetCursorPos sends no raw input, and Wine delivers it only while
// the pointer is over one of its own programs' windows: so once the pointer
// and the pixel are still a check reads them again, after 20 ms at first
// and then ever more rarely, down to every 100 ms. That bounds how late a
// change under the still pointer, or a move nothing told of, is shown.
#include "platform/win32/ChangeWatchWin32.h"

#include <algorithm>
#include <vector>

#include "platform/common/TickSchedule.h"
#include "platform/win32/Win.h"

namespace platform::win32 {
namespace {

constexpr std::chrono::milliseconds kFirstCheck{20};
constexpr std::chrono::milliseconds kLastCheck{100};
constexpr wchar_t kClassName[] = L"GlimmetChangeWatch";

TReadObserver* observer = nullptr;

class Win32ChangeWatch final : public TChangeWatch, public TReadObserver {
public:
    Win32ChangeWatch() : schedule_(kFirstCheck, kLastCheck) {}
    ~Win32ChangeWatch() override {
        if (observer == this)
            observer = nullptr;
        Listen(false);
        if (window_ != nullptr) {
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            ::DestroyWindow(window_);
        }
    }
    Win32ChangeWatch(const Win32ChangeWatch&) = delete;
    Win32ChangeWatch& operator=(const Win32ChangeWatch&) = delete;

    bool Start();

    Clock::time_point NextTick() const override { return schedule_.Next(); }
    void TickRan() override;
    bool Polling() const override { return false; }
    void OnNews(std::function<void()> handler) override { handler_ = std::move(handler); }
    void Prompt() override { schedule_.Changed(); }

    void PointerRead(bool ok, int x, int y) override {
        differs_ |= ok != pointerOk_ || (ok && (x != x_ || y != y_));
        pointerOk_ = ok;
        x_ = x;
        y_ = y;
    }
    void PixelRead(colour::TColor value) override {
        differs_ |= !pixelRead_ || value != pixel_;
        pixelRead_ = true;
        pixel_ = value;
    }
    void BlockRead(const colour::TColor* block, int side) override {
        const std::size_t n = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
        if (block_.size() != n) {
            block_.assign(block, block + n);
            differs_ = true;
        } else if (!std::equal(block_.begin(), block_.end(), block)) {
            std::copy(block, block + n, block_.begin());
            differs_ = true;
        }
    }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Raw input on while the program sleeps; while ticks follow each other
    // they read the pointer anyway, and a fast mouse would only wake the
    // program once more per report.
    void Listen(bool on);

    TTickSchedule schedule_;
    HWND window_ = nullptr;
    bool listening_ = false;
    bool rawInput_ = true;  // false once the system refused it
    std::function<void()> handler_;

    // What the reads gave, and whether this tick's differ from the last.
    bool differs_ = false;
    bool pointerOk_ = false, pixelRead_ = false;
    int x_ = 0, y_ = 0;
    colour::TColor pixel_ = 0;
    std::vector<colour::TColor> block_;
};

bool Win32ChangeWatch::Start() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    if (!::GetClassInfoExW(instance, kClassName, &wc)) {
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &Win32ChangeWatch::WindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kClassName;
        if (!::RegisterClassExW(&wc))
            return false;
    }
    // A message-only window: raw input's target, never shown.
    window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window_ == nullptr)
        return false;
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    observer = this;
    return true;
}

LRESULT CALLBACK Win32ChangeWatch::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32ChangeWatch*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_INPUT && self != nullptr) {
        self->schedule_.Changed();
        // No exception may cross the system's frames.
        try {
            if (self->handler_)
                self->handler_();
        } catch (...) {
        }
    }
    // For WM_INPUT this also frees the report.
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void Win32ChangeWatch::Listen(bool on) {
    if (on == listening_ || window_ == nullptr || !rawInput_)
        return;
    RAWINPUTDEVICE mouse{};
    mouse.usUsagePage = 0x01;  // generic desktop controls
    mouse.usUsage = 0x02;      // mouse
    mouse.dwFlags = on ? RIDEV_INPUTSINK : RIDEV_REMOVE;
    mouse.hwndTarget = on ? window_ : nullptr;
    if (::RegisterRawInputDevices(&mouse, 1, sizeof(mouse)))
        listening_ = on;
    else if (on)
        rawInput_ = false;  // the checks alone, from now on
}

void Win32ChangeWatch::TickRan() {
    // Raw input never tells of every change here, so no change found
    // without it proves anything missing.
    schedule_.Ran(Clock::now(), differs_, false);
    differs_ = false;
    Listen(schedule_.Next() - Clock::now() > TTickSchedule::kPeriod);
}

}  // namespace

TReadObserver* ReadObserver() { return observer; }

std::unique_ptr<TChangeWatch> CreateWin32ChangeWatch() {
    auto w = std::make_unique<Win32ChangeWatch>();
    if (!w->Start())
        return nullptr;
    return w;
}

}  // namespace platform::win32
