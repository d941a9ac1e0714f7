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
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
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

// The run folder lives while a rig of this process does. It is named as a rig is, so that
// `rig.sh down` removes it on a signal, and `rig.sh sweep` once this process is gone.
std::mutex runFolderMutex;
int runFolderUsers = 0;
int runFolderSlot = -1;

std::string runFolderId() {
    return std::to_string(::getpid()) + "-run";
}

void holdRunFolder() {
    const std::lock_guard lock(runFolderMutex);
    if (runFolderUsers == 0) {
        runFolderSlot = claimTeardownSlot(runFolderId());
        for (const char *mountPoint : {"netns", "maro-rig"}) {
            std::filesystem::create_directories(runFolder() + "/" + mountPoint);
        }
    }
    ++runFolderUsers;
}

void releaseRunFolder() {
    const std::lock_guard lock(runFolderMutex);
    if (--runFolderUsers == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(runFolder(), ignored);
        releaseTeardownSlot(runFolderSlot);
    }
}

void mountOrThrow(const std::string &source, const std::string &target, unsigned long flags) {
    if (::mount(source.c_str(), target.c_str(), nullptr, flags, nullptr) != 0) {
        throwErrno("mount " + source + " on " + target);
    }
}

// Gives the calling thread a mount namespace of its own in which /run is the run folder. The
// host's mounts reach it; none made in it reach the host.
void enterRunFolder() {
    if (::unshare(CLONE_NEWNS) != 0) {
        throwErrno("unshare the mount namespace");
    }
    mountOrThrow("none", "/", MS_REC | MS_SLAVE);
    const std::string folder = runFolder();
    for (const char *shared : {"netns", "maro-rig"}) {
        mountOrThrow(std::string("/run/") + shared, folder + "/" + shared, MS_BIND | MS_REC);
    }
    mountOrThrow(folder, "/run", MS_BIND | MS_REC);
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

std::string runFolder() {
    return "/run/maro-rig/" + runFolderId();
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
        holdRunFolder();
    } catch (...) {
        releaseTeardownSlot(teardownSlot_);
        throw;
    }
    try {
        const Outcome up = runScript({"up", id_});
        if (up.status != 0) {
            runScript({"down", id_});
            throw std::runtime_error(failure("up " + id_, up));
        }
        if (!options.apDhcpServer) {
            const Outcome stopped = runScript({"stop-dhcp", id_});
            if (stopped.status != 0) {
                runScript({"down", id_});
                throw std::runtime_error(failure("stop-dhcp " + id_, stopped));
            }
        }
        if (options.networkManager) {
            std::vector<std::string> arguments{"nm", id_};
            if (!options.networkManagerManagesPc0) {
                arguments.emplace_back("unmanaged");
            } else if (options.networkManagerDesktopProfile) {
                arguments.emplace_back("desktop");
                if (options.networkManagerDhcpTimeout > 0) {
                    arguments.push_back(std::to_string(options.networkManagerDhcpTimeout));
                }
            }
            const Outcome nm = runScript(arguments);
            if (nm.status != 0) {
                const std::string log = networkManagerLog();
                runScript({"down", id_});
                throw std::runtime_error(failure("nm " + id_, nm) + "\n" + log);
            }
        }
        if (options.systemdNetworkd) {
            std::vector<std::string> arguments{"networkd", id_};
            if (options.networkdByDhcp) {
                arguments.emplace_back("dhcp");
            }
            const Outcome networkd = runScript(arguments);
            if (networkd.status != 0) {
                runScript({"down", id_});
                throw std::runtime_error(failure("networkd " + id_, networkd));
            }
        }
    } catch (...) {
        releaseRunFolder();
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
    releaseRunFolder();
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

void Rig::restartNetworkManager(bool keepRun) {
    const Outcome restarted = runScript({"nm-restart", id_, keepRun ? "keep-run" : "fresh-run"});
    if (restarted.status != 0) {
        throw std::runtime_error(failure("nm-restart", restarted));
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
    // From a thread of its own, which can take a mount namespace of its own.
    return std::async(std::launch::async,
                      [&] {
                          enterRunFolder();
                          return runInNamespace(pcNamespace_, argv, busAddress_);
                      })
        .get();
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

ScopedNamespace::ScopedNamespace(const std::string &name)
    : original_(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)),
      originalMounts_(::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC)),
      // Entering a mount namespace again moves the thread to its root: the working directory
      // is taken back by hand.
      originalDirectory_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!original_.valid() || !originalMounts_.valid() || !originalDirectory_.valid()) {
        throwErrno("open the namespaces and working directory of this thread");
    }
    const unique_fd target(::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!target.valid() || ::setns(target.get(), CLONE_NEWNET) != 0) {
        throwErrno("enter network namespace " + name);
    }
    try {
        enterRunFolder();
    } catch (...) {
        ::setns(original_.get(), CLONE_NEWNET);
        throw;
    }
}

// Staying behind in a test namespace would make every later step of this thread lie. Threads
// started meanwhile share this one's file system context, which a thread entering a mount
// namespace may not: it takes one of its own first.
ScopedNamespace::~ScopedNamespace() {
    if (::setns(original_.get(), CLONE_NEWNET) != 0 || ::unshare(CLONE_FS) != 0 ||
        ::setns(originalMounts_.get(), CLONE_NEWNS) != 0 ||
        ::fchdir(originalDirectory_.get()) != 0) {
        std::perror("rig: cannot return to the original namespaces");
        std::abort();
    }
}

} // namespace rig
