#pragma once
// TMainWorkflow: everything the main window does, without widgets. It holds the window's state
// (options, the selected flight, the pilot, the live data copy, the schedule store, the route
// logger, the simulator link, the last destination, the announced version and the running
// flight's time stamps) and has one method per window event: start-up and shutdown, the refresh
// and report ticks, the workflow buttons, the options, the live feed box and the hidden access
// box. The window (ui/Main) implements IMainView, owns the two timers and forwards every event
// here; the pilot is reached only through IPilotDialogs, time only through IClock.
// Created by the program entry with its collaborators; lives as long as the window. UI thread only.

#include <QString>
#include <cstdint>
#include <memory>

#include "earth/FlightLogging.h"
#include "earth/LiveFeed.h"
#include "model/ACARSUtils.h"
#include "model/FlightData.h"
#include "schedules/Schedules.h"
#include "settings/LinkSettings.h"
#include "settings/Options.h"
#include "web/StatusRequests.h"
#include "workflow/Clock.h"
#include "workflow/MainView.h"
#include "workflow/PilotDialogs.h"
#include "workflow/SimulatorLink.h"

// Values the program leaves at their defaults and tests change.
struct TWorkflowTuning {
  // The timetable store, by default in the current working directory.
  QString ScheduleStoreFileName = QStringLiteral("flight_schedules.dat");
  // The live position feed's port (0 picks a free one).
  std::uint16_t LiveFeedPort = kLiveFeedPort;
  // Per network operation of the status requests.
  long HttpTimeoutSeconds = 90;
};

class TSettingsFile;

class TMainWorkflow {
public:
  // programFolder: the executable's folder (a trailing "/" is added when missing); link: web
  // site, simulator provider and access code; linkFactory creates and starts the polling thread;
  // livePosition is published at every refresh and served by liveFeed. All must outlive this.
  TMainWorkflow(IMainView &view, IPilotDialogs &dialogs, IClock &clock,
                const QString &programFolder, const TLinkSettings &link,
                TSimulatorLinkFactory linkFactory, TLivePosition &livePosition,
                TLiveFeedServer &liveFeed, TWorkflowTuning tuning = TWorkflowTuning());
  ~TMainWorkflow();
  TMainWorkflow(const TMainWorkflow &) = delete;
  TMainWorkflow &operator=(const TMainWorkflow &) = delete;

  // Start-up in its fixed order. False when the program is to end (login cancelled, update
  // required, timetable not loadable): the view has then been told to terminate.
  bool FormCreate();
  // The close questions; true when the window may close.
  bool FormCloseQuery();
  // Stops the simulator link and saves window position and announced version.
  void FormClose();
  // Withdraws a still tracked flight from the web site and stops the live feed.
  void FormDestroy();

  void btnConnectClick();
  void btnDisconnectClick();
  // The 100 ms tick: snapshot, live feed triple, display, and the monitors while tracked.
  void tmrRefreshTimer();
  void UpdateLiveDisplay();
  void UpdateButtons();
  void UpdateEndFlightButtonCaption();
  // A mouse button released over the current time; the box opens only for exactly Shift+Ctrl.
  void lblCurrentTimeMouseUp(bool shift, bool ctrl, bool alt, bool otherButtons);
  void btnSchedulesClick();
  void btnStartFlightClick();
  bool CheckDeparture();
  // One position report; a tick during a report under way sends nothing.
  void tmrDataSendTimer();
  void RunFlightMonitors();
  void UpdateEta();
  void PauseAtTopOfDescent();
  void btnEndFlightClick();
  void btnOptionsClick();
  // The live feed box was clicked (or ticked from code); ticked starts, unticked stops the feed.
  void chbGEEnabledClick(bool ticked);
  void chbGEEnabledClick() { chbGEEnabledClick(View.GEEnabled()); }
  void ShowSelectedFlight();
  void ResetForNewFlight();
  void SaveLastFiledLocation(const QString &icao);
  bool UpdateSchedules(const QString &expectedDigest);
  bool CheckProgramVersion(const QString &minimumVersion, const QString &latestVersion);

  // The window's state (read by the window and by tests; changed through the handlers above).
  QString AppFolder;
  TAppOptions Options;
  TCurrentFlight CurrentFlight;
  TCurrentUser CurrentUser;
  TFlightData FlightData;
  std::unique_ptr<TSchedules> ScheduleStore;
  TFlightLogger FlightLogger;
  std::unique_ptr<ISimulatorLink> FSThread;
  QString LastFiledICAO;
  QString AnnouncedVersion;
  QString RouteLogFileName;
  std::int64_t LastRoutePointTime = 0; // ms since the epoch of the computer's clock; 0 = never
  std::int64_t LastRouteSaveTime = 0;
  std::int64_t LastEtaTime = 0;
  bool Connected = false;

private:
  class TDialogAdapters;

  QString SettingsPath() const;
  std::int64_t NowMs() const;
  bool Tracked() const { return View.DataSendEnabled(); }
  void SaveRouteLog();
  // The closing steps of a flight (withdraw, message, logbook, last destination, reset).
  void CloseFlight(bool filed);
  // True when the settings file exists but cannot be read whole (it is left alone, and its
  // saves fail); the pilot is told so the first time in a run, not at every refused save.
  bool TellUnreadableSettingsOnce(const TSettingsFile &ini);

  IMainView &View;
  IPilotDialogs &Dialogs;
  IClock &Clock;
  TLinkSettings Link;
  TSimulatorLinkFactory LinkFactory;
  TLivePosition &LivePosition;
  TLiveFeedServer &LiveFeed;
  TWorkflowTuning Tuning;
  TStatusClient Status;
  TRouteLogWriter RouteLogWriter;
  std::unique_ptr<TDialogAdapters> Adapters;
  bool Started = false;        // FormCreate went through
  bool ReportUnderWay = false; // a position report is being sent
  bool ReportAccepted = false; // the current flight's report was accepted by the site
  bool UnreadableSettingsTold = false;
};
