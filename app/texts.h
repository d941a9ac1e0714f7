#pragma once

// Every fixed text, default field content and file name of the window.
//
// The texts the user reads are marked for lupdate in the context "maro" and shown through
// translated() (translations.h); the English here is the source and the fallback. The title is
// the product's name, and the file names and default octets are no language's.

#include <QtGlobal>

namespace maro {

inline constexpr char TEXT_WINDOW_TITLE[] = "Maro AP Configurator V1 - Lumivar by Dravona";
/// The application's base name, under which Qt files its per-user data.
inline constexpr char TEXT_BASE_NAME[] = "Maro";
/// Matches the installed .desktop file, so desktops group the window under its launcher.
inline constexpr char DESKTOP_FILE_NAME[] = "maro-ap-configurator";

inline constexpr char ICO_FILE[] = "maro.ico";
inline constexpr char LOGO_FILE[] = "maro_logo.png";

inline constexpr char TEXT_INSTRUCTIONS[] = QT_TRANSLATE_NOOP(
    "maro", "Please select the network interface used to connect to the access point:");
inline constexpr char TEXT_AVAILABLE_INTERFACES[] =
    QT_TRANSLATE_NOOP("maro", "List of available network interfaces:");
inline constexpr char TEXT_REFRESH[] = QT_TRANSLATE_NOOP("maro", "Refresh");
inline constexpr char TEXT_LOCAL_IP[] = QT_TRANSLATE_NOOP("maro", "Local IP");
inline constexpr char TEXT_LOCAL_MASK[] = QT_TRANSLATE_NOOP("maro", "Local Mask");
inline constexpr char TEXT_ADD_IP[] = QT_TRANSLATE_NOOP("maro", "Add IP");
inline constexpr char TEXT_DELETE_IP[] = QT_TRANSLATE_NOOP("maro", "Delete IP");
inline constexpr char TEXT_SET_DHCP_IP[] = QT_TRANSLATE_NOOP("maro", "Set DHCP");
inline constexpr char TEXT_ACCESS_POINT_IP[] = QT_TRANSLATE_NOOP("maro", "Access Point IP:");
inline constexpr char TEXT_CONNNECT_TO_AP[] = QT_TRANSLATE_NOOP("maro", "Connect to AP");
/// Stands in an entry where the addresses would be, for an interface that is up with a link
/// but holds no IPv4 address, as while its DHCP finds no server.
inline constexpr char TEXT_NO_IPV4_ADDRESS[] = QT_TRANSLATE_NOOP("maro", "no IPv4 address yet");

// Octets count from 3 (leftmost field) down to 0 (rightmost field).
inline constexpr char DEFAULT_LOCAL_IP_BYTE_3[] = "192";
inline constexpr char DEFAULT_LOCAL_IP_BYTE_2[] = "168";
inline constexpr char DEFAULT_LOCAL_IP_BYTE_1[] = "188";
inline constexpr char DEFAULT_LOCAL_IP_BYTE_0[] = "250";
inline constexpr char DEFAULT_LOCAL_MASK_BYTE_3[] = "255";
inline constexpr char DEFAULT_LOCAL_MASK_BYTE_2[] = "255";
inline constexpr char DEFAULT_LOCAL_MASK_BYTE_1[] = "255";
inline constexpr char DEFAULT_LOCAL_MASK_BYTE_0[] = "0";
inline constexpr char DEFAULT_AP_IP_BYTE_3[] = "192";
inline constexpr char DEFAULT_AP_IP_BYTE_2[] = "168";
inline constexpr char DEFAULT_AP_IP_BYTE_1[] = "188";
inline constexpr char DEFAULT_AP_IP_BYTE_0[] = "253";

// What assistive technology calls the parts of the window that show no text of their own, or
// whose text alone does not say what they are.
inline constexpr char ACCESSIBLE_ADDRESS_FIELD[] = QT_TRANSLATE_NOOP("maro", "%1, part %2 of %3");
inline constexpr char ACCESSIBLE_STATUS[] = QT_TRANSLATE_NOOP("maro", "Status");
inline constexpr char ACCESSIBLE_STATUS_REPORT[] = QT_TRANSLATE_NOOP("maro", "Status: %1");

// The status line's reports. %1, %2, ... are filled in with QString::arg, %n by translated()
// with the count that picks the plural form.
inline constexpr char STATUS_ADDED[] = QT_TRANSLATE_NOOP("maro", "Added %1/%2 to %3.");
inline constexpr char STATUS_ADDED_STAYS_ON_DHCP[] =
    QT_TRANSLATE_NOOP("maro", "Added %1/%2 to %3; it stays on DHCP.");
inline constexpr char STATUS_ADDED_PUT_BACK[] =
    QT_TRANSLATE_NOOP("maro", "Added %1/%2 to %3 and put back %4, which the add had removed.");
inline constexpr char STATUS_ADDED_PUT_BACK_OFF_DHCP[] = QT_TRANSLATE_NOOP(
    "maro",
    "Added %1/%2 to %3, which left DHCP: put back %4 as static. Set DHCP returns %3 to DHCP when "
    "you are done.");
// %4: the autoconfiguration addresses (169.254.x.y) the add cost the interface.
inline constexpr char STATUS_ADDED_AUTOCONFIGURATION_DROPPED[] = QT_TRANSLATE_NOOP(
    "maro",
    "Added %1/%2 to %3, which left DHCP: its automatic address %4 went and is not put back as "
    "static. Set DHCP returns %3 to DHCP when you are done.");
inline constexpr char STATUS_PUT_BACK_FAILED[] = QT_TRANSLATE_NOOP(
    "maro", "Added %1/%2 to %3, but could not put back %4, which the add had removed: %5");
inline constexpr char STATUS_ADD_FAILED[] =
    QT_TRANSLATE_NOOP("maro", "Could not add %1/%2 to %3: %4");
inline constexpr char STATUS_DELETED[] = QT_TRANSLATE_NOOP("maro", "Deleted %1 from %2.");
inline constexpr char STATUS_DELETED_DHCP_ONLY[] =
    QT_TRANSLATE_NOOP("maro", "Deleted %1 from %2, which is on DHCP only again.");
inline constexpr char STATUS_DELETE_FAILED[] =
    QT_TRANSLATE_NOOP("maro", "Could not delete %1 from %2: %3");
inline constexpr char STATUS_DELETE_LAST[] = QT_TRANSLATE_NOOP(
    "maro", "Did not delete %1: %2 has only one address, and the last one is never deleted.");
inline constexpr char STATUS_DHCP_SET[] = QT_TRANSLATE_NOOP("maro", "Switched %1 to DHCP.");
inline constexpr char STATUS_DHCP_FAILED[] =
    QT_TRANSLATE_NOOP("maro", "Could not switch %1 to DHCP: %2");
inline constexpr char STATUS_DHCP_ONLY_AGAIN[] =
    QT_TRANSLATE_NOOP("maro", "%1 is on DHCP only again: removed %2.");
inline constexpr char STATUS_DHCP_ONLY_FAILED[] =
    QT_TRANSLATE_NOOP("maro", "Could not return %1 to DHCP only: %2");
inline constexpr char STATUS_DHCP_ONLY_PARTLY[] =
    QT_TRANSLATE_NOOP("maro", "Removed %2 from %1, but could not return %1 to DHCP only: %3");
inline constexpr char STATUS_BROWSER_OPENED[] =
    QT_TRANSLATE_NOOP("maro", "Opened %1 in the web browser.");
inline constexpr char STATUS_BROWSER_FAILED[] =
    QT_TRANSLATE_NOOP("maro", "Could not open a web browser for %1.");
// What the check of the way to the access point found, after Connect to AP.
inline constexpr char STATUS_REACH_NO_ADDRESS[] =
    QT_TRANSLATE_NOOP("maro", "%1 has no address in %2: press Add IP first.");
inline constexpr char STATUS_REACH_NO_LINK[] =
    QT_TRANSLATE_NOOP("maro", "%1 has no link: check the cable.");
inline constexpr char STATUS_REACH_NO_ANSWER[] = QT_TRANSLATE_NOOP(
    "maro", "Nothing answers at %1 on %2: is the access point on and plugged in?");
inline constexpr char STATUS_REACH_ANSWERS_ELSEWHERE[] = QT_TRANSLATE_NOOP(
    "maro",
    "Nothing answers at %1 on %2, but it answers on %3: select %3 and press Connect to AP again.");
inline constexpr char STATUS_REACH_NO_WEB_SERVER[] = QT_TRANSLATE_NOOP(
    "maro",
    "Something answers at %1 on %2, but serves no web page: wait for the access point to start "
    "up.");
inline constexpr char STATUS_REACH_OK[] = QT_TRANSLATE_NOOP("maro", "%1 answers on %2.");
// What the search of the link found where nothing answers at the access point's address: %1
// that address, %2 the best find, %3 the local address offered beside it. Short, to fit the
// status line.
inline constexpr char STATUS_FOUND_WEB_PAGE[] = QT_TRANSLATE_NOOP(
    "maro", "Nothing at %1, but a web page at %2, now in Access Point IP: press Connect to AP.");
inline constexpr char STATUS_FOUND_NO_WEB_PAGE[] =
    QT_TRANSLATE_NOOP("maro", "Nothing at %1, but %2 answers (no web page yet), now in Access "
                              "Point IP: press Connect to AP.");
inline constexpr char STATUS_FOUND_IN_ANOTHER_SUBNET[] = QT_TRANSLATE_NOOP(
    "maro",
    "Nothing at %1, but %2 answers in another subnet: press Add IP for %3, then Connect to AP.");
// %3 here is the other interface that already has the find's subnet.
inline constexpr char STATUS_FOUND_IN_ANOTHER_INTERFACES_SUBNET[] = QT_TRANSLATE_NOOP(
    "maro", "Nothing at %1, but %2 answers in a subnet that %3 already has, so nothing was filled "
            "in: unplug or disable %3, then press Connect to AP again.");
// After one of the three above, for the finds beside the best one.
inline constexpr char STATUS_FOUND_MORE[] = QT_TRANSLATE_N_NOOP("maro", "%n more found.");
inline constexpr char STATUS_REFRESHED[] =
    QT_TRANSLATE_NOOP("maro", "Refreshed the list of network interfaces.");
// The list's entries are made once, at start-up.
inline constexpr char STATUS_NEW_INTERFACE[] =
    QT_TRANSLATE_NOOP("maro", "A new interface, %1, is there: start the program again to pick it.");
inline constexpr char STATUS_NEW_INTERFACES[] = QT_TRANSLATE_NOOP(
    "maro", "New interfaces, %1, are there: start the program again to pick one.");
inline constexpr char STATUS_NO_INTERFACE[] =
    QT_TRANSLATE_NOOP("maro", "There is no network interface to act on.");
inline constexpr char STATUS_INVALID_ADDRESS[] =
    QT_TRANSLATE_NOOP("maro", "%1: \"%2\" is not a valid IP address.");
inline constexpr char STATUS_INVALID_MASK[] =
    QT_TRANSLATE_NOOP("maro", "%1: \"%2\" is not a valid netmask.");
inline constexpr char STATUS_LOOPBACK_ADDRESS[] =
    QT_TRANSLATE_NOOP("maro", "%1: %2 is a loopback address, which no network interface can take.");
inline constexpr char STATUS_NO_MESSAGE[] = QT_TRANSLATE_NOOP("maro", "netsh gave no reason.");
inline constexpr char STATUS_UNEXPECTED_ERROR[] = QT_TRANSLATE_NOOP("maro", "Unexpected error: %1");
// What the status line says while netsh works.
inline constexpr char STATUS_ADDING[] = QT_TRANSLATE_NOOP("maro", "Adding %1/%2 to %3...");
inline constexpr char STATUS_DELETING[] = QT_TRANSLATE_NOOP("maro", "Deleting %1 from %2...");
inline constexpr char STATUS_SETTING_DHCP[] = QT_TRANSLATE_NOOP("maro", "Switching %1 to DHCP...");
inline constexpr char STATUS_REFRESHING[] =
    QT_TRANSLATE_NOOP("maro", "Refreshing the list of network interfaces...");
inline constexpr char STATUS_PROBING[] =
    QT_TRANSLATE_NOOP("maro", "Asking netsh which interfaces use DHCP...");
inline constexpr char STATUS_CLOSING[] =
    QT_TRANSLATE_NOOP("maro", "The window closes as soon as netsh has finished...");

} // namespace maro
