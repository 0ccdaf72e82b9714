#pragma once
// Listening sockets of our servers (the live feed, the reference site): a port another server
// already listens on is refused at bind time on every platform, while the port can be bound again
// at once after our own server stopped; "any address" means IPv6 and IPv4 together where the
// machine has IPv6. One implementation file per platform, chosen by CMake. Stateless; callable
// from any thread.

#include <cstdint>
#include <string>
#include <system_error>

#ifdef _WIN32
using TSocketHandle = std::uintptr_t; // SOCKET
inline constexpr TSocketHandle kNoSocket = ~static_cast<std::uintptr_t>(0);
#else
using TSocketHandle = int; // file descriptor
inline constexpr TSocketHandle kNoSocket = -1;
#endif

// Sets the options on a socket before it is bound (Linux: SO_REUSEADDR; Windows:
// SO_EXCLUSIVEADDRUSE, since SO_REUSEADDR there lets a second socket take a busy port).
void SetListenSocketOptions(TSocketHandle sock);

// Opens a TCP socket bound to address:port and listening. address is a numeric IPv4 or IPv6
// address, or empty for every address of the machine: IPv6 and IPv4 on one socket (dual stack),
// IPv4 alone where the machine has no IPv6. port 0 picks a free port. Returns the socket and sets
// boundPort, or kNoSocket with error set (std::errc::address_in_use for a busy port).
TSocketHandle OpenListenSocket(const std::string &address, std::uint16_t port,
                               std::uint16_t &boundPort, std::error_code &error);
// Closes a socket; kNoSocket is ignored.
void CloseSocket(TSocketHandle sock);

// The numeric text of a socket address (a struct sockaddr of either family): "127.0.0.1",
// "::1"; an IPv4 address reached over an IPv6 socket reads as IPv4. Empty for other families.
std::string SocketAddressText(const void *address);

// Clears the calling thread's last socket error, before a call whose failure is to be read.
void ClearSocketError();
// The calling thread's last socket error as a portable code, so that callers can compare it with
// std::errc (a port in use is std::errc::address_in_use everywhere). Zero when none was set.
std::error_code LastSocketError();
