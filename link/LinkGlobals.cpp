/*
 * Turns the user's device address text into a dotted IPv4 host and a port. It takes the device
 * endpoint from an environment variable when one is set and parses, and from the built-in default
 * otherwise.
 */
#include "link/LinkGlobals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>

const BiText g_UsbPermissionText{
    "连接失败  设备已找到，但没有打开它的权限!\n请安装udev规则 (见README) 后重新插入设备。",
    "Connection failure: the device is there, but you have no permission to open it.\n"
    "Install the udev rule (see the README) and plug the device in again."};

namespace {

bool ToDottedIPv4(const std::string& host, std::string& dotted) {
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
        dotted = host;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    // Only the first IPv4 result of the lookup is used, and a failed lookup makes the whole
    // address unusable.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    char text[INET_ADDRSTRLEN] = {};
    const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    const bool ok = inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(res);
    if (ok) dotted = text;
    return ok;
}

} // namespace

bool ParseDeviceAddress(const std::string& text, DeviceEndpoint& out) {
    std::string host = text;
    int port = kDefaultDevicePort;
    const auto colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        const std::string digits = text.substr(colon + 1);
        // At most five digits keep atoi in range; "70000" passes this check and fails the range
        // test below.
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::atoi(digits.c_str());
        if (port < 1 || port > 65535) return false;
    }
    // A leading '-' would reach the ping command as an option.
    if (host.empty() || host[0] == '-' || host.size() > 63) return false;
    std::string dotted;
    if (!ToDottedIPv4(host, dotted)) return false;
    // out is written only on success, so a caller's defaults survive a rejected address.
    out.host = dotted;
    out.port = port;
    return true;
}

DeviceEndpoint DefaultDeviceEndpoint() {
    DeviceEndpoint ep{g_DefaultDeviceAddress, kDefaultDevicePort};
    // An empty value counts as unset.
    if (const char* env = std::getenv("LUMARA_DEVICE_ADDRESS"); env && *env) {
        if (!ParseDeviceAddress(env, ep))
            std::fprintf(stderr,
                         "lumara: LUMARA_DEVICE_ADDRESS \"%s\" is not HOST or HOST:PORT (an IPv4 "
                         "address or a name, a port from 1 to 65535); using %s:%d.\n",
                         env, g_DefaultDeviceAddress, kDefaultDevicePort);
    }
    return ep;
}
