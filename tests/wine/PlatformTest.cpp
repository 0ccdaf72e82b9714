// The Qt-free Windows files of src/platform under Wine: the ANSI code page conversion, the
// options of listening sockets and the data protection API on bytes (the durable appends'
// tests, ../platform/FileAppendTest.cpp, are built into the same program).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/DataProtectionCore.h"
#include "platform/SocketOptions.h"

namespace {

// The bytes a text has in the two code pages the tests run with.
struct TCodePageCase {
  // The text is UTF-16 and the two columns are the bytes expected for it. They are plain C
  // strings, so a case cannot contain a zero byte.
  const char16_t *Text;
  const char *Cp1252;
  const char *Cp1250;
};

// The pages differ in what they can hold: the pound sign is \xa3 in 1252 but missing in 1250,
// which has the Polish capital L with stroke at that byte. Some literals are split because a hex
// escape takes every hex digit after it: "\xf3d" would be read as one number.
const TCodePageCase kCases[] = {
    {u"Praha", "Praha", "Praha"},
    {u"caf\u00e9 \u00a3", "caf\xe9 \xa3", "caf\xe9 ?"},
    {u"\u20ac \u2122 \u0160", "\x80 \x99 \x8a", "\x80 \x99 \x8a"},
    // Žluťoučký: ť and č are not in 1252, and are never replaced by a look-alike letter.
    {u"\u017dlu\u0165ou\u010dk\u00fd", "\x8elu?ou?k\xfd", "\x8elu\x9dou\xe8k\xfd"},
    {u"\u0141\u00f3d\u017a",
     "?\xf3"
     "d?",
     "\xa3\xf3"
     "d\x9f"}, // Łódź
    {u"\u00c5ngstr\u00f6m \u0391", "\xc5ngstr\xf6m ?", "?ngstr\xf6m ?"},
    {u"\U0001F600!", "?!", "?!"}, // one character outside the BMP: one "?"
};

bool IsCp1250() { return GetACP() == 1250; }

} // namespace

TEST(CodePage, TheAnsiCodePageWithAQuestionMarkForTheRest) {
  const UINT acp = GetACP();
  // The expected bytes exist for these two code pages alone, so under another one the test stops
  // here instead of reporting every row as wrong.
  ASSERT_TRUE(acp == 1252 || acp == 1250)
      << "the tests run with code page 1252 or 1250, not " << acp;
  for (const TCodePageCase &c : kCases) {
    const std::string expected = IsCp1250() ? c.Cp1250 : c.Cp1252;
    EXPECT_EQ(ToSingleByte(c.Text), expected) << expected;
  }
  EXPECT_EQ(ToSingleByte(u""), "");
  // Both bytes mean the same characters in 1252 and 1250, so this check needs no choice by code
  // page.
  EXPECT_EQ(FromSingleByte("caf\xe9 \x80"), std::u16string(u"caf\u00e9 \u20ac"));
  EXPECT_EQ(FromSingleByte(""), u"");
  EXPECT_EQ(Utf8ToSingleByte("Stra\xc3\x9f"
                             "e \xe2\x82\xac \xc4\x8d"),
            std::string(IsCp1250() ? "Stra\xdf"
                                     "e \x80 \xe8"
                                   : "Stra\xdf"
                                     "e \x80 ?"));
  // Each of the two bad bytes gives its own question mark, and the valid text around them is kept.
  EXPECT_EQ(Utf8ToSingleByte("ok \xff\xfe end"), "ok ?? end") << "bytes that are not UTF-8";
  EXPECT_EQ(Utf8ToSingleByte(""), "");
}

TEST(CodePage, EveryCharacterOfTheCodePageRoundTrips) {
  // The bytes without a character in the code page are left out.
  const std::string unassigned = IsCp1250() ? "\x81\x83\x88\x90\x98" : "\x81\x8d\x8f\x90\x9d";
  // The loop starts at 1 and so leaves out the zero byte.
  for (int b = 1; b < 256; ++b) {
    // The byte is converted to char before the search, so that values from 0x80 up compare equal
    // to the characters of the list even where char is signed.
    const char byte = static_cast<char>(b);
    if (unassigned.find(byte) != std::string::npos) continue;
    const std::string one(1, byte);
    EXPECT_EQ(ToSingleByte(FromSingleByte(one)), one) << b;
  }
}

// Connects to 127.0.0.1:port; INVALID_SOCKET when that fails.
SOCKET ConnectTo(std::uint16_t port) {
  // Winsock has to be started before this is called. On success the caller owns the socket and
  // closes it.
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address go into the structure in network byte order, hence htons and htonl.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

TEST(SocketOptions, ABusyPortIsRefusedAndOurOwnBindsAgainAfterAStop) {
  std::uint16_t port = 0, again = 0;
  std::error_code error;
  // Port 0 lets the system choose a free port, which comes back in port; a fixed number could
  // collide with another program.
  const TSocketHandle first = OpenListenSocket("127.0.0.1", 0, port, error);
  ASSERT_NE(first, kNoSocket) << error.message();
  ASSERT_NE(port, 0);
  int exclusive = 0, length = sizeof exclusive;
  ASSERT_EQ(getsockopt(static_cast<SOCKET>(first), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                       reinterpret_cast<char *>(&exclusive), &length),
            0);
  EXPECT_EQ(exclusive, 1);

  // Not even one that asks to share the address gets it.
  SOCKET sharing = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const int yes = 1;
  // On Windows this option lets a socket bind to a port that is already in use, unless the holder
  // asked for exclusive use. It is thus the strongest attempt the exclusive flag has to withstand.
  setsockopt(sharing, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&yes), sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Clearing first makes sure that the error read after the bind was left by the bind and not by
  // an earlier call.
  ClearSocketError();
  EXPECT_NE(bind(sharing, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  EXPECT_TRUE(LastSocketError()) << "the failed bind left its reason";
  closesocket(sharing);
  ClearSocketError();
  EXPECT_FALSE(LastSocketError());

  // The first socket has to be closed before the reopening, as it would otherwise refuse our own
  // second bind too.
  CloseSocket(first);
  const TSocketHandle reopened = OpenListenSocket("127.0.0.1", port, again, error);
  EXPECT_NE(reopened, kNoSocket) << "our own port after a stop: " << error.message();
  EXPECT_EQ(again, port);
  CloseSocket(reopened);
  CloseSocket(kNoSocket); // ignored
}

TEST(SocketOptions, APortInUseIsSaidSoWhicheverAddressesTheServersUse) {
  // Windows refuses a port held for exclusive use on any address with "access denied"; the
  // pilot is to read that the port is in use.
  const char *addresses[] = {"127.0.0.1", "", "0.0.0.0", "::"};
  // The list has one IPv4 address, every address of both families, every IPv4 address and every
  // IPv6 address. Each is tried against each, itself included, because the system's error depends
  // on the pairing.
  for (const char *first : addresses) {
    std::uint16_t port = 0, again = 0;
    std::error_code error;
    const TSocketHandle held = OpenListenSocket(first, 0, port, error);
    // Only "::" may fail to open, on a machine without IPv6; for the other addresses a failure is
    // a real one and stops the test.
    if (held == kNoSocket && std::string(first) == "::") continue; // no IPv6 here
    ASSERT_NE(held, kNoSocket) << first << ": " << error.message();
    for (const char *second : addresses) {
      EXPECT_EQ(OpenListenSocket(second, port, again, error), kNoSocket) << first << " " << second;
      // Comparing with std::errc matches by meaning, so the test does not depend on the system's
      // own error number.
      EXPECT_EQ(error, std::errc::address_in_use)
          << "'" << first << "' then '" << second << "': " << error.message();
    }
    CloseSocket(held);
  }
}

TEST(SocketOptions, EveryAddressServesIPv4AndPeersReadAsText) {
  std::uint16_t port = 0, other = 0;
  std::error_code error;
  const TSocketHandle server = OpenListenSocket("", 0, port, error);
  ASSERT_NE(server, kNoSocket) << error.message();

  // The system completes the connection while it waits in the listen queue, so connect returns
  // before accept is called and one thread can play both sides.
  const SOCKET client = ConnectTo(port);
  ASSERT_NE(client, INVALID_SOCKET) << WSAGetLastError();
  // sockaddr_storage has room for an address of either family; the dual-stack socket reports even
  // an IPv4 peer in the IPv6 form.
  sockaddr_storage peer{};
  int length = sizeof peer;
  const SOCKET accepted =
      accept(static_cast<SOCKET>(server), reinterpret_cast<sockaddr *>(&peer), &length);
  ASSERT_NE(accepted, INVALID_SOCKET);
  EXPECT_EQ(SocketAddressText(&peer), "127.0.0.1") << "an IPv4 peer of a dual-stack socket";
  closesocket(accepted);
  closesocket(client);
  CloseSocket(server);

  EXPECT_EQ(OpenListenSocket("localhost", 0, other, error), kNoSocket) << "numeric addresses only";
  EXPECT_EQ(error, std::errc::invalid_argument);
}

TEST(SocketOptions, AddressTexts) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  inet_pton(AF_INET, "192.0.2.7", &v4.sin_addr);
  EXPECT_EQ(SocketAddressText(&v4), "192.0.2.7");
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "2001:db8::1", &v6.sin6_addr);
  EXPECT_EQ(SocketAddressText(&v6), "2001:db8::1");
  // An IPv4 address mapped into IPv6 is shown without its ::ffff: prefix, so a peer reads the same
  // whichever kind of socket accepted it.
  inet_pton(AF_INET6, "::ffff:10.1.2.3", &v6.sin6_addr);
  EXPECT_EQ(SocketAddressText(&v6), "10.1.2.3");
  sockaddr other{};
  other.sa_family = AF_UNSPEC;
  EXPECT_EQ(SocketAddressText(&other), "");
  EXPECT_EQ(SocketAddressText(nullptr), "");
}

TEST(DataProtection, SealsForTheUserAndOpensWhatItSealed) {
  // The second secret has zeros at both ends and is given its length of 4, so a conversion that
  // stops at a zero would lose it. The others cover non-ASCII text, a long value and an empty one.
  const std::string secrets[] = {"p\xc3\xa4sswort & = + %41", std::string("\0\x01\xff\0", 4),
                                 std::string(10000, 'x'), ""};
  for (const std::string &secret : secrets) {
    SCOPED_TRACE(secret.size());
    std::string sealed, again, error;
    ASSERT_TRUE(ProtectForUser(secret, sealed, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_GT(sealed.size(), secret.size());
    // The empty secret has to be left out, because an empty string is found at position 0 of every
    // text.
    if (secret.size() >= 4) {
      EXPECT_EQ(sealed.find(secret), std::string::npos) << "not in the clear";
    }
    // The same secret is sealed twice, and both results have to open: sealing again does not make
    // the earlier bytes useless.
    ASSERT_TRUE(ProtectForUser(secret, again, error)) << error;
    std::string opened;
    ASSERT_TRUE(UnprotectForUser(sealed, opened, error)) << error;
    EXPECT_EQ(opened, secret);
    ASSERT_TRUE(UnprotectForUser(again, opened, error)) << error;
    EXPECT_EQ(opened, secret);
    ForgetSecret(opened);
    EXPECT_TRUE(opened.empty());
  }
}

TEST(DataProtection, RefusesDamagedOrForeignBytes) {
  std::string sealed, error;
  ASSERT_TRUE(ProtectForUser("secret", sealed, error)) << error;
  std::string damaged = sealed;
  // Flipping one bit is certain to change the byte, while writing a fixed value could happen to
  // match it.
  damaged[damaged.size() - 10] = static_cast<char>(damaged[damaged.size() - 10] ^ 0x01);
  const std::string cases[] = {damaged, sealed.substr(0, sealed.size() / 2), "",
                               std::string(64, '\x5a')};
  for (const std::string &bytes : cases) {
    // The preset text shows that a failed call empties the output instead of leaving an old value
    // that could be taken for the secret.
    std::string opened = "left over";
    EXPECT_FALSE(UnprotectForUser(bytes, opened, error)) << bytes.size();
    EXPECT_TRUE(opened.empty());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the error number open, as it may differ between the cases.
    EXPECT_EQ(error.rfind("CryptUnprotectData failed (error ", 0), 0u) << error;
  }
}
