#include "platform/SocketOptions.h"

#include <cerrno>
#include <sys/socket.h>

// SO_REUSEADDR lets the server bind again at once after it was stopped (connections of the last
// run may still wait in TIME_WAIT), while a port another server listens on stays refused. The
// HTTP library's default (SO_REUSEPORT) would let a second server share a busy port silently.
void SetListenSocketOptions(TSocketHandle sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&yes), sizeof(yes));
}

void ClearSocketError() { errno = 0; }

std::error_code LastSocketError() { return std::error_code(errno, std::generic_category()); }
