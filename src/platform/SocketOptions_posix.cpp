#include "platform/SocketBind.h"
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
} // namespace

bool StartSockets() { return true; }

TSocketHandle BindAndListen(const void *address, int length, bool dualStack,
                            std::uint16_t &boundPort, std::error_code &error) {
  const auto *addr = static_cast<const sockaddr *>(address);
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
  if (bind(sock, addr, static_cast<socklen_t>(length)) != 0 || listen(sock, SOMAXCONN) != 0 ||
      getsockname(sock, reinterpret_cast<sockaddr *>(&bound), &boundLength) != 0) {
    error = Errno();
    close(sock);
    return kNoSocket;
  }
  boundPort = PortOfAddress(&bound);
  error.clear();
  return sock;
}

void CloseSocket(TSocketHandle sock) {
  if (sock != kNoSocket) close(sock);
}

void ClearSocketError() { errno = 0; }

std::error_code LastSocketError() { return std::error_code(errno, std::generic_category()); }
