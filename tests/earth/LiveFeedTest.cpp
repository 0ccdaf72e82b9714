/*
 * Checks the live position feed from the document text up to an HTTP server under parallel load. A
 * position object holds the last published heading, longitude and latitude; the server is built on
 * it and answers each request with a placemark made from the values of that moment. The fixture
 * owns both, and its tests start the server on a free port, publish values and compare whole
 * answers with a document spelled out here. Both an HTTP client library and raw sockets are used,
 * since some requests are ones a normal client would not send. Other tests cover stopping,
 * restarting, a busy port and readers racing a publisher.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <QList>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RawHttp.h"
#include "earth/LiveFeed.h"

namespace {

// Spells out the expected answer by hand instead of calling BuildPlacemarkDocument, so a change in
// the feed's layout shows up as a difference. Heading and coordinates are passed as text, which
// also pins the number format.
QByteArray Document(const char *heading, const char *coordinates) {
  return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r"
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
                    "      <heading>") +
         heading +
         "</heading>\r"
         "    </IconStyle>\r"
         "  </Style>\r"
         "  <Point>\r"
         "     <extrude>1</extrude>\r"
         "    <coordinates>" +
         coordinates +
         "</coordinates>\r"
         "  </Point>\r"
         "</Placemark>\r"
         "</kml>";
}

TEST(LiveFeedDocument, Bytes) {
  struct Case {
    TLivePositionValues values;
    const char *heading;
    const char *coordinates;
  };
  // The empty braces stand for a position nobody has published yet, which must still give a
  // complete document with zeros. Longitude comes before latitude in both the values and the text.
  for (const Case &c : {Case{{245, 14.26, 50.1}, "245", "14.26,50.1"}, Case{{}, "0", "0,0"},
                        Case{{7, -0.4614, 51.4775}, "7", "-0.4614,51.4775"},
                        Case{{359, 16.5697, -33.946111}, "359", "16.5697,-33.946111"}}) {
    EXPECT_EQ(BuildPlacemarkDocument(c.values), Document(c.heading, c.coordinates))
        << c.heading << " " << c.coordinates;
  }
  const QByteArray doc = BuildPlacemarkDocument({245, 14.26, 50.1});
  // 20 carriage returns split the text into 21 parts, as none follows the last closing tag.
  EXPECT_EQ(doc.split('\r').size(), 21);
  EXPECT_FALSE(doc.contains('\n'));
}

TEST(LivePosition, StartsAtZeroAndReadsLastPublished) {
  TLivePosition position;
  const TLivePositionValues none = position.Read();
  EXPECT_EQ(none.HeadingTrue, 0);
  EXPECT_EQ(none.Longitude, 0.0);
  EXPECT_EQ(none.Latitude, 0.0);
  position.Publish(245, 14.26, 50.1);
  const TLivePositionValues v = position.Read();
  EXPECT_EQ(v.HeadingTrue, 245);
  EXPECT_EQ(v.Longitude, 14.26);
  EXPECT_EQ(v.Latitude, 50.1);
}

class LiveFeedServerTest : public ::testing::Test {
protected:
  // Declared before the server, which is constructed with it: members are destroyed in reverse
  // order, so the position outlives the server.
  TLivePosition Position;
  TLiveFeedServer Server{Position};

  void StartOnFreePort() {
    QString error;
    // Port 0 lets the system choose a free port, so tests do not collide with each other or with a
    // running feed. Port() must then return the port really bound, which the clients need.
    ASSERT_TRUE(Server.Start(0, error)) << error.toStdString();
    ASSERT_TRUE(Server.IsRunning());
    ASSERT_NE(Server.Port(), 0);
    EXPECT_TRUE(error.isEmpty());
  }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", Server.Port());
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    return client;
  }
};

void ExpectPlacemark(const httplib::Result &res, const QByteArray &expected,
                     const std::string &what) {
  // Stops here when there is no answer, because the lines below dereference the result. It leaves
  // only this helper, so the calling test goes on with its next request.
  ASSERT_TRUE(res) << what << ": " << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200) << what;
  EXPECT_EQ(res->get_header_value("Content-Type"), kLiveFeedContentType) << what;
  EXPECT_EQ(QByteArray::fromStdString(res->body), expected) << what;
}

TEST_F(LiveFeedServerTest, AnyPathAndAnyMethodGetsThePlacemark) {
  StartOnFreePort();
  Position.Publish(245, 14.26, 50.1);
  const QByteArray expected = Document("245", "14.26,50.1");
  httplib::Client client = Client();
  for (const char *path : {"/", "/favicon.ico", "/anything/deeper?x=1&y=%20", "/orbilog.kml"})
    ExpectPlacemark(client.Get(path), expected, std::string("GET ") + path);
  ExpectPlacemark(client.Post("/form", "a=1&b=2", "application/x-www-form-urlencoded"), expected,
                  "POST");
  ExpectPlacemark(client.Put("/put", std::string(100000, 'p'), "text/plain"), expected, "PUT");
  ExpectPlacemark(client.Patch("/patch", "{}", "application/json"), expected, "PATCH");
  ExpectPlacemark(client.Delete("/thing"), expected, "DELETE");
  ExpectPlacemark(client.Options("/"), expected, "OPTIONS");

  // HEAD gets the same status and content type as the other methods but no body, so the shared
  // helper cannot be used.
  const httplib::Result head = client.Head("/network-link");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Type"), kLiveFeedContentType);
  EXPECT_TRUE(head->body.empty());
}

// Whatever the request says, the whole document with 200: bodiless POST/PUT/PATCH (no waiting
// for a body that never comes), methods the feed has never heard of, a Range, a Connection
// header, HTTP/1.0 without Host.
TEST_F(LiveFeedServerTest, EveryRequestGetsTheWholeDocument) {
  StartOnFreePort();
  Position.Publish(245, 14.26, 50.1);
  const std::string expected = Document("245", "14.26,50.1").toStdString();
  const int port = Server.Port();
  // The two Range requests would normally allow a partial answer (206) or a refusal (416) for a
  // start past the end; here both must give 200 and the full text.
  const std::string requests[] = {
      RawRequest("POST", "/", port, {}, {}, false),
      RawRequest("PUT", "/x", port, {}, {}, false),
      RawRequest("PATCH", "/x", port, {}, {}, false),
      RawRequest("POST", "/", port, "a=1"),
      RawRequest("TRACE", "/", port),
      RawRequest("PROPFIND", "/", port, {}, "Depth: 1\r\n"),
      RawRequest("FLY", "/anything", port),
      RawRequest("GET", "/", port, {}, "Range: bytes=0-9\r\n"),
      RawRequest("GET", "/", port, {}, "Range: bytes=100000-\r\n"),
      "GET /old HTTP/1.0\r\n\r\n",
  };
  for (const std::string &request : requests) {
    const TRawReply reply = Exchange("", port, request, 3000);
    // The request line alone, for example "GET /old HTTP/1.0", names the failing case in messages.
    const std::string first = request.substr(0, request.find('\r'));
    ASSERT_TRUE(reply.Complete) << first;
    EXPECT_EQ(reply.Status, 200) << first;
    EXPECT_NE(reply.Head.find(std::string("Content-Type: ") + kLiveFeedContentType),
              std::string::npos)
        << first << "\n"
        << reply.Head;
    EXPECT_EQ(reply.Body, expected) << first;
  }
}

// Dual stack: the feed answers on IPv6 loopback too, where the machine has IPv6.
TEST_F(LiveFeedServerTest, AnswersOnIPv6Loopback) {
  StartOnFreePort();
  const int fd = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(Server.Port());
  to.sin6_addr = in6addr_loopback;
  const bool connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0;
  // A machine without IPv6 skips the test instead of failing it. The socket may exist even though
  // connecting failed, so it is closed first.
  if (!connected) {
    if (fd >= 0) close(fd);
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  ASSERT_TRUE(SendAll(fd, "GET / HTTP/1.0\r\n\r\n"));
  const TRawReply reply = ReadReply(fd, 3000);
  close(fd);
  EXPECT_EQ(reply.Status, 200);
  EXPECT_EQ(reply.Body, Document("0", "0,0").toStdString());
}

TEST_F(LiveFeedServerTest, EveryAnswerIsBuiltAfresh) {
  StartOnFreePort();
  httplib::Client client = Client();
  ExpectPlacemark(client.Get("/"), Document("0", "0,0"), "before any data");
  Position.Publish(90, -0.4614, 51.4775);
  ExpectPlacemark(client.Get("/"), Document("90", "-0.4614,51.4775"), "after publish");
}

TEST_F(LiveFeedServerTest, StopRefusesConnectionsAndStartServesAgain) {
  StartOnFreePort();
  // Remembered before stopping, so that the refusal and the restart are both tried on the very
  // same port.
  const std::uint16_t port = Server.Port();
  ExpectPlacemark(Client().Get("/"), Document("0", "0,0"), "first run");

  Server.Stop();
  EXPECT_FALSE(Server.IsRunning());
  httplib::Client refused("127.0.0.1", port);
  refused.set_connection_timeout(5);
  const httplib::Result res = refused.Get("/");
  ASSERT_FALSE(res);
  // A connection error, and not a read time-out, shows that the port itself is closed.
  EXPECT_EQ(res.error(), httplib::Error::Connection);
  Server.Stop(); // stopping twice is harmless

  QString error;
  ASSERT_TRUE(Server.Start(port, error)) << error.toStdString();
  EXPECT_EQ(Server.Port(), port);
  Position.Publish(1, 2, 3);
  ExpectPlacemark(Client().Get("/again"), Document("1", "2,3"), "second run");
  EXPECT_TRUE(Server.Start(port, error)) << "starting a running server is a no-op";
  EXPECT_TRUE(Server.IsRunning());
}

TEST(LiveFeedServer, StopWithoutStartIsHarmless) {
  TLivePosition position;
  TLiveFeedServer server(position);
  EXPECT_FALSE(server.IsRunning());
  server.Stop();
  EXPECT_FALSE(server.IsRunning());
}

TEST_F(LiveFeedServerTest, BusyPortIsReportedAndLeavesTheFirstServerServing) {
  StartOnFreePort();
  const std::uint16_t port = Server.Port();
  // Shares the fixture's position but needs its own port, so starting it on the first server's
  // port must fail.
  TLiveFeedServer second(Position);
  QString error;
  EXPECT_FALSE(second.Start(port, error));
  EXPECT_FALSE(second.IsRunning());
  EXPECT_EQ(error,
            QStringLiteral("Could not start the Google Earth feed: port %1 is in use.").arg(port));
  ExpectPlacemark(Client().Get("/"), Document("0", "0,0"), "first server after the refusal");

  // After the failure the second server can take the port once it is free.
  Server.Stop();
  ASSERT_TRUE(second.Start(port, error)) << error.toStdString();
  EXPECT_TRUE(second.IsRunning());
}

// Parses "<heading>h</heading>" and "<coordinates>lon,lat</coordinates>" out of an answer.
bool ParseAnswer(const std::string &body, int &heading, double &lon, double &lat) {
  const auto h0 = body.find("<heading>");
  const auto h1 = body.find("</heading>");
  const auto c0 = body.find("<coordinates>");
  const auto c1 = body.find("</coordinates>");
  if (h0 == std::string::npos || h1 == std::string::npos || c0 == std::string::npos ||
      c1 == std::string::npos)
    return false;
  bool ok1 = false, ok2 = false, ok3 = false;
  heading = QByteArray::fromStdString(body.substr(h0 + 9, h1 - h0 - 9)).toInt(&ok1);
  const QList<QByteArray> parts =
      QByteArray::fromStdString(body.substr(c0 + 13, c1 - c0 - 13)).split(',');
  if (parts.size() != 2) return false;
  lon = parts[0].toDouble(&ok2);
  lat = parts[1].toDouble(&ok3);
  return ok1 && ok2 && ok3;
}

TEST_F(LiveFeedServerTest, ConcurrentAnswersAreCompleteAndConsistent) {
  StartOnFreePort();
  std::atomic<bool> done{false};
  // Each triple ties its values together: longitude = heading + 0.5, latitude = -heading.
  Position.Publish(0, 0.5, 0.0);
  // Runs until all clients have finished, so positions keep changing while answers are built. The
  // first triple is published before this thread starts, because the initial zeros would break the
  // rule longitude = heading + 0.5.
  std::thread publisher([&] {
    int h = 0;
    while (!done.load()) {
      Position.Publish(h, h + 0.5, -h);
      h = (h + 1) % 360;
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });

  constexpr int kThreads = 16;
  constexpr int kRequests = 20;
  std::vector<std::thread> clients;
  std::atomic<int> good{0};
  // One slot per client thread, sized in advance: each thread writes only its own slot, so no lock
  // is needed, and the slots are read after the joins.
  std::vector<std::string> failures(kThreads);
  const std::uint16_t port = Server.Port();
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop variable changes while the threads
    // run.
    clients.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", port);
      client.set_connection_timeout(10);
      client.set_read_timeout(10);
      for (int i = 0; i < kRequests; ++i) {
        const httplib::Result res = client.Get("/concurrent");
        int heading = -1;
        double lon = 0, lat = 0;
        if (!res) {
          failures[t] = "no answer: " + httplib::to_string(res.error());
          return;
        }
        if (res->status != 200 || res->get_header_value("Content-Type") != kLiveFeedContentType ||
            !ParseAnswer(res->body, heading, lon, lat)) {
          failures[t] = "bad answer: " + res->body;
          return;
        }
        const QByteArray expected =
            BuildPlacemarkDocument({heading, heading + 0.5, -1.0 * heading});
        // Values from two different publishes would break the tie, such as heading 10 with
        // longitude 11.5. Halves are exact in a double, so plain comparison works. Comparing the
        // rebuilt document also catches cut or mixed text outside the numbers.
        if (lon != heading + 0.5 || lat != -heading ||
            QByteArray::fromStdString(res->body) != expected) {
          failures[t] = "inconsistent answer: " + res->body;
          return;
        }
        ++good;
      }
    });
  }
  for (std::thread &c : clients)
    c.join();
  // Set only after the clients are joined; the publisher loops until it sees this flag, so joining
  // it earlier would never return.
  done = true;
  publisher.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_TRUE(failures[t].empty()) << t << ": " << failures[t];
  // 16 threads with 20 requests each must give 320 good answers; a thread that stops early leaves
  // the count short.
  EXPECT_EQ(good.load(), kThreads * kRequests);
}

} // namespace
