// The reference site's reading of form bodies: any bytes a client sends, split into pairs, and
// the bounded forms of them that go into the request log and into error replies.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "SiteForm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string body(reinterpret_cast<const char *>(data), size);
  TSitePairs pairs;
  std::string error;
  const bool decoded = DecodeFormBody(body, pairs, error);
  std::size_t separators = 0;
  for (char c : body)
    separators += c == '&';
  if (decoded) {
    FUZZ_CHECK(body.empty() ? pairs.empty() : pairs.size() == separators + 1);
  } else {
    FUZZ_CHECK(pairs.empty());
    // An error quotes at most a bounded piece of what was sent.
    FUZZ_CHECK(error.size() <= kQuotedValueBytes + 64);
  }

  // A login's body: nothing of it but version and pilot ID reaches the log or an error reply.
  TSitePairs login;
  std::string loginError;
  if (!DecodeFormBody(body, login, loginError, false)) {
    const std::string tail = " has no \"=\"";
    FUZZ_CHECK(loginError.rfind("pair ", 0) == 0 && loginError.size() <= 40 &&
               loginError.compare(loginError.size() - tail.size(), tail.size(), tail) == 0 &&
               loginError.find('(') == std::string::npos);
  }
  for (const auto &[key, value] : LoggedLoginPairs(login)) {
    if (key != "version" && key != "pilot_id") FUZZ_CHECK(value == "(hidden)");
    if (key != "version" && key != "pilot_id" && key != "password") FUZZ_CHECK(key == "(hidden)");
  }

  // The log entry stays within its bound, whatever the pairs.
  FUZZ_CHECK(BoundedPairsJson(pairs).size() <= kLoggedEntryBytes);
  const std::string cut = CutText(body, 100);
  FUZZ_CHECK(cut.size() <= 103);
  FUZZ_CHECK(Quote(body).size() <= kQuotedValueBytes + 5);
  return 0;
}
