#pragma once

// What the runner and the writer need from the operating system; one source file per system,
// which also defines subprocess_args.

#include "toolutils.h"

#include <QFile>
#include <QProcess>
#include <memory>

namespace hostshell::platform {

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

/// Makes process start without a console window of its own, where a system has such windows.
void hide_console(QProcess &process);

/// Makes process run the program command_array names with the further elements as its
/// arguments, each reaching it as the bytes os_bytes gives for it.
void set_argument_list(QProcess &process, const QStringList &command_array);

/// Makes process run command_line through the system command interpreter.
void set_command_line(QProcess &process, const QString &command_line);

/// Forces the open file's data onto the storage device; throws std::system_error.
void sync_to_disk(QFile &file);

} // namespace hostshell::platform
