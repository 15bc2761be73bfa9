// Start-up of the Windows program: the application object, the main window,
// the message loop; at the end the window is destroyed and stores its
// position.
#include "platform/win32/Win.h"

#include "core/Layout.h"
#include "frontend/win32/Application.h"
#include "frontend/win32/frmMain.h"
#include "platform/win32/Wide.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        win32ui::TApplication& app = win32ui::Application();
        app.Initialize();
        app.SetTitle(platform::win32::Widen(core::kTitle));
        win32ui::TMainForm form;
        form.Show();
        const int rc = app.Run(form.Handle(), form.Keys());
        form.Close();
        return rc;
    } catch (...) {
        // Nothing to show it in: the window couldn't be made.
        return 1;
    }
}
