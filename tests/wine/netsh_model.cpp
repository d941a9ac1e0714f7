// netsh.exe for a test Wine prefix that behaves as Windows' own netsh changes an adapter, on the
// rig's real interfaces: the kernel side goes through the script MARO_NETSH_MODEL_KERNEL names
// (netsh_model_kernel.sh), the per-interface settings Windows keeps live in the state file of
// netsh_model_state.h.
//
// What Windows 10 and 11 show in public captures and reports, and the model does:
// - everything on standard output, nothing on standard error, lines ending in CR LF, exit
//   status 0 on success and 1 on every failure, in the OEM code page of the display language;
// - the layout of "interface ip show config" in English, and of a static interface in German;
// - "add address" on an interface on DHCP turns it static first: its DHCP client stops and its
//   lease's address and default route go (while "DHCP/static IP coexistence" is off, as it
//   usually is); with coexistence on, the lease stays;
// - "set address NAME dhcp" drops the static addresses and starts DHCP; while no server
//   answers, the adapter holds no IPv4 address at first, then an autoconfiguration address of
//   169.254.0.0/16, which "show config" lists as "Autoconfiguration IP Address", and which a
//   lease replaces;
// - "The object already exists.", "Element not found.", "DHCP is already enabled on this
//   interface." and the elevation message in English; the first two and the elevation message
//   in German;
// - "set interface [interface=]NAME dhcpstaticipcoexistence=enabled|disabled" answering "Ok.",
//   and the English layout of "show interface" with its "DHCP/Static IP coexistence" line;
// - the layout of "show ipaddresses" in English, as captures of "interface ipv6 show address"
//   and samples of "interface ipv4 show ipaddresses" show it: an "Interface INDEX: NAME"
//   heading between empty lines, "Addr Type  DAD State   Valid Life Pref. Life Address"
//   underlined with dashes, one row an address with its type ("Dhcp" for a lease's, "Manual" for
//   one set by hand), DAD state "Preferred" and its lifetimes ("infinite", or as "23h59m46s"),
//   right-aligned under their headings.
// The model's own, from no capture: how long DHCP asks before the autoconfiguration address
// comes (a setting of the state file, 10 s unless set), which address it is (from the MAC
// address), that it goes when the adapter leaves DHCP and stays beside an address added with
// coexistence on, its German label and its type "Dhcp" in "show ipaddresses"; the German labels
// of a DHCP interface's report, of the gateway lines and their column; the German "DHCP already
// enabled" text; "Element not found."
// for deleting an address the interface lacks and for "show config" of an unknown name; "The
// parameter is incorrect." for an address or mask that does not parse; the German "command not
// found" text; the empty line after a change that worked; the interface metric 25 and gateway
// metric 0; the German "OK." of "set interface" and every German text of "show interface"
// (heading, labels, "verbunden"/"getrennt", "aktiviert"/"deaktiviert"); "The parameter is
// incorrect." for a coexistence value other than enabled or disabled and for an older Windows
// that lacks the setting, and no coexistence line in its "show interface"; "Element not found."
// for "set interface" and "show interface" of an unknown name; which lines "show interface"
// leaves out (all but IfIndex, State, Metric, Link MTU and the coexistence line); "show
// ipaddresses" of an interface taking "interface=NAME" or the name in its place, every German
// text of it (heading, column headings, "Manuell", "Bevorzugt", "unendlich"), the lease's
// lifetime shown as a fixed "23h59m46s", and "Element not found." for an unknown name.

#include "netsh_model_state.h"
#include "wine_unix.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
// Winsock's header first: windows.h would otherwise bring in the old winsock.h.
#include <winsock2.h>
// Then windows.h, on whose types the two after it build.
#include <windows.h>
// The command line's words, and address parsing.
#include <shellapi.h>
#include <ws2tcpip.h>

namespace {

struct Texts {
    const wchar_t *heading; // the name follows in quotes
    const wchar_t *dhcpEnabled;
    const wchar_t *yes;
    const wchar_t *no;
    const wchar_t *ipAddress;
    const wchar_t *autoconfigurationAddress;
    const wchar_t *subnetPrefix;
    const wchar_t *mask;
    const wchar_t *defaultGateway;
    const wchar_t *gatewayMetric;
    const wchar_t *interfaceMetric;
    const wchar_t *dnsThroughDhcp;
    const wchar_t *dnsStatic;
    const wchar_t *registerSuffix;
    const wchar_t *primaryOnly;
    const wchar_t *winsThroughDhcp;
    const wchar_t *winsStatic;
    const wchar_t *none;
    const wchar_t *objectExists;
    const wchar_t *elementNotFound;
    const wchar_t *dhcpAlreadyEnabled;
    const wchar_t *elevation;
    const wchar_t *parameterIncorrect;
    const wchar_t *commandNotFound; // the command follows
    const wchar_t *ok;
    const wchar_t *parametersHeading; // "%s" stands for the name
    const wchar_t *ifIndex;
    const wchar_t *state;
    const wchar_t *connected;
    const wchar_t *disconnected;
    const wchar_t *metric;
    const wchar_t *linkMtu;
    const wchar_t *bytes;
    const wchar_t *coexistence;
    const wchar_t *enabled;
    const wchar_t *disabled;
    const wchar_t *addressesHeading; // the index and the name follow
    const wchar_t *addressColumns;
    const wchar_t *manualType;
    const wchar_t *preferred;
    const wchar_t *infinite;
};

constexpr Texts ENGLISH{
    L"Configuration for interface",
    L"DHCP enabled",
    L"Yes",
    L"No",
    L"IP Address",
    L"Autoconfiguration IP Address",
    L"Subnet Prefix",
    L"mask",
    L"Default Gateway",
    L"Gateway Metric",
    L"InterfaceMetric",
    L"DNS servers configured through DHCP",
    L"Statically Configured DNS Servers",
    L"Register with which suffix",
    L"Primary only",
    L"WINS servers configured through DHCP",
    L"Statically Configured WINS Servers",
    L"None",
    L"The object already exists.",
    L"Element not found.",
    L"DHCP is already enabled on this interface.",
    L"The requested operation requires elevation (Run as administrator).",
    L"The parameter is incorrect.",
    L"The following command was not found:",
    L"Ok.",
    L"Interface %s Parameters",
    L"IfIndex",
    L"State",
    L"connected",
    L"disconnected",
    L"Metric",
    L"Link MTU",
    L"bytes",
    L"DHCP/Static IP coexistence",
    L"enabled",
    L"disabled",
    L"Interface",
    L"Addr Type  DAD State   Valid Life Pref. Life Address",
    L"Manual",
    L"Preferred",
    L"infinite",
};

constexpr Texts GERMAN{
    L"Konfiguration der Schnittstelle",
    L"DHCP aktiviert",
    L"Ja",
    L"Nein",
    L"IP-Adresse",
    L"Autokonfigurations-IP-Adresse",
    L"Subnetzpr\u00e4fix",
    L"Maske",
    L"Standardgateway",
    L"Gatewaymetrik",
    L"Schnittstellenmetrik",
    L"\u00dcber DHCP konfigurierte DNS-Server",
    L"Statisch konfigurierte DNS-Server",
    L"Mit welchem Suffix registrieren",
    L"Nur prim\u00e4res",
    L"\u00dcber DHCP konfigurierte WINS-Server",
    L"Statisch konfigurierte WINS-Server",
    L"Keine",
    L"Das Objekt ist bereits vorhanden.",
    L"Element nicht gefunden.",
    L"DHCP ist auf dieser Schnittstelle bereits aktiviert.",
    L"F\u00fcr den angeforderten Vorgang sind erh\u00f6hte Rechte erforderlich (Als "
    L"Administrator ausf\u00fchren).",
    L"Falscher Parameter.",
    L"Der folgende Befehl wurde nicht gefunden:",
    L"OK.",
    L"Parameter der Schnittstelle %s",
    L"IfIndex",
    L"Status",
    L"verbunden",
    L"getrennt",
    L"Metrik",
    L"Verbindungs-MTU",
    L"Bytes",
    L"DHCP/Statische IP-Koexistenz",
    L"aktiviert",
    L"deaktiviert",
    L"Schnittstelle",
    L"Adresstyp  DAD-Status  G\u00fcltig     Bevorzugt  Adresse",
    L"Manuell",
    L"Bevorzugt",
    L"unendlich",
};

// The value column of the report, counted from the start of the line.
constexpr std::size_t VALUE_COLUMN = 42;
// "show interface" pads its labels to this width, then writes ": ".
constexpr std::size_t PARAMETER_LABEL_WIDTH = 35;

const Texts &texts() {
    static const Texts &chosen =
        PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN ? GERMAN : ENGLISH;
    return chosen;
}

// Everything the run prints, written at its end in one go.
std::wstring output;

void line(const std::wstring &text) {
    output += text + L"\r\n";
}

void labelled(const std::wstring &label, const std::wstring &value) {
    std::wstring field = L"    " + label + L':';
    field.resize(std::max(VALUE_COLUMN, field.size() + 1), L' ');
    line(field + value);
}

void parameter(const std::wstring &label, const std::wstring &value) {
    std::wstring field = label;
    field.resize(std::max(PARAMETER_LABEL_WIDTH, field.size() + 1), L' ');
    line(field + L": " + value);
}

/// Further values of a label, each on a line of its own in the value column.
void continued(const std::wstring &value) {
    line(std::wstring(VALUE_COLUMN, L' ') + value);
}

/// Prints what was gathered in the OEM code page, as netsh does without a console, and ends.
int finish(int status) {
    const std::string bytes = wine_unix::encode(output, CP_OEMCP);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
    return status;
}

int fail(const std::wstring &message) {
    line(message);
    return finish(1);
}

std::wstring lower(std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring fromUtf8(const std::string &text) {
    return wine_unix::decode(text, CP_UTF8);
}

std::optional<std::uint32_t> parseIpv4(const std::wstring &text) {
    IN_ADDR address{};
    if (InetPtonW(AF_INET, text.c_str(), &address) != 1) {
        return std::nullopt;
    }
    return ntohl(address.s_addr);
}

std::wstring formatIpv4(std::uint32_t address) {
    return std::to_wstring(address >> 24) + L'.' + std::to_wstring(address >> 16 & 0xff) + L'.' +
           std::to_wstring(address >> 8 & 0xff) + L'.' + std::to_wstring(address & 0xff);
}

std::uint32_t maskOf(int prefix) {
    return prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
}

std::optional<int> prefixLength(const std::wstring &maskText) {
    const auto mask = parseIpv4(maskText);
    const int length = mask ? std::popcount(*mask) : 0;
    return mask && *mask == maskOf(length) ? std::optional(length) : std::nullopt;
}

struct Address {
    std::uint32_t address = 0;
    int prefix = 0;
    bool dhcp = false;              // the lease's, with its lifetime, or the autoconfiguration one
    bool autoconfiguration = false; // 169.254.X.Y, while DHCP finds no server

    std::wstring withPrefix() const { return formatIpv4(address) + L'/' + std::to_wstring(prefix); }
};

struct KernelView {
    std::vector<Address> addresses;
    std::vector<std::wstring> gateways;
    std::vector<std::wstring> leaseDns;
};

/// The way to the kernel: the Linux side of the model, run in the rig's namespace.
class Kernel {
public:
    Kernel(const std::wstring &script, const std::wstring &stateFolder)
        : script_(wine_unix::encode(script, CP_UTF8)),
          unixFolder_(fromUtf8(wine_unix::unixPath(stateFolder))) {}

    /// The script's output when it succeeded.
    std::optional<std::string> run(const std::vector<std::wstring> &arguments) const {
        std::vector<std::string> argv{script_};
        for (const std::wstring &argument : arguments) {
            argv.push_back(wine_unix::encode(argument, CP_UTF8));
        }
        const auto ran = wine_unix::run(argv);
        return ran && ran->status == 0 ? std::optional(ran->output) : std::nullopt;
    }

    bool exists(const std::wstring &name) const { return run({L"exists", name}).has_value(); }

    /// The interface's index, MTU and whether it is connected, as words; empty when unknown.
    std::vector<std::wstring> link(const std::wstring &name) const {
        std::wistringstream words(fromUtf8(run({L"link", name}).value_or("")));
        std::vector<std::wstring> found;
        for (std::wstring word; words >> word;) {
            found.push_back(word);
        }
        return found.size() == 3 ? found : std::vector<std::wstring>();
    }

    KernelView view(const std::wstring &name) const {
        KernelView found;
        std::istringstream lines(run({L"addresses", name, unixFolder_}).value_or(""));
        for (std::string entry; std::getline(lines, entry);) {
            std::istringstream words(entry);
            std::string kind;
            std::string value;
            words >> kind >> value;
            if (kind == "address") {
                std::string source;
                words >> source;
                const std::size_t slash = value.find('/');
                const auto address = parseIpv4(fromUtf8(value.substr(0, slash)));
                if (address && slash != std::string::npos) {
                    found.addresses.push_back({*address, std::stoi(value.substr(slash + 1)),
                                               source != "static", source == "autoconfiguration"});
                }
            } else if (kind == "gateway") {
                found.gateways.push_back(fromUtf8(value));
            } else if (kind == "dns") {
                for (; words; words >> value) {
                    found.leaseDns.push_back(fromUtf8(value));
                }
            }
        }
        return found;
    }

    bool startDhcp(const std::wstring &name) const {
        return run({L"dhcp-start", name, unixFolder_}).has_value();
    }

    void stopDhcp(const std::wstring &name) const { run({L"dhcp-stop", name, unixFolder_}); }

private:
    std::string script_;
    std::wstring unixFolder_;
};

std::optional<Address> find(const KernelView &view, std::uint32_t address) {
    const auto at = std::find_if(view.addresses.begin(), view.addresses.end(),
                                 [&](const Address &entry) { return entry.address == address; });
    return at == view.addresses.end() ? std::nullopt : std::optional(*at);
}

int showConfig(const Kernel &kernel, const std::wstring &name) {
    const Texts &t = texts();
    if (!kernel.exists(name)) {
        return fail(t.elementNotFound);
    }
    const KernelView view = kernel.view(name);
    const bool dhcp = netsh_model::flag(name, netsh_model::DHCP, false);
    std::vector<std::wstring> dnsByHand;
    std::wistringstream servers(netsh_model::text(name, netsh_model::DNS_SERVERS));
    for (std::wstring server; servers >> server;) {
        dnsByHand.push_back(server);
    }

    line(L"");
    line(std::wstring(t.heading) + L" \"" + name + L'"');
    labelled(t.dhcpEnabled, dhcp ? t.yes : t.no);
    for (const Address &entry : view.addresses) {
        const std::uint32_t mask = maskOf(entry.prefix);
        labelled(entry.autoconfiguration ? t.autoconfigurationAddress : t.ipAddress,
                 formatIpv4(entry.address));
        labelled(t.subnetPrefix, formatIpv4(entry.address & mask) + L'/' +
                                     std::to_wstring(entry.prefix) + L" (" + t.mask + L' ' +
                                     formatIpv4(mask) + L')');
    }
    for (const std::wstring &gateway : view.gateways) {
        labelled(t.defaultGateway, gateway);
        labelled(t.gatewayMetric, L"0");
    }
    labelled(t.interfaceMetric, L"25");
    const bool dnsThroughDhcp = dhcp && dnsByHand.empty();
    const std::vector<std::wstring> &dns = dnsThroughDhcp ? view.leaseDns : dnsByHand;
    labelled(dnsThroughDhcp ? t.dnsThroughDhcp : t.dnsStatic, dns.empty() ? t.none : dns.front());
    std::for_each(dns.begin() + (dns.empty() ? 0 : 1), dns.end(), continued);
    labelled(t.registerSuffix, t.primaryOnly);
    labelled(dhcp ? t.winsThroughDhcp : t.winsStatic, t.none);
    line(L"");
    return finish(0);
}

int addAddress(const Kernel &kernel, const std::wstring &name, const std::wstring &addressText,
               const std::wstring &maskText) {
    const auto address = parseIpv4(addressText);
    const auto prefix = prefixLength(maskText);
    if (!address || !prefix) {
        return fail(texts().parameterIncorrect);
    }
    if (find(kernel.view(name), *address)) {
        return fail(texts().objectExists);
    }
    if (netsh_model::flag(name, netsh_model::DHCP, false) &&
        !netsh_model::flag(name, netsh_model::COEXISTENCE, false)) {
        // The interface turns static: its lease goes with its DHCP client.
        kernel.stopDhcp(name);
        netsh_model::setFlag(name, netsh_model::DHCP, false);
    }
    if (!kernel.run({L"add", name, Address{*address, *prefix, false}.withPrefix()})) {
        return fail(texts().parameterIncorrect);
    }
    line(L"");
    return finish(0);
}

int deleteAddress(const Kernel &kernel, const std::wstring &name, const std::wstring &addressText) {
    const auto address = parseIpv4(addressText);
    if (!address) {
        return fail(texts().parameterIncorrect);
    }
    const auto present = find(kernel.view(name), *address);
    if (!present || !kernel.run({L"delete", name, present->withPrefix()})) {
        return fail(texts().elementNotFound);
    }
    line(L"");
    return finish(0);
}

int setDhcp(const Kernel &kernel, const std::wstring &name) {
    if (netsh_model::flag(name, netsh_model::DHCP, false)) {
        return fail(texts().dhcpAlreadyEnabled);
    }
    for (const Address &entry : kernel.view(name).addresses) {
        if (!entry.dhcp) {
            kernel.run({L"delete", name, entry.withPrefix()});
        }
    }
    netsh_model::setFlag(name, netsh_model::DHCP, true);
    if (!kernel.startDhcp(name)) {
        return fail(L"netsh model: the DHCP client did not start");
    }
    line(L"");
    return finish(0);
}

bool coexistenceSupported() {
    return netsh_model::flag(netsh_model::GLOBAL, netsh_model::COEXISTENCE_SUPPORTED, true);
}

int showInterface(const Kernel &kernel, const std::wstring &name) {
    const Texts &t = texts();
    const std::vector<std::wstring> link = kernel.link(name);
    if (link.empty()) {
        return fail(t.elementNotFound);
    }
    std::wstring heading = t.parametersHeading;
    heading.replace(heading.find(L"%s"), 2, name);
    line(L"");
    line(heading);
    line(std::wstring(46, L'-'));
    parameter(t.ifIndex, link[0]);
    parameter(t.state, link[2] == L"connected" ? t.connected : t.disconnected);
    parameter(t.metric, L"25");
    parameter(t.linkMtu, link[1] + L' ' + t.bytes);
    if (coexistenceSupported()) {
        parameter(t.coexistence, netsh_model::flag(name, netsh_model::COEXISTENCE, false)
                                     ? t.enabled
                                     : t.disabled);
    }
    line(L"");
    return finish(0);
}

std::wstring leftJustified(std::wstring text, std::size_t width) {
    text.resize(std::max(width, text.size()), L' ');
    return text;
}

std::wstring rightJustified(const std::wstring &text, std::size_t width) {
    return std::wstring(width > text.size() ? width - text.size() : 0, L' ') + text;
}

int showAddresses(const Kernel &kernel, const std::wstring &name) {
    const Texts &t = texts();
    const std::vector<std::wstring> link = kernel.link(name);
    if (link.empty()) {
        return fail(t.elementNotFound);
    }
    line(L"");
    line(std::wstring(t.addressesHeading) + L' ' + link[0] + L": " + name);
    line(L"");
    line(t.addressColumns);
    line(L"---------  ----------- ---------- ---------- ------------------------");
    for (const Address &entry : kernel.view(name).addresses) {
        const std::wstring life = entry.dhcp ? L"23h59m46s" : t.infinite;
        line(leftJustified(entry.dhcp ? L"Dhcp" : t.manualType, 11) +
             leftJustified(t.preferred, 11) + rightJustified(life, 11) + L' ' +
             rightJustified(life, 10) + L' ' + formatIpv4(entry.address));
    }
    line(L"");
    return finish(0);
}

// value is the dhcpstaticipcoexistence tag's, in lower case.
int setInterface(const Kernel &kernel, const std::wstring &name, const std::wstring &value) {
    const Texts &t = texts();
    if (!coexistenceSupported() || (value != L"enabled" && value != L"disabled")) {
        return fail(t.parameterIncorrect);
    }
    if (!netsh_model::flag(netsh_model::GLOBAL, netsh_model::ELEVATED, true)) {
        return fail(t.elevation);
    }
    if (!kernel.exists(name)) {
        return fail(t.elementNotFound);
    }
    netsh_model::setFlag(name, netsh_model::COEXISTENCE, value == L"enabled");
    line(t.ok);
    return finish(0);
}

/// The interface and the coexistence setting of "set interface", "show interface" and "show
/// ipaddresses": the interface in its place or tagged, the setting tagged; tags and values in
/// any case.
struct InterfaceParameters {
    std::optional<std::wstring> name;
    std::optional<std::wstring> coexistence; // in lower case
    bool understood = true;
};

InterfaceParameters interfaceParameters(const std::vector<std::wstring> &arguments) {
    InterfaceParameters found;
    for (std::size_t i = 4; i < arguments.size(); ++i) {
        const std::size_t equals = arguments[i].find(L'=');
        const std::wstring tag =
            equals == std::wstring::npos ? std::wstring() : lower(arguments[i].substr(0, equals));
        const std::wstring value =
            equals == std::wstring::npos ? arguments[i] : arguments[i].substr(equals + 1);
        if (((tag.empty() && i == 4) || tag == L"interface") && !found.name) {
            found.name = value;
        } else if (tag == L"dhcpstaticipcoexistence" && !found.coexistence) {
            found.coexistence = lower(value);
        } else {
            found.understood = false;
        }
    }
    return found;
}

std::wstring environment(const wchar_t *name) {
    wchar_t value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

} // namespace

int main() {
    int count = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::vector<std::wstring> arguments(argv + std::min(count, 1), argv + count);
    LocalFree(argv);

    const std::wstring kernelScript = environment(L"MARO_NETSH_MODEL_KERNEL");
    if (kernelScript.empty() || netsh_model::stateFolder().empty()) {
        return fail(L"netsh model: MARO_NETSH_MODEL_KERNEL and MARO_NETSH_MODEL_STATE must name "
                    L"its kernel script and its state folder");
    }
    const Kernel kernel(kernelScript, netsh_model::stateFolder());

    // netsh reads its words in any case; the interface name is passed on as given.
    std::vector<std::wstring> words;
    for (const std::wstring &argument : arguments) {
        words.push_back(lower(argument));
    }
    const bool context =
        words.size() >= 5 && words[0] == L"interface" && (words[1] == L"ip" || words[1] == L"ipv4");
    // "interface ip VERB OBJECT NAME ..." with size words in all.
    const auto is = [&](const wchar_t *verb, const wchar_t *object, std::size_t size) {
        return context && words.size() == size && words[2] == verb && words[3] == object;
    };
    const bool show = is(L"show", L"config", 5);
    const bool add = is(L"add", L"address", 7);
    const bool remove = is(L"delete", L"address", 6);
    const bool dhcp = is(L"set", L"address", 6) && words[5] == L"dhcp";
    const bool setParameters = is(L"set", L"interface", 6);
    const bool showParameters = is(L"show", L"interface", 5);
    const bool showAddressTable = is(L"show", L"ipaddresses", 5);
    if (setParameters || showParameters || showAddressTable) {
        const InterfaceParameters given = interfaceParameters(arguments);
        if (!given.understood || !given.name || given.coexistence.has_value() != setParameters) {
            return fail(texts().parameterIncorrect);
        }
        if (showAddressTable) {
            return showAddresses(kernel, *given.name);
        }
        return setParameters ? setInterface(kernel, *given.name, *given.coexistence)
                             : showInterface(kernel, *given.name);
    }
    if (!show && !add && !remove && !dhcp) {
        std::wstring command;
        for (const std::wstring &argument : arguments) {
            command += (command.empty() ? L"" : L" ") + argument;
        }
        return fail(std::wstring(texts().commandNotFound) + L' ' + command + L'.');
    }
    const std::wstring &name = arguments[4];
    if (show) {
        return showConfig(kernel, name);
    }
    if (!netsh_model::flag(netsh_model::GLOBAL, netsh_model::ELEVATED, true)) {
        return fail(texts().elevation);
    }
    if (!kernel.exists(name)) {
        return fail(texts().elementNotFound);
    }
    if (add) {
        return addAddress(kernel, name, arguments[5], arguments[6]);
    }
    if (remove) {
        return deleteAddress(kernel, name, arguments[5]);
    }
    return setDhcp(kernel, name);
}
