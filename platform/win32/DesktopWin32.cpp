// Desktop services on Windows: the system provides them itself.
#include "platform/Desktop.h"

#include "platform/win32/Win.h"

#include "colour/ColorObject.h"

namespace platform {
namespace {
colour::TColor SysColor(int index) { return static_cast<colour::TColor>(::GetSysColor(index)); }
}  // namespace

void PrepareEnvironment() {}
bool CheckDisplay(std::string&) { return true; }
void EnsureFonts() {}
void InstallSysColorLookup() { colour::SetSysColorLookup(&SysColor); }
// The system raises short timer periods to its minimum itself.
int TimerInterval(int requestedMs) { return requestedMs; }
// Logoff and shutdown arrive as window messages, which close the window.
void InstallQuitHandler(std::function<void()>) {}

}  // namespace platform
