#include "settings/Options.h"

#include "settings/SettingsFile.h"

namespace {
// The order of sections and keys is the order of a new file.
const QString kMain = QStringLiteral("MainOptions");
const QString kStage = QStringLiteral("StageChangeFSMessage");
const QString kRoute = QStringLiteral("GERouteLog");
const QString kTod = QStringLiteral("PauseAtTOD");

// Walks every key in file order; Io is a reader or a writer.
template <typename Io, typename Options> void WalkKeys(Io &io, Options &o) {
  io.Int(kMain, QStringLiteral("EndFlightMode"), o.EndFlightMode, efmFile);
  io.Bool(kMain, QStringLiteral("DisableLogBook"), o.DisableLogBook, false);
  io.Bool(kMain, QStringLiteral("CurrentPositionForGE_OnStartup"), o.CurrentPositionForGE_OnStartup,
          false);
  io.Bool(kStage, QStringLiteral("Out"), o.StageMessageOut, true);
  io.Bool(kStage, QStringLiteral("Off"), o.StageMessageOff, true);
  io.Bool(kStage, QStringLiteral("On"), o.StageMessageOn, true);
  io.Bool(kStage, QStringLiteral("In"), o.StageMessageIn, true);
  io.Bool(kRoute, QStringLiteral("Enabled"), o.GERouteLogEnabled, true);
  io.Int(kRoute, QStringLiteral("AddPointInterval"), o.AddPointInterval, 5);
  io.Int(kRoute, QStringLiteral("SaveLogInterval"), o.SaveLogInterval, 1);
  io.Bool(kTod, QStringLiteral("DefaultEnabled"), o.PauseAtTODDefaultEnabled, false);
  io.Int(kTod, QStringLiteral("Distance"), o.PauseAtTODDistance, 150);
  io.Int(kTod, QStringLiteral("DisableIfShorterThan"), o.DisableIfShorterThan, 150);
  io.Bool(kTod, QStringLiteral("PlaySound"), o.PauseAtTODPlaySound, true);
  // Beyond the original keys: appended, so a new file keeps the original order of sections.
  io.Bool(kMain, QStringLiteral("KeepOnTop"), o.KeepOnTop, false);
}

struct Reader {
  const TSettingsFile &file;
  void Int(const QString &s, const QString &k, std::int32_t &v, std::int32_t def) {
    v = file.ReadInteger(s, k, def);
  }
  void Bool(const QString &s, const QString &k, bool &v, bool def) { v = file.ReadBool(s, k, def); }
};

struct Writer {
  TSettingsFile &file;
  void Int(const QString &s, const QString &k, std::int32_t v, std::int32_t) {
    file.WriteInteger(s, k, v);
  }
  void Bool(const QString &s, const QString &k, bool v, bool) { file.WriteBool(s, k, v); }
};

struct Defaults {
  void Int(const QString &, const QString &, std::int32_t &v, std::int32_t def) { v = def; }
  void Bool(const QString &, const QString &, bool &v, bool def) { v = def; }
};
} // namespace

void TAppOptions::InitDefaults() {
  Defaults d;
  WalkKeys(d, *this);
}

void TAppOptions::Assign(const TAppOptions &source) {
  const QString fileName = FileName;
  *this = source;
  FileName = fileName;
}

void TAppOptions::Validate() {
  if (AddPointInterval < 1 || AddPointInterval > 60) AddPointInterval = 5;
  if (SaveLogInterval < 0 || SaveLogInterval > 60) SaveLogInterval = 1;
  if (static_cast<std::uint32_t>(EndFlightMode) >= 3) EndFlightMode = efmFile;
  if (PauseAtTODDistance < 0) PauseAtTODDistance = 0;
  if (DisableIfShorterThan < 0) DisableIfShorterThan = 0;
}

void TAppOptions::Load() {
  TSettingsFile file(FileName);
  Reader r{file};
  WalkKeys(r, *this);
  Validate();
}

bool TAppOptions::Save() const {
  TSettingsFile file(FileName);
  Writer w{file};
  WalkKeys(w, *this);
  return file.Save();
}
