// netsh.exe for a test Wine prefix. Wine's own netsh.exe prints nothing and exits 0; this one
// hands its arguments to the project's Linux netsh (the Unix path in MARO_LINUX_NETSH), prints
// that program's output re-encoded from UTF-8 to the OEM code page, as Windows' netsh prints
// without a console, and ends with its exit status.

#include "wine_unix.h"

#include <string>
#include <vector>
#include <windows.h>
// shellapi.h builds on the types windows.h declares.
#include <shellapi.h>

namespace {

void print(const std::string &text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

int fail(const std::string &message) {
    print("netsh relay: " + message + "\r\n");
    return 1;
}

} // namespace

int main() {
    wchar_t netsh[MAX_PATH];
    if (!GetEnvironmentVariableW(L"MARO_LINUX_NETSH", netsh, MAX_PATH)) {
        return fail("MARO_LINUX_NETSH names no program");
    }
    std::vector<std::string> argv{wine_unix::encode(netsh, CP_UTF8)};
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) {
        argv.push_back(wine_unix::encode(arguments[i], CP_UTF8));
    }
    LocalFree(arguments);
    const auto ran = wine_unix::run(argv);
    if (!ran) {
        return fail("not running under Wine");
    }
    print(wine_unix::encode(wine_unix::decode(ran->output, CP_UTF8), CP_OEMCP));
    return ran->status;
}
