#include "platform/SocketOptions.h"

// The parts of the listening-socket code that are the same on every platform; the system calls
// differ and live in SocketOptions_<platform>.cpp (BindAndListen, below).
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "platform/SocketBind.h"

std::uint16_t PortOfAddress(const void *address) {
  const auto *family = static_cast<const sockaddr_storage *>(address);
  return ntohs(family->ss_family == AF_INET6 ? static_cast<const sockaddr_in6 *>(address)->sin6_port
                                             : static_cast<const sockaddr_in *>(address)->sin_port);
}

TSocketHandle OpenListenSocket(const std::string &address, std::uint16_t port,
                               std::uint16_t &boundPort, std::error_code &error) {
  if (!StartSockets()) {
    error = std::make_error_code(std::errc::network_down);
    return kNoSocket;
  }
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(port);
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(port);
  if (address.empty()) {
    v6.sin6_addr = in6addr_any;
    const TSocketHandle sock = BindAndListen(&v6, sizeof(v6), true, boundPort, error);
    // Without IPv6 (no such family, or no such address configured) IPv4 alone serves; a busy
    // port is busy for both.
    if (sock != kNoSocket || error == std::errc::address_in_use) return sock;
    v4.sin_addr.s_addr = htonl(INADDR_ANY);
    return BindAndListen(&v4, sizeof(v4), false, boundPort, error);
  }
  if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1)
    return BindAndListen(&v4, sizeof(v4), false, boundPort, error);
  if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1)
    return BindAndListen(&v6, sizeof(v6), IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr), boundPort, error);
  error = std::make_error_code(std::errc::invalid_argument);
  return kNoSocket;
}

std::string SocketAddressText(const void *address) {
  if (!address) return std::string();
  char text[INET6_ADDRSTRLEN] = {};
  const auto *any = static_cast<const sockaddr *>(address);
  if (any->sa_family == AF_INET) {
    inet_ntop(AF_INET, &static_cast<const sockaddr_in *>(address)->sin_addr, text, sizeof(text));
    return text;
  }
  if (any->sa_family != AF_INET6) return std::string();
  const in6_addr &a6 = static_cast<const sockaddr_in6 *>(address)->sin6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&a6))
    inet_ntop(AF_INET, a6.s6_addr + 12, text, sizeof(text));
  else
    inet_ntop(AF_INET6, &a6, text, sizeof(text));
  return text;
}
