// Settings file ("orbilog.ini"): the file layer reading any bytes, the options read from it and
// brought into range, and a change saved back without losing the file's other keys.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzFile.h"
#include "settings/LinkSettings.h"
#include "settings/Options.h"
#include "settings/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static TFuzzFile file(QStringLiteral("orbilog.ini"));
  file.Write(reinterpret_cast<const char *>(data), size);

  {
    TSettingsFile settings(file.Path());
    (void)settings.ReadInteger(QStringLiteral("Main"), QStringLiteral("Left"), 0);
    (void)settings.ReadBool(QStringLiteral("Options"), QStringLiteral("DisableLogBook"), false);
    (void)settings.ReadString(QStringLiteral("Login"), QStringLiteral("Username"), QString());
    (void)settings.HasKey(QStringLiteral("Login"), QStringLiteral("Password"));
  }

  TAppOptions options;
  options.FileName = file.Path();
  options.Load();
  FUZZ_CHECK(options.AddPointInterval >= 1 && options.AddPointInterval <= 60);
  FUZZ_CHECK(options.SaveLogInterval >= 0 && options.SaveLogInterval <= 60);
  FUZZ_CHECK(options.EndFlightMode >= efmFile && options.EndFlightMode <= efmAsk);

  TLinkSettings link;
  link.Load(file.Path());

  // Saving one key keeps every other key the file held.
  const QString before = TSettingsFile(file.Path()).ReadString(QStringLiteral("Login"),
                                                              QStringLiteral("Username"), {});
  if (TSettingsFile::WriteOneString(file.Path(), QStringLiteral("Main"), QStringLiteral("Version"),
                                    QStringLiteral("3.0.1.2"))) {
    TSettingsFile reread(file.Path());
    FUZZ_CHECK(reread.ReadString(QStringLiteral("Main"), QStringLiteral("Version"), {}) ==
               QStringLiteral("3.0.1.2"));
    FUZZ_CHECK(reread.ReadString(QStringLiteral("Login"), QStringLiteral("Username"), {}) == before);
  }
  return 0;
}
