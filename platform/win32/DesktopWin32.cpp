// Desktop services on Windows: most are the system's own.
#include "platform/Desktop.h"

#include <QCoreApplication>

#include <windows.h>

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
