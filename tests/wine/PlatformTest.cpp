// The Qt-free Windows files of src/platform under Wine: the ANSI code page conversion, the
// options of listening sockets and the data protection API on bytes.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/DataProtectionCore.h"
#include "platform/SocketOptions.h"

namespace {

// The bytes a text has in the two code pages the tests run with.
struct TCodePageCase {
  const char16_t *Text;
  const char *Cp1252;
  const char *Cp1250;
};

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
  ASSERT_TRUE(acp == 1252 || acp == 1250)
      << "the tests run with code page 1252 or 1250, not " << acp;
  for (const TCodePageCase &c : kCases) {
    const std::string expected = IsCp1250() ? c.Cp1250 : c.Cp1252;
    EXPECT_EQ(ToSingleByte(c.Text), expected) << expected;
  }
  EXPECT_EQ(ToSingleByte(u""), "");
  EXPECT_EQ(FromSingleByte("caf\xe9 \x80"), std::u16string(u"caf\u00e9 \u20ac"));
  EXPECT_EQ(FromSingleByte(""), u"");
  EXPECT_EQ(Utf8ToSingleByte("Stra\xc3\x9f"
                             "e \xe2\x82\xac \xc4\x8d"),
            std::string(IsCp1250() ? "Stra\xdf"
                                     "e \x80 \xe8"
                                   : "Stra\xdf"
                                     "e \x80 ?"));
  EXPECT_EQ(Utf8ToSingleByte("ok \xff\xfe end"), "ok ?? end") << "bytes that are not UTF-8";
  EXPECT_EQ(Utf8ToSingleByte(""), "");
}

TEST(CodePage, EveryCharacterOfTheCodePageRoundTrips) {
  // The bytes without a character in the code page are left out.
  const std::string unassigned = IsCp1250() ? "\x81\x83\x88\x90\x98" : "\x81\x8d\x8f\x90\x9d";
  for (int b = 1; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    if (unassigned.find(byte) != std::string::npos) continue;
    const std::string one(1, byte);
    EXPECT_EQ(ToSingleByte(FromSingleByte(one)), one) << b;
  }
}

class SocketOptions : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &Winsock), 0); }
  void TearDown() override { WSACleanup(); }

  // A listening socket with our options on 127.0.0.1:port (0: any free port); INVALID_SOCKET
  // when the bind failed, with the error left for LastSocketError.
  static SOCKET Listen(unsigned short port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return s;
    SetListenSocketOptions(s);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ClearSocketError();
    if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(s, 4) != 0) {
      const int error = WSAGetLastError();
      closesocket(s);
      WSASetLastError(error);
      return INVALID_SOCKET;
    }
    return s;
  }

  static unsigned short PortOf(SOCKET s) {
    sockaddr_in address{};
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
  }

  WSADATA Winsock{};
};

TEST_F(SocketOptions, ABusyPortIsRefusedAndOurOwnBindsAgainAfterAStop) {
  SOCKET first = Listen(0);
  ASSERT_NE(first, INVALID_SOCKET) << LastSocketError().message();
  const unsigned short port = PortOf(first);
  int exclusive = 0, length = sizeof exclusive;
  ASSERT_EQ(getsockopt(first, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char *>(&exclusive),
                       &length),
            0);
  EXPECT_EQ(exclusive, 1);

  EXPECT_EQ(Listen(port), INVALID_SOCKET) << "a second server on the busy port";
  EXPECT_EQ(LastSocketError(), std::errc::address_in_use) << LastSocketError().message();

  // Even one that asks to share the address is refused.
  SOCKET sharing = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const int yes = 1;
  setsockopt(sharing, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&yes), sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(bind(sharing, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  closesocket(sharing);

  closesocket(first);
  SOCKET again = Listen(port);
  EXPECT_NE(again, INVALID_SOCKET) << "our own port after a stop: " << LastSocketError().message();
  closesocket(again);

  ClearSocketError();
  EXPECT_FALSE(LastSocketError());
}

TEST(DataProtection, SealsForTheUserAndOpensWhatItSealed) {
  const std::string secrets[] = {"p\xc3\xa4sswort & = + %41", std::string("\0\x01\xff\0", 4),
                                 std::string(10000, 'x'), ""};
  for (const std::string &secret : secrets) {
    SCOPED_TRACE(secret.size());
    std::string sealed, again, error;
    ASSERT_TRUE(ProtectForUser(secret, sealed, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_GT(sealed.size(), secret.size());
    if (secret.size() >= 4) {
      EXPECT_EQ(sealed.find(secret), std::string::npos) << "not in the clear";
    }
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
  damaged[damaged.size() - 10] = static_cast<char>(damaged[damaged.size() - 10] ^ 0x01);
  const std::string cases[] = {damaged, sealed.substr(0, sealed.size() / 2), "",
                               std::string(64, '\x5a')};
  for (const std::string &bytes : cases) {
    std::string opened = "left over";
    EXPECT_FALSE(UnprotectForUser(bytes, opened, error)) << bytes.size();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(error.rfind("CryptUnprotectData failed (error ", 0), 0u) << error;
  }
}
