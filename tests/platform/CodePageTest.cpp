#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/OwnVersion.h"
#include "platform/Platform.h"

TEST(CodePage, BothDirections) {
  struct Case {
    const char16_t *text;
    const char *bytes;
  };
  const Case cases[] = {
      {u"Praha", "Praha"},
      {u"caf\u00e9 \u00a3", "caf\xe9 \xa3"},
      {u"\u20ac \u2122 \u0160", "\x80 \x99 \x8a"},           // characters of the 0x80..0x9F row
      {u"\u017dlu\u0165ou\u010dk\u00fd", "\x8elu?ou?k\xfd"}, // ť and č are not in Windows-1252
      {u"\U0001F600!", "?!"}, // one character outside the BMP: one "?"
  };
  for (const Case &c : cases)
    EXPECT_EQ(ToSingleByte(c.text), std::string(c.bytes));
  EXPECT_EQ(FromSingleByte("caf\xe9 \x80"), std::u16string(u"caf\u00e9 \u20ac"));
  EXPECT_EQ(FromSingleByte("\x81"), std::u16string(u"\uFFFD"));
  EXPECT_EQ(Utf8ToSingleByte("Stra\xc3\x9f"
                             "e \xe2\x82\xac \xc4\x8d"),
            std::string("Stra\xdf"
                        "e \x80 ?"));
}

TEST(CodePage, QtWrappersAndEveryByteRoundTrips) {
  EXPECT_EQ(ToCodePage(QStringLiteral("Z\u00fcrich \u010c")), QByteArray("Z\xfcrich ?"));
  for (int b = 0; b < 256; ++b) {
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    const QByteArray one(1, static_cast<char>(b));
    EXPECT_EQ(ToCodePage(FromCodePage(one)), one) << b;
  }
}

TEST(Platform, OwnVersionComesFromTheProjectVersion) {
  TOwnVersion v;
  ASSERT_TRUE(ReadOwnVersion(v));
  EXPECT_EQ(QStringLiteral("%1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build),
            QString::fromLatin1(ORBILOG_VERSION_TEXT));
}
