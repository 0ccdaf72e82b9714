#pragma once
// The pilot login against the web site's login endpoint ("acars_pwd_2012.php"): the request,
// the reply parsing, the saved credentials in section "Login" of the settings file and the
// password's protected form. TPilotLogin is owned by the login dialog while it runs; RunLogin is
// the dialog's retry loop, kept here so that it runs without widgets: it hands the request to the
// site's exchanges and lets the view wait, responsive, for the answer. UI thread only.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "model/PilotInterface.h"
#include "platform/DataProtection.h"
#include "web/SiteExchanges.h"
#include "web/StatusRequests.h"

// The four values of a successful login reply.
struct TLoginReply {
  double PilotHours = 0.0;
  QString SchedulesUpdateDigest; // item 2 in upper case, not trimmed
  QString MinimumVersion;        // item 3 trimmed
  QString LatestVersion;         // item 4 trimmed
};

enum class TLoginOutcome { Success, InvalidReply, WrongPassword };

// Parses a reply text (items split at every comma). reply is assigned only on Success; why, when
// given, says what was wrong and in which item otherwise.
TLoginOutcome ParseLoginReply(const QString &replyText, TLoginReply &reply, QString *why = nullptr);
// The text shown for a failed outcome ("Wrong password", "Error! Response from server is invalid").
QString LoginOutcomeMessage(TLoginOutcome outcome);
// The message of a login exchange that failed: the fixed text, then on a line of its own the
// address tried and why it failed.
QString LoginConnectionMessage(const QString &url, const QString &error);

// Removes leading and trailing blanks and control characters (everything up to U+0020).
QString TrimBlanks(const QString &text);

// "version=1.5", "pilot_id" and "password", both values trimmed.
TFormPairs BuildLoginRequest(const QString &pilotID, const QString &password);

// The sixteen values a legacy password value is combined with (read only, never written).
const std::array<std::uint16_t, 16> &LegacyPasswordKey();
// Four hex digits per UTF-16 code unit, each XOR the key entry of its position. A length that
// is not a multiple of 4 gives an empty text; decoding stops at the first group that is not hex.
QString DecodeLegacyPassword(const QString &legacy);

class TPilotLogin {
public:
  // baseUrl ends in "/"; settingsPath is the full path of "orbilog.ini"; messages shows the
  // failures; protection protects the saved password; timeoutSeconds per network operation.
  TPilotLogin(QString baseUrl, QString settingsPath, IPilotMessages &messages,
              TDataProtection protection = TDataProtection(), long timeoutSeconds = 90);

  // The exchange of one login request with the two texts (trimmed here).
  TSiteExchange LoginExchange(const QString &pilotID, const QString &password) const;
  // Reads the login exchange's result. On success fills reply and returns true; otherwise shows
  // the failure's message and returns false.
  bool TakeLoginResult(const THttpResult &result, TLoginReply &reply) const;
  // One login request sent at once: LoginExchange, then TakeLoginResult.
  bool SendLogin(const QString &pilotID, const QString &password, TLoginReply &reply) const;

  // Reads the saved credentials: pilotID the trimmed "Username" (empty when none); password the
  // plain, trimmed "Password" when a user name is stored and it can be read back, else empty.
  void LoadCredentials(QString &pilotID, QString &password) const;
  // Writes "Username" (trimmed) and "Password" (protected form of the untrimmed text). A password
  // that cannot be protected is stored empty, never in the clear. False when the file could not
  // be written.
  bool SaveCredentials(const QString &pilotID, const QString &password) const;

  // The protected form of a password; empty when the facility refused.
  QString ProtectPassword(const QString &plain) const;
  // The plain text of a protected form; empty when the facility refuses it.
  QString UnprotectPassword(const QString &protectedText) const;
  // Any stored "Password" value to plain text: empty, protected or legacy.
  QString StoredPasswordToPlain(const QString &stored) const;

  QString LoginUrl() const;

private:
  QString BaseUrl;
  QString SettingsPath;
  IPilotMessages &Messages;
  TDataProtection Protection;
  long Timeout;
};

// What the login loop needs of the dialog.
class ILoginView {
public:
  virtual ~ILoginView() = default;
  // Shows the dialog modally; true when it closed with OK.
  virtual bool ShowModal() = 0;
  virtual QString PilotIDText() const = 0;
  virtual QString PasswordText() const = 0;
  virtual void SetPilotIDText(const QString &text) = 0;
  virtual void SetPasswordText(const QString &text) = 0;
  // The login request is on its way: keeps the program's event loop running until answered()
  // holds (true) or the pilot gives up (false: the login is cancelled). A dialog says meanwhile
  // that it waits for the site; this default only runs the event loop and never gives up.
  virtual bool WaitForSite(const std::function<bool()> &answered);
};

// The whole login: pre-fill from the saved credentials, then show the view until a login
// succeeds (true, enteredPilotID the trimmed ID as typed, reply filled, credentials saved) or
// the pilot cancels (false, outputs untouched), also while a request is on its way. Empty boxes
// get "Please, enter pilot ID" / "Please, enter password" through messages.
bool RunLogin(ILoginView &view, const TPilotLogin &login, ISiteExchanges &site,
              IPilotMessages &messages, QString &enteredPilotID, TLoginReply &reply);
// The same with every request sent at once, on this thread.
bool RunLogin(ILoginView &view, const TPilotLogin &login, IPilotMessages &messages,
              QString &enteredPilotID, TLoginReply &reply);
