#pragma once
// Inside the platform library only: the system calls under OpenListenSocket, one implementation
// per platform.

#include <cstdint>
#include <system_error>

#include "platform/SocketOptions.h"

// Starts the socket library where it needs starting (Winsock); true when sockets can be used.
bool StartSockets();
// A socket of address's family (a sockaddr_in or sockaddr_in6 of length bytes), with the listen
// options, bound and listening; for IPv6, dualStack also takes IPv4. kNoSocket with error.
TSocketHandle BindAndListen(const void *address, int length, bool dualStack,
                            std::uint16_t &boundPort, std::error_code &error);
// The port of a bound socket's address as getsockname gives it (a sockaddr_in or sockaddr_in6).
std::uint16_t PortOfAddress(const void *address);
