// Holds a system-wide hot key as another program would: Ctrl and the
// virtual-key code argv[1]. Writes "held" (or "refused") to the file argv[2]
// and then keeps the key until it is ended.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 2;
    const UINT vk = static_cast<UINT>(std::wcstoul(argv[1], nullptr, 10));
    const bool held = ::RegisterHotKey(nullptr, 1, MOD_CONTROL, vk) != FALSE;
    if (FILE* f = _wfopen(argv[2], L"w")) {
        std::fputs(held ? "held" : "refused", f);
        std::fclose(f);
    }
    if (!held)
        return 1;
    MSG m;
    while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
    }
    return 0;
}
