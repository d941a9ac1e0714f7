// The atomic file writer: atomic_write.

#include "toolutils.h"
#include "toolutils_platform.h"

#include <QFile>
#include <QTemporaryFile>
#include <stdexcept>

namespace hostshell {

namespace {

// Creates a file with a unique name beside target, exclusively, and lets its handle go: the name
// stays taken, as the file is not removed, and Windows renames no file that is still open
// (QTemporaryFile::close() keeps it open; only its destruction lets go).
std::filesystem::path create_temporary_beside(const std::filesystem::path &target) {
    QTemporaryFile creation(QString::fromStdU16String(target.u16string()) +
                            QStringLiteral(".XXXXXX.tmp"));
    creation.setAutoRemove(false);
    if (!creation.open()) {
        throw std::runtime_error("cannot create a temporary file beside " + target.string() + ": " +
                                 creation.errorString().toStdString());
    }
    return std::filesystem::path(creation.fileName().toStdU16String());
}

} // namespace

void atomic_write(const std::filesystem::path &filepath,
                  const std::function<void(QTextStream &)> &write) {
    const std::filesystem::path target =
        std::filesystem::weakly_canonical(std::filesystem::absolute(filepath));
    const std::filesystem::path temporary = create_temporary_beside(target);

    QFile writer(QString::fromStdU16String(temporary.u16string()));
    if (!writer.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text)) {
        throw std::runtime_error("cannot open " + temporary.string() + ": " +
                                 writer.errorString().toStdString());
    }
    QTextStream stream(&writer);
    stream.setEncoding(QStringConverter::System);
    write(stream);

    stream.flush();
    if (stream.status() != QTextStream::Ok || !writer.flush()) {
        throw std::runtime_error("cannot write " + temporary.string() + ": " +
                                 writer.errorString().toStdString());
    }
    platform::sync_to_disk(writer);
    writer.close();

    std::filesystem::rename(temporary, target);
    using std::filesystem::perms;
    std::filesystem::permissions(target, perms::owner_read | perms::owner_write |
                                             perms::group_read | perms::others_read);
}

} // namespace hostshell
