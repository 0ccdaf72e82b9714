#include "platform/SocketOptions.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/SocketBind.h"

#include <type_traits>

static_assert(std::is_same_v<TSocketHandle, SOCKET>, "TSocketHandle must be the Winsock SOCKET");

// SO_REUSEADDR on Windows lets a second socket bind a port that is in use; SO_EXCLUSIVEADDRUSE
// refuses it. Its cost, as Microsoft documents it: after our server stops, the port cannot be bound
// again while connections it accepted are still active.
void SetListenSocketOptions(TSocketHandle sock) {
  int yes = 1;
  setsockopt(static_cast<SOCKET>(sock), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
             reinterpret_cast<const char *>(&yes), sizeof(yes));
}

// Winsock must be started once per process before the first socket call.
bool StartSockets() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

TSocketHandle BindAndListen(const void *address, int length, bool dualStack,
                            std::uint16_t &boundPort, std::error_code &error) {
  const auto *addr = static_cast<const sockaddr *>(address);
  const SOCKET sock = socket(addr->sa_family, SOCK_STREAM, IPPROTO_TCP);
  if (sock == INVALID_SOCKET) {
    error = LastSocketError();
    return kNoSocket;
  }
  SetListenSocketOptions(sock);
  if (addr->sa_family == AF_INET6) {
    const DWORD v6only = dualStack ? 0 : 1;
    setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char *>(&v6only),
               sizeof(v6only));
  }
  if (bind(sock, addr, length) != 0) {
    // A port that another socket holds for exclusive use, as every one of ours does once it is
    // bound to any address, is refused with WSAEACCES rather than WSAEADDRINUSE: for a bind, both
    // say that the port is taken.
    error = WSAGetLastError() == WSAEACCES ? std::make_error_code(std::errc::address_in_use)
                                           : LastSocketError();
    closesocket(sock);
    return kNoSocket;
  }
  sockaddr_storage bound{};
  int boundLength = sizeof(bound);
  if (listen(sock, SOMAXCONN) != 0 ||
      getsockname(sock, reinterpret_cast<sockaddr *>(&bound), &boundLength) != 0) {
    error = LastSocketError();
    closesocket(sock);
    return kNoSocket;
  }
  boundPort = PortOfAddress(&bound);
  error.clear();
  return sock;
}

void CloseSocket(TSocketHandle sock) {
  if (sock != kNoSocket) closesocket(static_cast<SOCKET>(sock));
}

void ClearSocketError() { WSASetLastError(0); }

// Winsock reports its own codes (WSAGetLastError), not errno: map those a caller tells apart to
// their portable conditions, keep the others as system codes (their message is Windows's text).
std::error_code LastSocketError() {
  const int err = WSAGetLastError();
  switch (err) {
  case 0:
    return {};
  case WSAEADDRINUSE:
    return std::make_error_code(std::errc::address_in_use);
  case WSAEACCES:
    return std::make_error_code(std::errc::permission_denied);
  case WSAEADDRNOTAVAIL:
    return std::make_error_code(std::errc::address_not_available);
  default:
    return std::error_code(err, std::system_category());
  }
}
