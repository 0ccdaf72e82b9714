#pragma once
// The Windows data protection API on plain bytes: a secret sealed for the current user (bound to
// the user's logon credentials, readable by that user on that machine only). The Qt-free core of
// TDataProtection's Windows side, so that it also builds and is tested without Qt. Windows build
// only. Stateless; callable from any thread.

#include <string>

// Seals plain for the current user. False with error set when the system refused.
bool ProtectForUser(const std::string &plain, std::string &sealed, std::string &error);
// Opens bytes made by ProtectForUser. False with error set, and plain empty, when they are not
// the current user's (another user or machine, damaged data).
bool UnprotectForUser(const std::string &sealed, std::string &plain, std::string &error);
// Overwrites the bytes of an opened secret (in a way the compiler keeps) and empties it.
void ForgetSecret(std::string &plain);
