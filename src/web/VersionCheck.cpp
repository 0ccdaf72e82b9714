#include "web/VersionCheck.h"

#include "web/Login.h"

bool CheckProgramVersion(const QString &minimumVersion, const QString &latestVersion,
                         QString &announcedVersion, const std::optional<TVersionInfo> &ownVersion,
                         IPilotMessages &messages, INoticeDialogs &notices) {
  if (!ownVersion) {
    messages.ShowMessage(QStringLiteral("Error loading version info!"));
    return false;
  }
  if (!ownVersion->IsAtLeast(minimumVersion, messages)) {
    notices.ShowUpdateRequiredNotice();
    return false;
  }
  if (TrimBlanks(announcedVersion) != latestVersion &&
      !ownVersion->IsAtLeast(latestVersion, messages))
    announcedVersion = notices.ShowNewVersionNotice(latestVersion) ? latestVersion : QString();
  return true;
}

std::optional<TVersionInfo> LoadOwnVersion() {
  TVersionInfo own;
  if (!own.LoadFromExecutable()) return std::nullopt;
  return own;
}
