// The operating-system calls of the module toolutils on Windows.

#include "toolutils_platform.h"

#include <climits>
#include <system_error>

// After Qt's headers: its min and max macros would break theirs.
#include <io.h>
#include <windows.h>

namespace hostshell::platform {

// --- The command runner ---

// A console program started from a window would flash a console of its own: it is asked to
// start hidden.
std::optional<StartupInfo> hidden_console() {
    return StartupInfo{STARTF_USESHOWWINDOW, SW_HIDE};
}

// Our whole current environment, which a child would inherit anyway, stated here as such.
std::optional<QProcessEnvironment> stated_environment() {
    return QProcessEnvironment::systemEnvironment();
}

void set_startup_info(QProcess &process, const StartupInfo &startup) {
    process.setCreateProcessArgumentsModifier([startup](QProcess::CreateProcessArguments *args) {
        args->startupInfo->dwFlags |= startup.flags;
        args->startupInfo->wShowWindow = startup.show_window;
    });
}

// Windows passes arguments as UTF-16, which holds any name the system gives.
void set_argument_bytes(QProcess &, std::vector<QByteArray>) {}

void ProcessTree::start_tree() {
    const CreateProcessArgumentModifier previous = createProcessArgumentsModifier();
    PROCESS_INFORMATION *created = nullptr;
    setCreateProcessArgumentsModifier([&](CreateProcessArguments *args) {
        if (previous) {
            previous(args);
        }
        // Held until it is in the job, so that nothing it starts escapes the job.
        args->flags |= CREATE_SUSPENDED;
        // QProcess's own record of the child: CreateProcess fills it, and QProcess frees it only
        // as it leaves the Running state.
        created = args->processInformation;
    });
    start();
    setCreateProcessArgumentsModifier(previous);
    if (state() != Running) {
        return; // not started, and the record is gone
    }
    // No kill on closing the job: a command that ends in time keeps what it leaves running.
    if (const HANDLE job = CreateJobObjectW(nullptr, nullptr)) {
        job_.reset(job, CloseHandle);
        // Refused where this program runs in a job already and Windows has no nested jobs
        // (before Windows 8): then only the child itself can be ended.
        if (!AssignProcessToJobObject(job, created->hProcess)) {
            job_.reset();
        }
    }
    ResumeThread(created->hThread);
}

void ProcessTree::end_tree() {
    if (!job_ || !TerminateJobObject(job_.get(), 1)) {
        kill();
    }
}

// cmd.exe parses its command line itself, so it gets the line untouched instead of quoted
// arguments.
void set_command_line(QProcess &process, const QString &command_line) {
    process.setProgram(qEnvironmentVariable("COMSPEC", QStringLiteral("cmd.exe")));
    process.setArguments({});
    process.setNativeArguments(QStringLiteral("/c ") + command_line);
}

// --- Console code pages ---

namespace {

// A console program writes in its console's code page. This program has no console of its own,
// so GetConsoleOutputCP answers 0, and the code page a child's new console starts with is the
// OEM one.
UINT console_code_page() {
    const UINT codePage = GetConsoleOutputCP();
    return codePage != 0 ? codePage : GetOEMCP();
}

int clamped_size(qsizetype size) {
    return static_cast<int>(qMin<qsizetype>(size, INT_MAX));
}

} // namespace

std::optional<QString> console_code_page_text(const QByteArray &bytes) {
    const UINT codePage = console_code_page();
    const int size = clamped_size(bytes.size());
    if (size == 0) {
        return QString();
    }
    const int length = MultiByteToWideChar(codePage, 0, bytes.constData(), size, nullptr, 0);
    QString text(qMax(length, 0), Qt::Uninitialized);
    MultiByteToWideChar(codePage, 0, bytes.constData(), size,
                        reinterpret_cast<wchar_t *>(text.data()), length);
    return text;
}

std::optional<QByteArray> console_code_page_bytes(const QString &text) {
    const UINT codePage = console_code_page();
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = clamped_size(text.size());
    if (size == 0) {
        return QByteArray();
    }
    const int length = WideCharToMultiByte(codePage, 0, wide, size, nullptr, 0, nullptr, nullptr);
    QByteArray bytes(qMax(length, 0), Qt::Uninitialized);
    WideCharToMultiByte(codePage, 0, wide, size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// --- The file writer ---

void sync_to_disk(QFile &file) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE) {
        throw std::system_error(ERROR_INVALID_HANDLE, std::system_category(), "_get_osfhandle");
    }
    if (!FlushFileBuffers(handle)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "FlushFileBuffers");
    }
}

} // namespace hostshell::platform
