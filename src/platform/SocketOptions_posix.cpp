#include "platform/SocketOptions.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// SO_REUSEADDR lets the server bind again at once after it was stopped (connections of the last
// run may still wait in TIME_WAIT), while a port another server listens on stays refused.
// SO_REUSEPORT (some libraries' default) would let a second server share a busy port silently.
void SetListenSocketOptions(TSocketHandle sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&yes), sizeof(yes));
}

namespace {
std::error_code Errno() { return std::error_code(errno, std::generic_category()); }

// One socket of the given family bound and listening; kNoSocket with error otherwise.
TSocketHandle BindAndListen(const sockaddr *addr, socklen_t length, bool dualStack,
                            std::uint16_t &boundPort, std::error_code &error) {
  const int sock = socket(addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    error = Errno();
    return kNoSocket;
  }
  SetListenSocketOptions(sock);
  if (addr->sa_family == AF_INET6) {
    const int v6only = dualStack ? 0 : 1;
    setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof(v6only));
  }
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof(bound);
  if (bind(sock, addr, length) != 0 || listen(sock, SOMAXCONN) != 0 ||
      getsockname(sock, reinterpret_cast<sockaddr *>(&bound), &boundLength) != 0) {
    error = Errno();
    close(sock);
    return kNoSocket;
  }
  boundPort = ntohs(bound.ss_family == AF_INET6
                        ? reinterpret_cast<const sockaddr_in6 &>(bound).sin6_port
                        : reinterpret_cast<const sockaddr_in &>(bound).sin_port);
  error.clear();
  return sock;
}
} // namespace

TSocketHandle OpenListenSocket(const std::string &address, std::uint16_t port,
                               std::uint16_t &boundPort, std::error_code &error) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(port);
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(port);
  if (address.empty()) {
    v6.sin6_addr = in6addr_any;
    const TSocketHandle sock =
        BindAndListen(reinterpret_cast<sockaddr *>(&v6), sizeof(v6), true, boundPort, error);
    // Without IPv6 (no such family, or no such address configured) IPv4 alone serves.
    if (sock != kNoSocket || (error != std::errc::address_family_not_supported &&
                              error != std::errc::address_not_available &&
                              error != std::errc::protocol_not_supported))
      return sock;
    v4.sin_addr.s_addr = htonl(INADDR_ANY);
    return BindAndListen(reinterpret_cast<sockaddr *>(&v4), sizeof(v4), false, boundPort, error);
  }
  if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1)
    return BindAndListen(reinterpret_cast<sockaddr *>(&v4), sizeof(v4), false, boundPort, error);
  if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1)
    return BindAndListen(reinterpret_cast<sockaddr *>(&v6), sizeof(v6),
                         IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr), boundPort, error);
  error = std::make_error_code(std::errc::invalid_argument);
  return kNoSocket;
}

void CloseSocket(TSocketHandle sock) {
  if (sock != kNoSocket) close(sock);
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

void ClearSocketError() { errno = 0; }

std::error_code LastSocketError() { return std::error_code(errno, std::generic_category()); }
