// Program entry: reads where the peers are, builds the main window, the pilot's dialogs, the
// simulator-link factory, the live position feed and the flight workflow, runs start-up with the
// window hidden and then the event loop. Takes no command-line arguments.
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>
#include <string>

#include "earth/LiveFeed.h"
#include "model/ACARSUtils.h"
#include "platform/Platform.h"
#include "settings/LinkSettings.h"
#include "simlink/FSConnector.h"
#include "simlink/SimulatorLink.h"
#include "ui/Main.h"
#include "ui/QtPilotDialogs.h"
#include "workflow/Clock.h"
#include "workflow/MainWorkflow.h"
#include "workflow/SimulatorLink.h"

namespace {

// TODO: move beside ISimulatorLink in workflow/ (FSThreadLink) together with the factory below,
// so that everything that wires the workflow shares them.
// The running polling thread as the workflow sees it. The thread holds its own reference and
// frees itself when its body ends, so dropping this after Terminate() never waits.
class TPollingThreadLink : public ISimulatorLink {
public:
  explicit TPollingThreadLink(std::shared_ptr<TFSThread> thread) : Thread(std::move(thread)) {}
  void GetFlightData(TFlightData &target) override { Thread->GetFlightData(target); }
  void RequestStartFlight() override { Thread->RequestStartFlight(); }
  void RequestReset() override { Thread->RequestReset(); }
  void RequestPause() override { Thread->RequestPause(); }
  void SetSimTime(TDateTime localTime) override { Thread->SetSimTime(localTime); }
  void SetMaxSimRate(std::int32_t rate) override { Thread->SetMaxSimRate(rate); }
  void SetStageMessages(bool out, bool off, bool on, bool in) override {
    Thread->SetStageMessages(out, off, on, in);
  }
  void Terminate() override { Thread->Terminate(); }

private:
  std::shared_ptr<TFSThread> Thread;
};

// Creates the provider named by the settings and starts a polling thread over it.
TSimulatorLinkFactory MakeSimulatorLinkFactory(const TLinkSettings &link,
                                               const QString &programFolder) {
  const QString flight = QDir::isAbsolutePath(link.RecordedFlight)
                             ? link.RecordedFlight
                             : programFolder + link.RecordedFlight;
  return [source = link.SimulatorSource, flight, speed = link.ReplaySpeed](
             QString &error) -> std::unique_ptr<ISimulatorLink> {
    std::string reason;
    std::unique_ptr<TFPCuser> provider = CreateSimulatorLink(
        source.toStdString(), QFile::encodeName(flight).toStdString(), speed, reason);
    if (!provider) {
      error = QString::fromStdString(reason);
      return nullptr;
    }
    // Stage messages in the simulator show times in the pilot's long time format.
    std::shared_ptr<TFSThread> thread = TFSThread::Create(
        std::move(provider), [](TDateTime t) { return FormatLongTime(t).toStdString(); });
    thread->Start();
    return std::make_unique<TPollingThreadLink>(std::move(thread));
  };
}

// Runs FormDestroy while the workflow still exists, whichever way main() is left.
struct TDestroyOnExit {
  TfrmMain &Form;
  ~TDestroyOnExit() { Form.DestroyForm(); }
};

} // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ORBILOG"));

  const QString programFolder = ProgramFolder();
  TLinkSettings link;
  link.Load(programFolder + QStringLiteral("orbilog.ini"));

  TfrmMain frmMain; // hidden until start-up allows showing
  TQtPilotDialogs dialogs(link.BaseURL, &frmMain);
  TSystemClock clock;
  TLivePosition livePosition;
  TLiveFeedServer liveFeed(livePosition);
  TMainWorkflow workflow(frmMain, dialogs, clock, programFolder, link,
                         MakeSimulatorLinkFactory(link, programFolder), livePosition, liveFeed);
  TMainWorkflowEvents events(workflow);
  frmMain.SetEvents(&events);
  TDestroyOnExit destroyOnExit{frmMain};

  if (!workflow.FormCreate() || frmMain.TerminateRequested()) return 0;
  if (frmMain.ShowAllowed()) frmMain.show();
  return app.exec();
}
