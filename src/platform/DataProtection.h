#pragma once
// The user's data protection for secrets kept in settings files (the saved login password).
// Windows: the data protection API bound to the user's logon credentials. Linux: libsodium
// secretbox with a random key kept in a file only the user can read, under the user's
// configuration folder. The protected text starts with a short tag and ":" ("sb1:" or "dp1:")
// followed by base64, so it can never be mistaken for a value made of hex digits only.
// Plain value object; the caller owns it. Usable from any thread (no shared state).

#include <QByteArray>
#include <QString>

class TDataProtection {
public:
  // keyFolder: where the Linux key file lives (created when first needed, mode 0700, the key
  // file 0600); ignored on Windows. Tests pass a temporary folder.
  explicit TDataProtection(QString keyFolder = DefaultKeyFolder());

  // The user's configuration folder for ORBILOG, ending in "/".
  static QString DefaultKeyFolder();

  // Encrypts plain for the current user. False with ErrorText when the facility refused.
  bool Protect(const QByteArray &plain, QString &protectedText) const;
  // Decrypts a text made by Protect. False when it is not ours (another user, another machine,
  // a lost key, damaged data); plain is then empty.
  bool Unprotect(const QString &protectedText, QByteArray &plain) const;

  // True when text carries a protection tag ("letters or digits" then ":"), whichever platform
  // made it. Legacy values consist of hex digits only and never do.
  static bool IsProtectedText(const QString &text);

  QString ErrorText() const { return Error; }
  QString KeyFolder() const { return FKeyFolder; }

private:
  // The text form shared by both platforms: tag, then base64 of the sealed bytes.
  static QString JoinProtectedText(const QString &tag, const QByteArray &sealed);
  // False with Error set when text lacks the tag or its base64 is damaged.
  bool SplitProtectedText(const QString &text, const QString &tag, QByteArray &sealed) const;

  QString FKeyFolder;
  mutable QString Error;
};
