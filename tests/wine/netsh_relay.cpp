// netsh.exe for a test Wine prefix. Wine's own netsh.exe prints nothing and exits 0; this one
// hands its arguments to the project's Linux netsh (the Unix path in MARO_LINUX_NETSH), prints
// that program's output re-encoded from UTF-8 to the OEM code page, as Windows' netsh prints
// without a console, and ends with its exit status.
//
// CreateProcessW starts a Linux program but gives no handle to wait on and loses the pipes, so
// the Linux netsh is started through ntdll's __wine_unix_spawnvp, which waits for it, with its
// output going to a file.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <windows.h>
// shellapi.h builds on the types windows.h declares.
#include <shellapi.h>

namespace {

using UnixSpawn = NTSTATUS(CDECL *)(char *const argv[], int wait);
using UnixFileName = char *(CDECL *)(const wchar_t *dos_path);

std::string convert(const std::wstring &wide, UINT codePage) {
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

std::wstring fromUtf8(const std::string &text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

int fail(const std::string &message) {
    const std::string line = "netsh relay: " + message + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
    return 1;
}

template <typename Function> Function wineExport(const wchar_t *module, const char *name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(module), name)));
}

} // namespace

int main() {
    const auto spawn = wineExport<UnixSpawn>(L"ntdll.dll", "__wine_unix_spawnvp");
    const auto unixFileName = wineExport<UnixFileName>(L"kernel32.dll", "wine_get_unix_file_name");
    if (!spawn || !unixFileName) {
        return fail("not running under Wine");
    }
    wchar_t netsh[MAX_PATH];
    if (!GetEnvironmentVariableW(L"MARO_LINUX_NETSH", netsh, MAX_PATH)) {
        return fail("MARO_LINUX_NETSH names no program");
    }

    wchar_t folder[MAX_PATH];
    wchar_t outputFile[MAX_PATH];
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"nsh", 0, outputFile)) {
        return fail("no temporary file");
    }
    const auto unixPath = [&](const wchar_t *path) {
        char *found = unixFileName(path);
        const std::string text = found ? found : "";
        HeapFree(GetProcessHeap(), 0, found);
        return text;
    };

    // sh only sends the output to the file; every argument stays one argument of netsh's.
    std::vector<std::string> argv{"/bin/sh",
                                  "-c",
                                  "out=$1; shift; exec \"$@\" > \"$out\" 2>&1",
                                  "netsh-relay",
                                  unixPath(outputFile),
                                  convert(netsh, CP_UTF8)};
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) {
        argv.push_back(convert(arguments[i], CP_UTF8));
    }
    LocalFree(arguments);
    std::vector<char *> pointers;
    for (std::string &argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    const NTSTATUS status = spawn(pointers.data(), 1);

    std::ifstream file(outputFile, std::ios::binary);
    const std::string output{std::istreambuf_iterator<char>(file), {}};
    file.close();
    DeleteFileW(outputFile);
    const std::string printed = convert(fromUtf8(output), CP_OEMCP);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), printed.data(), static_cast<DWORD>(printed.size()),
              &written, nullptr);
    return static_cast<int>(status);
}
