// Login reply: the comma-separated answer of the login endpoint, as the login reads it (bytes in
// the single-byte code page), and the legacy saved-password decoder that reads the settings file.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "platform/Platform.h"
#include "web/Login.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QString text = FromCodePage(body);

  TLoginReply reply;
  reply.MinimumVersion = QStringLiteral("untouched");
  const TLoginOutcome outcome = ParseLoginReply(text, reply);
  if (outcome != TLoginOutcome::Success) {
    FUZZ_CHECK(reply.MinimumVersion == QStringLiteral("untouched"));
    FUZZ_CHECK(!LoginOutcomeMessage(outcome).isEmpty());
  }

  const QString decoded = DecodeLegacyPassword(text);
  FUZZ_CHECK(decoded.size() <= text.size() / 4);
  (void)TrimBlanks(text);
  return 0;
}
