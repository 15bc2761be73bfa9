#pragma once
// The application object: its title, the message loop with the keys of the
// action list, minimising, message boxes and the one place every exception
// of a message handler ends up.
#include "platform/win32/Win.h"

#include <exception>
#include <functional>
#include <string>

namespace win32ui {

class TApplication {
public:
    void Initialize();
    void SetTitle(std::wstring title) { title_ = std::move(title); }
    const std::wstring& Title() const { return title_; }

    // Runs until Terminate. keys are translated for target while it (or a
    // child of it) has the keyboard focus: the keys act only while the
    // program's window is the active one.
    int Run(HWND target, HACCEL keys);
    void Terminate();

    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);

    // Handler of every exception a message handler lets out.
    std::function<void(std::exception_ptr)> OnException;
    void HandleException(std::exception_ptr e) noexcept;

private:
    std::wstring title_;
    bool terminated_ = false;
};

TApplication& Application();

}  // namespace win32ui
