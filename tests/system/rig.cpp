#include "rig.h"

#include "child_process.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace rig {
namespace {

constexpr int maxExtraInterfaces = 254;

using Outcome = childproc::Finished;
using childproc::unique_fd;

[[noreturn]] void throwErrno(const std::string &what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::string findProgram(const std::string &name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char *path = std::getenv("PATH");
    std::istringstream dirs(std::string(path != nullptr ? path : "") +
                            ":/usr/local/sbin:/usr/sbin:/sbin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    throw std::runtime_error(name + " is not installed");
}

// Starts argv[0] (a path) and collects its output until it has exited; see childproc::finish.
Outcome spawn(const std::vector<std::string> &argv) {
    childproc::Child child = childproc::spawn(argv);
    return childproc::finish(child);
}

std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \n\t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \n\t") - first + 1);
}

Outcome runScript(const std::vector<std::string> &arguments) {
    std::vector<std::string> argv{findProgram("bash"), RIG_SCRIPT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return spawn(argv);
}

std::string failure(const std::string &step, const Outcome &outcome) {
    const std::string detail = trimmed(outcome.err);
    return "rig.sh " + step + " failed (status " + std::to_string(outcome.status) + ")" +
           (detail.empty() ? "" : ": " + detail);
}

RunResult runInNamespace(const std::string &name, const std::vector<std::string> &argv,
                         const std::string &busAddress) {
    if (argv.empty()) {
        throw std::invalid_argument("no program to run in " + name);
    }
    std::vector<std::string> full{findProgram("ip"), "netns", "exec", name};
    if (!busAddress.empty()) {
        full.insert(full.end(), {findProgram("env"), "DBUS_SYSTEM_BUS_ADDRESS=" + busAddress});
    }
    full.insert(full.end(), argv.begin(), argv.end());
    const Outcome outcome = spawn(full);
    return {outcome.status, outcome.out};
}

// Live rigs, for the signal handler: everything it needs is prepared when a rig is built, so
// that it only has to fork, exec `rig.sh down ID` and wait.
constexpr int freeSlot = 0;
constexpr int takenSlot = 1;
constexpr int liveSlot = 2;

struct TeardownSlot {
    std::atomic<int> state{freeSlot};
    pid_t owner = 0;
    std::array<char, 64> id{};
};

std::array<TeardownSlot, 16> teardownSlots;
std::array<char, PATH_MAX> bashPath{};
char scriptPath[] = RIG_SCRIPT;
char downWord[] = "down";
constexpr std::array<int, 3> teardownSignals{SIGINT, SIGTERM, SIGHUP};

extern "C" void tearDownAndDie(int signalNumber) {
    const pid_t self = ::getpid();
    for (TeardownSlot &slot : teardownSlots) {
        if (slot.state.load() != liveSlot || slot.owner != self) {
            continue;
        }
        std::array<char *, 5> argv{bashPath.data(), scriptPath, downWord, slot.id.data(), nullptr};
        const pid_t child = ::fork();
        if (child == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (child > 0) {
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// A signal the process ignores, or handles itself, is left to it.
void installTeardownHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string bash = findProgram("bash");
        if (bash.size() >= bashPath.size()) {
            throw std::runtime_error("path of bash too long: " + bash);
        }
        std::memcpy(bashPath.data(), bash.c_str(), bash.size() + 1);
        struct sigaction action {};
        action.sa_handler = tearDownAndDie;
        sigemptyset(&action.sa_mask);
        for (const int signalNumber : teardownSignals) {
            sigaddset(&action.sa_mask, signalNumber);
        }
        for (const int signalNumber : teardownSignals) {
            struct sigaction previous {};
            if (::sigaction(signalNumber, nullptr, &previous) == 0 &&
                previous.sa_handler == SIG_DFL) {
                ::sigaction(signalNumber, &action, nullptr);
            }
        }
    });
}

int claimTeardownSlot(const std::string &id) {
    if (id.size() >= TeardownSlot{}.id.size()) {
        throw std::runtime_error("rig id too long: " + id);
    }
    for (std::size_t i = 0; i < teardownSlots.size(); ++i) {
        TeardownSlot &slot = teardownSlots[i];
        int expected = freeSlot;
        if (slot.state.compare_exchange_strong(expected, takenSlot)) {
            slot.owner = ::getpid();
            std::memcpy(slot.id.data(), id.c_str(), id.size() + 1);
            slot.state.store(liveSlot);
            return static_cast<int>(i);
        }
    }
    throw std::runtime_error("too many live rigs in one process");
}

void releaseTeardownSlot(int index) {
    teardownSlots[static_cast<std::size_t>(index)].state.store(freeSlot);
}

std::string checkReason(const std::vector<std::string> &arguments) {
    try {
        const Outcome check = runScript(arguments);
        if (check.status == 0) {
            return std::string();
        }
        const std::string why = trimmed(check.err);
        return why.empty() ? failure("check", check) : why;
    } catch (const std::exception &error) {
        return std::string(error.what());
    }
}

} // namespace

std::string unavailableReason() {
    static const std::string reason = checkReason({"check"});
    return reason;
}

std::string networkManagerUnavailableReason() {
    static const std::string reason = checkReason({"check", "nm"});
    return reason;
}

std::string networkdUnavailableReason() {
    static const std::string reason = checkReason({"check", "networkd"});
    return reason;
}

RunResult run(const std::vector<std::string> &argv) {
    if (argv.empty()) {
        throw std::invalid_argument("no program to run");
    }
    std::vector<std::string> full = argv;
    full[0] = findProgram(argv[0]);
    const Outcome outcome = spawn(full);
    return {outcome.status, outcome.out};
}

Rig::Rig(Options options) {
    static std::atomic<int> counter{0};
    installTeardownHandlers();
    const Outcome sweep = runScript({"sweep"});
    if (sweep.status != 0) {
        throw std::runtime_error(failure("sweep", sweep));
    }
    id_ = std::to_string(::getpid()) + "-" + std::to_string(++counter);
    pcNamespace_ = "maro-pc-" + id_;
    apNamespace_ = "maro-ap-" + id_;
    busAddress_ = "unix:path=" + stateFolder() + "/bus/system_bus_socket";
    teardownSlot_ = claimTeardownSlot(id_);
    try {
        const Outcome up = runScript({"up", id_});
        if (up.status != 0) {
            runScript({"down", id_});
            throw std::runtime_error(failure("up " + id_, up));
        }
        if (options.networkManager) {
            std::vector<std::string> arguments{"nm", id_};
            if (!options.networkManagerManagesPc0) {
                arguments.emplace_back("unmanaged");
            }
            const Outcome nm = runScript(arguments);
            if (nm.status != 0) {
                const std::string log = networkManagerLog();
                runScript({"down", id_});
                throw std::runtime_error(failure("nm " + id_, nm) + "\n" + log);
            }
        }
        if (options.systemdNetworkd) {
            const Outcome networkd = runScript({"networkd", id_});
            if (networkd.status != 0) {
                runScript({"down", id_});
                throw std::runtime_error(failure("networkd " + id_, networkd));
            }
        }
    } catch (...) {
        releaseTeardownSlot(teardownSlot_);
        throw;
    }
}

Rig::~Rig() {
    try {
        const Outcome down = runScript({"down", id_});
        if (down.status != 0) {
            std::fprintf(stderr, "%s\n", failure("down " + id_, down).c_str());
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "rig %s not torn down: %s\n", id_.c_str(), error.what());
    }
    releaseTeardownSlot(teardownSlot_);
}

void Rig::addExtraInterfaces(int count) {
    if (count < 1 || count > maxExtraInterfaces - extraInterfaces_) {
        throw std::invalid_argument("cannot add " + std::to_string(count) + " interfaces to the " +
                                    std::to_string(extraInterfaces_) + " extra ones");
    }
    const Outcome extra = runScript({"extra", id_, std::to_string(count)});
    if (extra.status != 0) {
        throw std::runtime_error(failure("extra", extra));
    }
    extraInterfaces_ += count;
}

void Rig::stopWebServer() {
    const Outcome stop = runScript({"stop-web", id_});
    if (stop.status != 0) {
        throw std::runtime_error(failure("stop-web", stop));
    }
}

void Rig::moveApAddress(const std::string &apInterface) {
    const std::string withPrefix = std::string(apAddress) + "/24";
    if (!apAddressHolder_.empty() &&
        runInAp({"ip", "addr", "del", withPrefix, "dev", apAddressHolder_}).status != 0) {
        throw std::runtime_error("cannot remove " + withPrefix + " from " + apAddressHolder_);
    }
    apAddressHolder_.clear();
    if (!apInterface.empty()) {
        if (runInAp({"ip", "addr", "add", withPrefix, "dev", apInterface}).status != 0) {
            throw std::runtime_error("cannot put " + withPrefix + " on " + apInterface);
        }
        apAddressHolder_ = apInterface;
    }
}

void Rig::moveAccessPoint(const std::string &addressWithPrefix) {
    const Outcome moved = runScript({"move-ap", id_, addressWithPrefix});
    if (moved.status != 0) {
        throw std::runtime_error(failure("move-ap", moved));
    }
    apAddressHolder_.clear();
}

void Rig::announce(const std::string &addressWithPrefix) {
    const Outcome announced = runScript({"announce", id_, addressWithPrefix});
    if (announced.status != 0) {
        throw std::runtime_error(failure("announce", announced));
    }
}

void Rig::serveDhcp(const std::vector<std::string> &arguments) {
    std::vector<std::string> command{"dhcp", id_, DHCP_SERVER_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const Outcome served = runScript(command);
    if (served.status != 0) {
        throw std::runtime_error(failure("dhcp", served));
    }
}

std::string Rig::dhcpServerLog() const {
    std::ifstream log("/run/maro-rig/" + id_ + "/dhcp.log");
    return {std::istreambuf_iterator<char>(log), {}};
}

RunResult Rig::runInPc(const std::vector<std::string> &argv) const {
    return runInNamespace(pcNamespace_, argv, busAddress_);
}

std::string Rig::networkManagerLog() const {
    std::ifstream log("/run/maro-rig/" + id_ + "/nm.log");
    return std::string(std::istreambuf_iterator<char>(log), {});
}

RunResult Rig::runInAp(const std::vector<std::string> &argv) const {
    return runInNamespace(apNamespace_, argv, {});
}

std::vector<std::string> Rig::pcAddresses(const std::string &interfaceName) const {
    const RunResult shown = runInPc({"ip", "-4", "-o", "addr", "show", "dev", interfaceName});
    if (shown.status != 0) {
        throw std::runtime_error("no interface " + interfaceName + " in " + pcNamespace_);
    }
    std::vector<std::string> addresses;
    std::istringstream lines(shown.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word == "inet" && words >> word) {
                addresses.push_back(word);
                break;
            }
        }
    }
    return addresses;
}

ScopedNamespace::ScopedNamespace(const std::string &name) {
    original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (original_ < 0) {
        throwErrno("open /proc/thread-self/ns/net");
    }
    const unique_fd target(::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC));
    if (target.get() < 0 || ::setns(target.get(), CLONE_NEWNET) != 0) {
        const int error = errno;
        ::close(original_);
        throw std::system_error(error, std::generic_category(), "enter network namespace " + name);
    }
}

// Staying behind in a test namespace would make every later step of this thread lie.
ScopedNamespace::~ScopedNamespace() {
    if (::setns(original_, CLONE_NEWNET) != 0) {
        std::perror("rig: cannot return to the original network namespace");
        std::abort();
    }
    ::close(original_);
}

} // namespace rig
