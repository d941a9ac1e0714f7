#pragma once

// What the module's portable files need from the operating system: one source file per system
// (toolutils_posix.cpp, toolutils_win32.cpp), and nothing of the module's own functions.

#include "toolutils_launch.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace hostshell::platform {

// --- The command runner ---

/// A child that is ended together with every process it has started, where QProcess::kill
/// ends the child alone: on POSIX the child leads a process group of its own, on Windows it
/// runs in a job object. Destroyed while it runs, it ends them all and waits for the child.
class ProcessTree : public QProcess {
public:
    using QProcess::QProcess;
    ~ProcessTree() override;

    /// Starts the program set, with the start-up settings made so far, as the tree's root.
    void start_tree();

    /// Ends the child and every process of its tree that still runs.
    void end_tree();

private:
    std::shared_ptr<void> job_; ///< Windows: the job object of the tree, if it has one
};

/// The start-up record that keeps a console program's window hidden, where a console program
/// started from a window gets a console window of its own; std::nullopt elsewhere.
std::optional<StartupInfo> hidden_console();

/// The environment a child is handed, where it is stated rather than inherited.
std::optional<QProcessEnvironment> stated_environment();

/// Makes process start with startup in its start-up record.
void set_startup_info(QProcess &process, const StartupInfo &startup);

/// Makes process, its program and arguments set, hand them over as command_bytes (the
/// program's first), where the system passes arguments as bytes, which QProcess's own UTF-8
/// cannot always carry; where it passes text, the text set already holds every name.
void set_argument_bytes(QProcess &process, std::vector<QByteArray> command_bytes);

/// Makes process run command_line through the system command interpreter.
void set_command_line(QProcess &process, const QString &command_line);

// --- Console code pages ---

/// What a console program wrote, decoded from its console's code page; std::nullopt where a
/// console has no code page.
std::optional<QString> console_code_page_text(const QByteArray &bytes);

/// text in the console's code page; std::nullopt where a console has no code page.
std::optional<QByteArray> console_code_page_bytes(const QString &text);

// --- The file writer ---

/// Forces the open file's data onto the storage device; throws std::system_error.
void sync_to_disk(QFile &file);

} // namespace hostshell::platform
