#pragma once

// The netsh model's state (netsh_model.cpp): an ini file in the folder that
// MARO_NETSH_MODEL_STATE names, one section per interface. The model reads and changes it; a
// test sets the switches that stand for settings Windows keeps elsewhere.

#include <string>

namespace netsh_model {

/// The section of the settings that belong to no interface.
inline constexpr wchar_t GLOBAL[] = L"netsh";

/// Global: whether the caller counts as elevated (default yes). Off, every change is refused.
inline constexpr wchar_t ELEVATED[] = L"elevated";
/// Global: whether Windows has "DHCP/static IP coexistence" (default yes). Off, the model is an
/// older Windows: "set interface" refuses the setting and "show interface" has no line for it.
inline constexpr wchar_t COEXISTENCE_SUPPORTED[] = L"coexistencesupported";
/// Per interface: whether it is on DHCP (default no).
inline constexpr wchar_t DHCP[] = L"dhcp";
/// Per interface: Windows' "DHCP/static IP coexistence" (default off): an add keeps the lease.
/// "set interface ... dhcpstaticipcoexistence=" sets it.
inline constexpr wchar_t COEXISTENCE[] = L"coexistence";
/// Per interface: how many seconds DHCP asks for a lease before the adapter takes an
/// autoconfiguration address (default 10). netsh_model_kernel.sh reads it each time DHCP gives
/// up asking, so a change counts while DHCP runs.
inline constexpr wchar_t AUTOCONFIGURATION_DELAY[] = L"autoconfigurationdelay";
/// Per interface: the DNS servers set by hand, blank-separated (default none).
inline constexpr wchar_t DNS_SERVERS[] = L"dns";

/// The folder MARO_NETSH_MODEL_STATE names; empty when it names none.
std::wstring stateFolder();

bool flag(const std::wstring &section, const wchar_t *key, bool fallback);
void setFlag(const std::wstring &section, const wchar_t *key, bool on);
std::wstring text(const std::wstring &section, const wchar_t *key);
void setText(const std::wstring &section, const wchar_t *key, const std::wstring &value);

} // namespace netsh_model
