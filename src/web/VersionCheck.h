#pragma once
// The program version check run once after the login: the site's minimum and latest versions
// against the program's own, with the update notices reached through INoticeDialogs (the notice
// dialog in ui/ implements it; tests script it). UI thread only.

#include <QString>
#include <optional>

#include "model/PilotInterface.h"
#include "web/VerInfo.h"

class INoticeDialogs {
public:
  virtual ~INoticeDialogs() = default;
  // "New version available" for latestVersion (the site's text); true when the pilot dismissed
  // it ("Dismiss" or the close box).
  virtual bool ShowNewVersionNotice(const QString &latestVersion) = 0;
  // "Update required"; returns when it is closed.
  virtual void ShowUpdateRequiredNotice() = 0;
};

// The whole check; true means the program may be used. ownVersion is the result of
// TVersionInfo::LoadFromExecutable (std::nullopt when it failed: "Error loading version info!"
// is shown and no notice follows). A program older than minimumVersion gets the update-required
// notice here, before false is returned; on false the caller only ends the program.
// announcedVersion is the LatestVersion whose notice the pilot dismissed; it is updated when
// the new-version notice is shown (dismissed: latestVersion, acknowledged: empty).
bool CheckProgramVersion(const QString &minimumVersion, const QString &latestVersion,
                         QString &announcedVersion, const std::optional<TVersionInfo> &ownVersion,
                         IPilotMessages &messages, INoticeDialogs &notices);

// The program's own version as CheckProgramVersion wants it.
std::optional<TVersionInfo> LoadOwnVersion();
