#include "wine_unix.h"

#include <fstream>
#include <iterator>
#include <windows.h>

namespace wine_unix {

namespace {

using UnixSpawn = NTSTATUS(CDECL *)(char *const argv[], int wait);
using UnixFileName = char *(CDECL *)(const wchar_t *dos_path);

template <typename Function> Function wineExport(const wchar_t *module, const char *name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(module), name)));
}

} // namespace

std::string encode(const std::wstring &wide, unsigned codePage) {
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

std::wstring decode(const std::string &bytes, unsigned codePage) {
    const int size =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        size);
    return wide;
}

std::string unixPath(const std::wstring &windowsPath) {
    const auto unixFileName = wineExport<UnixFileName>(L"kernel32.dll", "wine_get_unix_file_name");
    char *found = unixFileName ? unixFileName(windowsPath.c_str()) : nullptr;
    const std::string path = found ? found : "";
    HeapFree(GetProcessHeap(), 0, found);
    return path;
}

// CreateProcessW starts a Linux program but gives no handle to wait on and loses the pipes, so
// it is started through ntdll's __wine_unix_spawnvp, which waits for it, with its output going
// to a file.
std::optional<Run> run(const std::vector<std::string> &argv) {
    const auto spawn = wineExport<UnixSpawn>(L"ntdll.dll", "__wine_unix_spawnvp");
    wchar_t folder[MAX_PATH];
    wchar_t outputFile[MAX_PATH];
    if (!spawn || !GetTempPathW(MAX_PATH, folder) ||
        !GetTempFileNameW(folder, L"wux", 0, outputFile)) {
        return std::nullopt;
    }
    // sh only sends the output to the file; every argument stays one argument of the program's.
    std::vector<std::string> shell{"/bin/sh", "-c", "out=$1; shift; exec \"$@\" > \"$out\" 2>&1",
                                   "wine-unix", unixPath(outputFile)};
    shell.insert(shell.end(), argv.begin(), argv.end());
    std::vector<char *> pointers;
    for (std::string &argument : shell) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    Run ended;
    ended.status = static_cast<int>(spawn(pointers.data(), 1));

    std::ifstream file(outputFile, std::ios::binary);
    ended.output.assign(std::istreambuf_iterator<char>(file), {});
    file.close();
    DeleteFileW(outputFile);
    return ended;
}

} // namespace wine_unix
