/*
 * Has screen readers speak a text at once, through three functions looked up in the system's UI
 * Automation library. Say() first goes through Load(), which does its work once and keeps the
 * library and the function pointers in the object. Where a needed function is absent, or any later
 * step fails, Say() returns without a word to its caller.
 */
#include "frontend/win32/Announce.h"

#include <ole2.h>

#include <memory>

namespace win32ui {

namespace {

// Their prototypes, without the automation headers, which older toolchains
// lack: the provider is a COM object like any other.
using TClientsAreListening = BOOL(WINAPI*)();
using THostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IUnknown**);
using TRaiseNotificationEvent = HRESULT(WINAPI*)(IUnknown*, int kind, int processing, BSTR text, BSTR activity);
constexpr int kActionCompleted = 2;     // NotificationKind_ActionCompleted
constexpr int kImportantMostRecent = 1;  // NotificationProcessing_ImportantMostRecent

struct Release {
    void operator()(IUnknown* p) const { p->Release(); }
};
// A BSTR carries its length in front of the text, so only SysFreeString can give it back.
struct FreeString {
    void operator()(BSTR s) const { ::SysFreeString(s); }
};

// The step through void (*)() keeps compilers from warning about a cast between unlike function
// types.
template <typename F>
F As(FARPROC p) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

}  // namespace

TAnnouncer::~TAnnouncer() {
    if (library_ != nullptr)
        ::FreeLibrary(library_);
}

// A failed load is remembered too: tried_ stays set and later calls just return false.
// UiaClientsAreListening may be missing; Say() then announces without asking.
bool TAnnouncer::Load() {
    if (!tried_) {
        tried_ = true;
        library_ = ::LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (library_ != nullptr) {
            listening_ = ::GetProcAddress(library_, "UiaClientsAreListening");
            hostProvider_ = ::GetProcAddress(library_, "UiaHostProviderFromHwnd");
            raise_ = ::GetProcAddress(library_, "UiaRaiseNotificationEvent");
        }
    }
    return hostProvider_ != nullptr && raise_ != nullptr;
}

void TAnnouncer::Say(HWND window, const std::wstring& text) {
    if (!Load())
        return;
    // Nobody listening: nothing to build.
    if (listening_ != nullptr && !As<TClientsAreListening>(listening_)())
        return;
    IUnknown* raw = nullptr;
    if (FAILED(As<THostProviderFromHwnd>(hostProvider_)(window, &raw)) || raw == nullptr)
        return;
    const std::unique_ptr<IUnknown, Release> provider(raw);
    const std::unique_ptr<OLECHAR, FreeString> words(::SysAllocString(text.c_str()));
    const std::unique_ptr<OLECHAR, FreeString> activity(::SysAllocString(L"Copy"));
    if (!words || !activity)
        return;
    As<TRaiseNotificationEvent>(raise_)(provider.get(), kActionCompleted, kImportantMostRecent, words.get(),
                                        activity.get());
}

}  // namespace win32ui
