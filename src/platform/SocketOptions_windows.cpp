#include "platform/SocketOptions.h"

#include <winsock2.h>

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
