#include "netsh_model_state.h"

#include <windows.h>

namespace netsh_model {

namespace {

std::wstring stateFile() {
    const std::wstring file = stateFolder() + L"\\state.ini";
    // Created as UTF-16, so that interface names beyond ASCII survive as section names.
    const HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
        const wchar_t byteOrderMark = 0xfeff;
        DWORD written = 0;
        WriteFile(created, &byteOrderMark, sizeof byteOrderMark, &written, nullptr);
        CloseHandle(created);
    }
    return file;
}

} // namespace

std::wstring stateFolder() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"MARO_NETSH_MODEL_STATE", folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

bool flag(const std::wstring &section, const wchar_t *key, bool fallback) {
    return GetPrivateProfileIntW(section.c_str(), key, fallback ? 1 : 0, stateFile().c_str()) != 0;
}

void setFlag(const std::wstring &section, const wchar_t *key, bool on) {
    setText(section, key, on ? L"1" : L"0");
}

std::wstring text(const std::wstring &section, const wchar_t *key) {
    wchar_t value[512];
    const DWORD length =
        GetPrivateProfileStringW(section.c_str(), key, L"", value, 512, stateFile().c_str());
    return {value, length};
}

void setText(const std::wstring &section, const wchar_t *key, const std::wstring &value) {
    WritePrivateProfileStringW(section.c_str(), key, value.c_str(), stateFile().c_str());
}

} // namespace netsh_model
