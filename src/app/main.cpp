// Program entry: reads where the peers are, builds the site worker, the main window, the pilot's
// dialogs, the simulator-link factory, the live position feed and the flight workflow, runs
// start-up with the window hidden and then the event loop. Takes no command-line arguments.
#include <QApplication>

#include <memory>

#include "earth/LiveFeed.h"
#include "platform/Platform.h"
#include "settings/LinkSettings.h"
#include "ui/Main.h"
#include "ui/QtPilotDialogs.h"
#include "web/SiteWorker.h"
#include "workflow/Clock.h"
#include "workflow/FSThreadLink.h"
#include "workflow/MainWorkflow.h"

namespace {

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

  TSiteWorker site; // every exchange with the web site, off the UI thread
  TfrmMain frmMain; // hidden until start-up allows showing
  TQtPilotDialogs dialogs(link.BaseURL, &frmMain, &site);
  TSystemClock clock;
  TLivePosition livePosition;
  TLiveFeedServer liveFeed(livePosition);
  TMainWorkflow workflow(frmMain, dialogs, clock, programFolder, link,
                         MakeSimulatorLinkFactory(link, programFolder), livePosition, liveFeed,
                         site);
  frmMain.SetEvents(&workflow);
  TDestroyOnExit destroyOnExit{frmMain};

  if (!workflow.FormCreate() || frmMain.TerminateRequested()) return 0;
  if (frmMain.ShowAllowed()) frmMain.show();
  return app.exec();
}
