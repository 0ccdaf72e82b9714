#include "earth/LiveFeed.h"

#include <httplib.h>

#include <chrono>
#include <system_error>

#include "model/ACARSUtils.h"
#include "platform/SocketOptions.h"

QByteArray BuildPlacemarkDocument(const TLivePositionValues &values) {
  QByteArray doc;
  doc.reserve(512);
  doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r"
         "<Placemark>\r"
         "  <name>ORBILOG</name>\r"
         "  <visibility>1</visibility>\r"
         "  <Style>\r"
         "    <IconStyle>\r"
         "      <Icon>\r"
         "        <href>root://icons/palette-2.png</href>\r"
         "        <w>16</w>\r"
         "        <h>16</h>\r"
         "      </Icon>\r"
         "      <heading>";
  doc += QByteArray::number(values.HeadingTrue);
  doc += "</heading>\r"
         "    </IconStyle>\r"
         "  </Style>\r"
         "  <Point>\r"
         "     <extrude>1</extrude>\r"
         "    <coordinates>";
  doc += FormatDecimal(values.Longitude).toLatin1();
  doc += ',';
  doc += FormatDecimal(values.Latitude).toLatin1();
  doc += "</coordinates>\r"
         "  </Point>\r"
         "</Placemark>\r"
         "</kml>";
  return doc;
}

void TLivePosition::Publish(std::int32_t headingTrue, double longitude, double latitude) {
  std::lock_guard<std::mutex> lock(FMutex);
  FValues = TLivePositionValues{headingTrue, longitude, latitude};
}

TLivePositionValues TLivePosition::Read() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FValues;
}

namespace {

QString StartError(std::uint16_t port, const std::error_code &err) {
  if (err == std::errc::address_in_use)
    return QStringLiteral("Could not start the Google Earth feed: port %1 is in use.").arg(port);
  if (err)
    return QStringLiteral("Could not start the Google Earth feed on port %1: %2.")
        .arg(port)
        .arg(QString::fromStdString(err.message()));
  return QStringLiteral("Could not start the Google Earth feed on port %1.").arg(port);
}

} // namespace

TLiveFeedServer::TLiveFeedServer(const TLivePosition &position) : FPosition(position) {}

TLiveFeedServer::~TLiveFeedServer() { Stop(); }

bool TLiveFeedServer::IsRunning() const { return FServer && FServer->is_running(); }

bool TLiveFeedServer::Start(std::uint16_t port, QString &error) {
  error.clear();
  if (IsRunning()) return true;
  Stop(); // a listen thread that ended by itself

  auto server = std::make_unique<httplib::Server>();
  // A port another server listens on must be refused at bind time (the library's default
  // SO_REUSEPORT would share it silently), yet our own port must bind again at once after Stop.
  server->set_socket_options(SetListenSocketOptions);
  const TLivePosition &position = FPosition;
  const httplib::Server::Handler answer = [&position](const httplib::Request &,
                                                      httplib::Response &res) {
    const QByteArray doc = BuildPlacemarkDocument(position.Read());
    res.status = 200;
    res.set_content(doc.constData(), static_cast<std::size_t>(doc.size()), kLiveFeedContentType);
  };
  // The library has no any-method route; HEAD is served by the GET handler.
  const std::string anyPath = ".*";
  server->Get(anyPath, answer);
  server->Post(anyPath, answer);
  server->Put(anyPath, answer);
  server->Patch(anyPath, answer);
  server->Delete(anyPath, answer);
  server->Options(anyPath, answer);

  // The listen thread exists before the port is bound, so a bound socket always gets its
  // listener (a bound server that never listens would keep the port until the program ends).
  {
    std::lock_guard<std::mutex> lock(FGateMutex);
    FGate = TGate::Waiting;
    FListenEnded = false;
  }
  httplib::Server *raw = server.get();
  try {
    FListenThread = std::thread([this, raw] {
      {
        std::unique_lock<std::mutex> lock(FGateMutex);
        FGateChanged.wait(lock, [this] { return FGate != TGate::Waiting; });
        if (FGate == TGate::Quit) return;
      }
      raw->listen_after_bind();
      std::lock_guard<std::mutex> lock(FGateMutex);
      FListenEnded = true;
    });
  } catch (const std::system_error &e) {
    error = QStringLiteral("Could not start the Google Earth feed: %1.")
                .arg(QString::fromLocal8Bit(e.what()));
    return false;
  }

  // Bound here, on the caller's thread, so that a busy port fails at once.
  ClearSocketError();
  const int bound = port == 0 ? raw->bind_to_any_port("0.0.0.0")
                              : (raw->bind_to_port("0.0.0.0", port) ? port : -1);
  const std::error_code bindError = LastSocketError();
  {
    std::lock_guard<std::mutex> lock(FGateMutex);
    FGate = bound < 0 ? TGate::Quit : TGate::Listen;
  }
  FGateChanged.notify_all();
  if (bound < 0) {
    FListenThread.join();
    error = StartError(port, bindError);
    return false;
  }

  // stop() is ignored until the listen loop runs, so wait for it before handing control back.
  for (;;) {
    if (raw->is_running()) break;
    {
      std::lock_guard<std::mutex> lock(FGateMutex);
      if (FListenEnded) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FServer = std::move(server);
  if (!FServer->is_running()) {
    Stop();
    error = StartError(static_cast<std::uint16_t>(bound), std::error_code());
    return false;
  }
  FPort = static_cast<std::uint16_t>(bound);
  return true;
}

void TLiveFeedServer::Stop() {
  if (FServer) FServer->stop();
  if (FListenThread.joinable()) FListenThread.join();
  FServer.reset();
  FPort = 0;
}
