// What the window reads of netsh's output: the DHCP probe's reading of a "show config" report,
// with the interface name as the system gives it, the origins of a "show ipaddresses" table,
// and the decoding of a refusal for the status line. An input is one byte whose lowest bit says
// whether netsh exited with 0, the name's bytes up to a NUL, then netsh's output.

#include "fuzz_check.h"
#include "netconfig.h"
#include "toolutils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QByteArray input(reinterpret_cast<const char *>(data + 1),
                           static_cast<qsizetype>(size - 1));
    const qsizetype end = input.indexOf('\0');
    const QByteArray nameBytes = end < 0 ? input : input.first(end);
    const hostshell::CommandResult result{(data[0] & 1) != 0,
                                          end < 0 ? QByteArray() : input.sliced(end + 1)};

    // The probe asks netsh by the name the interface query gave, which must stand for the
    // kernel's bytes.
    const QString name = hostshell::os_text(nameBytes);
    fuzz::require(hostshell::os_bytes(name) == nameBytes, "a system name keeps its bytes");
    const netconfig::Host host{{}, [&](const QStringList &) { return result; }, {}};
    static_cast<void>(netconfig::hasDHCP(host, name));
    if (const auto origins = netconfig::readAddressOrigins(host, name)) {
        for (const netconfig::TypedAddress &entry : *origins) {
            fuzz::require(result.output.contains(entry.address.toLatin1()),
                          "an address read is one the table holds");
        }
    }
    static_cast<void>(hostshell::console_text(result.output).simplified());
    return 0;
}
