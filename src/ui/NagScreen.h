#pragma once
// The notice dialog shared by "New version available" and "Update required": a message, the
// airline site's address as a link (opened in the default browser, the dialog stays open) and
// the buttons OK, Close and Dismiss. TNagScreenNotices gives the version check its notices.
// Exists only while shown; UI thread.

#include <QDialog>
#include <QString>

#include "web/VersionCheck.h"

class QKeyEvent;
class QLabel;
class QPushButton;

class TfrmNagScreen : public QDialog {
  Q_OBJECT
public:
  explicit TfrmNagScreen(const QString &siteAddress, QWidget *parent = nullptr);

  // The notice for latestVersion (the site's 16 hex digits, named in the message). True when the
  // pilot dismissed it ("Dismiss" or the close box), false for "OK".
  static bool ShowNewVersionNotice(const QString &siteAddress, const QString &latestVersion,
                                   QWidget *parent = nullptr);
  // Returns when the notice is closed.
  static void ShowUpdateRequiredNotice(const QString &siteAddress, QWidget *parent = nullptr);

  QLabel *lblMessage;
  QLabel *LinkLabel1;
  QPushButton *btnOK;
  QPushButton *btnClose;
  QPushButton *btnDismiss;

protected:
  // Escape does not close the notice: it has no cancel button, only OK, Close and Dismiss.
  void keyPressEvent(QKeyEvent *event) override;

private:
  void LinkLabel1LinkActivated(const QString &link);
  int ShowCentred();
};

// INoticeDialogs with the real dialog, showing the given site address.
class TNagScreenNotices : public INoticeDialogs {
public:
  explicit TNagScreenNotices(QString siteAddress, QWidget *parent = nullptr)
      : SiteAddress(std::move(siteAddress)), Parent(parent) {}
  bool ShowNewVersionNotice(const QString &latestVersion) override;
  void ShowUpdateRequiredNotice() override;

private:
  QString SiteAddress;
  QWidget *Parent;
};
