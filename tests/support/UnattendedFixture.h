#pragma once
// A program folder for orbilog-unattended beside orbilog-site as a process: the folder's settings
// file names the site and the bundled sample flight played fast, and the site's stored reports can
// be read back. Base fixture of the tests that run the real program as a process; test thread only.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "SiteProcess.h"
#include "settings/SettingsFile.h"

class TUnattendedFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Site.Ok) << "orbilog-site did not start";
    ASSERT_TRUE(Root.isValid());
    Folder = Root.filePath(QStringLiteral("program"));
    QDir().mkpath(Folder);
    PointAtSite();
    Write(QStringLiteral("Simulator"), QStringLiteral("Source"), QStringLiteral("recorded"));
    Write(QStringLiteral("Simulator"), QStringLiteral("RecordedFlight"), SampleFlight());
    // 20 s of the recording per 100 ms cycle: the flight takes about 25 s, 6 s of it at the gate.
    Write(QStringLiteral("Simulator"), QStringLiteral("Speed"), QStringLiteral("200"));
  }
  static QString SampleFlight() {
    return QStringLiteral(ORBILOG_SOURCE_DIR "/data/flights/sample.flight");
  }
  void Write(const QString &section, const QString &key, const QString &value) {
    TSettingsFile ini(Folder + QStringLiteral("/orbilog.ini"));
    ini.WriteString(section, key, value);
    ASSERT_TRUE(ini.Save()) << ini.ErrorText().toStdString();
  }
  // The settings file names the site where it serves now.
  void PointAtSite() {
    Write(QStringLiteral("Website"), QStringLiteral("BaseURL"), Site.BaseUrl());
  }
  QStringList Arguments(const QStringList &more = {}) const {
    return QStringList{QStringLiteral("--folder"), Folder, QStringLiteral("--key-folder"),
                       Root.filePath(QStringLiteral("keys")), QStringLiteral("--offscreen")} +
           more;
  }
  QJsonArray Reports() const {
    const auto res = Site.Get("/api/state");
    if (!res) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body))
        .object()
        .value(QStringLiteral("reports"))
        .toArray();
  }

  TSiteProcess Site;
  QTemporaryDir Root;
  QString Folder;
};
