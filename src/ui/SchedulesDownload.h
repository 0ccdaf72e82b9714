#pragma once
// The modal "Schedules data download" dialog: downloads the timetable document with a progress
// bar once it is on screen, and shows the error's own text when the download fails. Exists only
// during DownloadSchedulesData; UI thread only (the download blocks it, the progress handler
// keeps the window alive).

#include <QByteArray>
#include <QDialog>
#include <QEvent>
#include <QString>

#include "schedules/ScheduleUpdate.h"
#include "web/HttpClient.h"

class QLabel;
class QProgressBar;

class TfrmSchedulesDownload : public QDialog {
  Q_OBJECT
public:
  // The private "start download" event posted when the dialog is shown (WM_USER + 300).
  static constexpr QEvent::Type WM_STARTDOWNLOAD = static_cast<QEvent::Type>(QEvent::User + 300);

  // Shows the dialog modally and downloads url into target; true when the download completed.
  static bool DownloadSchedulesData(const QString &url, QByteArray &target);

  // target is not owned and must outlive the dialog. timeoutSeconds goes to the HTTP client.
  TfrmSchedulesDownload(const QString &url, QByteArray &target, long timeoutSeconds = 90,
                        QWidget *parent = nullptr);

  // Transfer start: the bar's maximum is the expected byte count, its position 0.
  void HttpWorkBegin(qint64 expected);
  // Progress: bar position, "Downloaded 12kB of 40kB", pending events, 10 ms pause.
  void HttpWork(qint64 received);
  // The GET itself; closes the dialog with OK, or with Cancel after showing the error.
  void StartDownload();

  QString ProgressText() const;

protected:
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;
  void reject() override;

private:
  QString Url;
  QByteArray &Target;
  THttpClient Http;
  bool Downloading = false;
  bool Started = false;
  QProgressBar *ProgressBar;
  QLabel *lblProgressText;
};

// The download with progress as the timetable update needs it, through the dialog above.
class TDialogSchedulesDownload : public ISchedulesDownload {
public:
  bool DownloadSchedulesData(const QString &url, QByteArray &target) override {
    return TfrmSchedulesDownload::DownloadSchedulesData(url, target);
  }
};
