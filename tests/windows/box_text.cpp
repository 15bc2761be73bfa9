// Writes the text of a message box, found by its title argv[1], to the file
// argv[2] as UTF-8: its longest static text, the message itself. Exits 1
// when there is no such box.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL CALLBACK Longest(HWND child, LPARAM data) {
    wchar_t cls[16] = {};
    ::GetClassNameW(child, cls, 16);
    if (::lstrcmpiW(cls, L"Static") != 0)
        return TRUE;
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(child)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
    auto* best = reinterpret_cast<std::wstring*>(data);
    if (text.size() > best->size())
        *best = text;
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 2;
    HWND box = ::FindWindowW(L"#32770", argv[1]);
    if (box == nullptr)
        return 1;
    std::wstring text;
    ::EnumChildWindows(box, Longest, reinterpret_cast<LPARAM>(&text));
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    FILE* f = _wfopen(argv[2], L"wb");
    if (f == nullptr)
        return 3;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return 0;
}
