// What a screen reader gets from glimmet.exe: for each child window of the
// main window, in order, its class, its text (WM_GETTEXT, what the
// system's standard accessible objects read), and the accessible name,
// value and role the system's accessibility gives for it; one
// tab-separated line each, written to the file named by the argument.
// "-" stands for what the accessibility layer doesn't answer.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* s, int n) {
    if (s == nullptr || n <= 0)
        return std::string();
    const int len = ::WideCharToMultiByte(CP_UTF8, 0, s, n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(len), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, s, n, out.data(), len, nullptr, nullptr);
    return out;
}

std::string Take(HRESULT hr, BSTR b) {
    std::string out = hr == S_OK && b != nullptr ? Utf8(b, static_cast<int>(::SysStringLen(b))) : "-";
    if (b != nullptr)
        ::SysFreeString(b);
    return out;
}

struct Probe {
    FILE* out;
};

BOOL CALLBACK Child(HWND w, LPARAM param) {
    FILE* out = reinterpret_cast<Probe*>(param)->out;
    wchar_t cls[64] = {};
    ::GetClassNameW(w, cls, 64);
    std::string name = "-", value = "-", role = "-";
    IAccessible* acc = nullptr;
    const HRESULT got = ::AccessibleObjectFromWindow(w, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                     reinterpret_cast<void**>(&acc));
    // Wine answers this across processes with E_NOINTERFACE; a window that
    // doesn't answer WM_GETOBJECT gets the system's standard object, which
    // is made here directly then.
    if (FAILED(got))
        ::CreateStdAccessibleObject(w, static_cast<LONG>(OBJID_CLIENT), IID_IAccessible,
                                    reinterpret_cast<void**>(&acc));
    if (acc != nullptr) {
        VARIANT self;
        ::VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR b = nullptr;
        name = Take(acc->get_accName(self, &b), b);
        b = nullptr;
        value = Take(acc->get_accValue(self, &b), b);
        VARIANT r;
        ::VariantInit(&r);
        if (acc->get_accRole(self, &r) == S_OK && r.vt == VT_I4)
            role = std::to_string(r.lVal);
        acc->Release();
    }
    wchar_t text[256] = {};
    DWORD_PTR got_text = 0;
    ::SendMessageTimeoutW(w, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000, &got_text);
    std::fprintf(out, "%s\t%s\t%s\t%s\t%s\n", Utf8(cls, static_cast<int>(wcslen(cls))).c_str(),
                 Utf8(text, static_cast<int>(got_text)).c_str(), name.c_str(), value.c_str(), role.c_str());
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    ::CoInitialize(nullptr);
    HWND main = ::FindWindowW(L"TMainForm", nullptr);
    if (main == nullptr)
        return 1;
    FILE* out = _wfopen(argv[1], L"w");
    if (out == nullptr)
        return 3;
    Probe p{out};
    ::EnumChildWindows(main, Child, reinterpret_cast<LPARAM>(&p));
    std::fclose(out);
    ::CoUninitialize();
    return 0;
}
