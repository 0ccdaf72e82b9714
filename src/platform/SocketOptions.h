#pragma once
// Socket options of our listening servers (the live feed, the reference site), so that a port
// another server already listens on is refused at bind time on every platform, while the port can
// be bound again at once after our own server stopped. One implementation file per platform,
// chosen by CMake. Stateless; callable from any thread.

#include <cstdint>
#include <system_error>

#ifdef _WIN32
using TSocketHandle = std::uintptr_t; // SOCKET
#else
using TSocketHandle = int; // file descriptor
#endif

// Sets the options on a socket before it is bound (Linux: SO_REUSEADDR; Windows:
// SO_EXCLUSIVEADDRUSE, since SO_REUSEADDR there lets a second socket take a busy port).
void SetListenSocketOptions(TSocketHandle sock);

// Clears the calling thread's last socket error, before a call whose failure is to be read.
void ClearSocketError();
// The calling thread's last socket error as a portable code, so that callers can compare it with
// std::errc (a port in use is std::errc::address_in_use everywhere). Zero when none was set.
std::error_code LastSocketError();
