// Settings file ("orbilog.ini"): the file layer reading any bytes, the options read from it and
// brought into range, and a save by one of the program's writers that loses nothing: every key
// readable before it is readable after it with the same value, a second save changes no byte,
// and a file that cannot be read whole is left exactly as it was.

#include <QByteArray>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzFile.h"
#include "settings/LinkSettings.h"
#include "settings/Options.h"
#include "settings/SettingsFile.h"

namespace {

struct TEntry {
  QString Section, Key, Value;
};

std::vector<TEntry> Entries(const TSettingsFile &file) {
  std::vector<TEntry> entries;
  for (const QString &section : file.Sections())
    for (const QString &key : file.Keys(section))
      entries.push_back({section, key, file.ReadString(section, key, QString())});
  return entries;
}

QByteArray Bytes(const QString &path) {
  QFile file(path);
  FUZZ_CHECK(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// The keys the writer below changes (keys match without regard to case).
bool Written(const TEntry &e) {
  const auto is = [&](const char *section, const char *key) {
    return e.Section.compare(QLatin1String(section), Qt::CaseInsensitive) == 0 &&
           e.Key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
  };
  return is("Login", "Username") || is("MainForm", "Left");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static TFuzzFile file(QStringLiteral("orbilog.ini"));
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  file.Write(input.constData(), size);

  TAppOptions options;
  options.FileName = file.Path();
  options.Load();
  FUZZ_CHECK(options.AddPointInterval >= 1 && options.AddPointInterval <= 60);
  FUZZ_CHECK(options.SaveLogInterval >= 0 && options.SaveLogInterval <= 60);
  FUZZ_CHECK(options.EndFlightMode >= efmFile && options.EndFlightMode <= efmAsk);
  TLinkSettings link;
  link.Load(file.Path());

  bool unreadable = false;
  std::vector<TEntry> before;
  {
    const TSettingsFile settings(file.Path());
    unreadable = settings.Unreadable();
    before = Entries(settings);
    FUZZ_CHECK(!unreadable || (before.empty() && !settings.ErrorText().isEmpty()));
  }

  // What the login and closing the window write: an existing key changed or a new one added.
  TSettingsFile writer(file.Path());
  writer.WriteString(QStringLiteral("Login"), QStringLiteral("Username"),
                     QStringLiteral("KVR0001"));
  writer.WriteInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), 12);
  const bool saved = writer.Save();
  if (unreadable) {
    FUZZ_CHECK(!saved);
    FUZZ_CHECK(Bytes(file.Path()) == input);
    return 0;
  }
  FUZZ_CHECK(saved);

  const QByteArray first = Bytes(file.Path());
  {
    const TSettingsFile after(file.Path());
    FUZZ_CHECK(!after.Unreadable());
    for (const TEntry &e : before) {
      if (Written(e)) continue;
      FUZZ_CHECK(after.HasKey(e.Section, e.Key));
      FUZZ_CHECK(after.ReadString(e.Section, e.Key, QString()) == e.Value);
    }
    FUZZ_CHECK(after.ReadString(QStringLiteral("Login"), QStringLiteral("Username"), {}) ==
               QStringLiteral("KVR0001"));
    FUZZ_CHECK(after.ReadInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), 0) == 12);
  }
  // Saving what was just saved writes the same bytes: nothing drifts from save to save.
  TSettingsFile again(file.Path());
  FUZZ_CHECK(again.Save());
  FUZZ_CHECK(Bytes(file.Path()) == first);
  return 0;
}
