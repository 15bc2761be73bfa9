// The floor of a Win32 program that ticks: a 10 ms SetTimer whose messages
// do nothing, in the usual message loop.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    ::SetTimer(nullptr, 0, 10, nullptr);
    MSG m;
    while (::GetMessageW(&m, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&m);
    return 0;
}
