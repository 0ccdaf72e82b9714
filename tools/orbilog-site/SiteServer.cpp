#include "SiteServer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <httplib.h>

#include <charconv>

#include "model/NumberFormat.h"
#include "platform/Platform.h"

namespace {
const char *kLoginEndpoint = "acars_pwd_2012.php";
const char *kStatusEndpoint = "acars_status_2012.php";

std::string Value(const TSitePairs &pairs, const std::string &key, bool *present = nullptr) {
  for (const auto &[k, v] : pairs)
    if (k == key) {
      if (present) *present = true;
      return v;
    }
  if (present) *present = false;
  return std::string();
}

bool IsInteger(const std::string &text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool IsReal(const std::string &text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool IsClock(const std::string &text) {
  return text.size() == 5 && std::isdigit(static_cast<unsigned char>(text[0])) &&
         std::isdigit(static_cast<unsigned char>(text[1])) && text[2] == ':' &&
         std::isdigit(static_cast<unsigned char>(text[3])) &&
         std::isdigit(static_cast<unsigned char>(text[4])) &&
         (text[0] - '0') * 10 + (text[1] - '0') < 24 && text[3] < '6';
}

bool IsFlag(const std::string &text) { return text == "0" || text == "1"; }

TSiteReply Error(const std::string &text) { return {400, "0#error: " + text + "\n"}; }

// Checks that each key is present and of its kind; the first problem is named.
struct TFieldRule {
  const char *Key;
  bool (*Check)(const std::string &);
  const char *Kind;
};

bool AnyText(const std::string &) { return true; }
bool NonEmpty(const std::string &text) { return !text.empty(); }

bool CheckFields(const TSitePairs &pairs, std::initializer_list<TFieldRule> rules,
                 std::string &error) {
  for (const TFieldRule &rule : rules) {
    bool present = false;
    const std::string value = Value(pairs, rule.Key, &present);
    if (!present) {
      error = std::string("missing ") + rule.Key;
      return false;
    }
    if (!rule.Check(value)) {
      error = std::string(rule.Key) + " is not " + rule.Kind + ": \"" + value + "\"";
      return false;
    }
  }
  return true;
}

QString Html(const std::string &text) { return QString::fromStdString(text).toHtmlEscaped(); }

QString HtmlTable(const std::vector<TSiteRow> &rows) {
  if (rows.empty()) return QStringLiteral("<p>None.</p>\n");
  QString html = QStringLiteral("<table>\n<tr>");
  for (const auto &[name, value] : rows.front())
    html += QStringLiteral("<th>") + Html(name) + QStringLiteral("</th>");
  html += QStringLiteral("</tr>\n");
  for (const TSiteRow &row : rows) {
    html += QStringLiteral("<tr>");
    for (const auto &[name, value] : row)
      html += QStringLiteral("<td>") + Html(value) + QStringLiteral("</td>");
    html += QStringLiteral("</tr>\n");
  }
  return html + QStringLiteral("</table>\n");
}

QJsonArray RowsJson(const std::vector<TSiteRow> &rows) {
  QJsonArray array;
  for (const TSiteRow &row : rows) {
    QJsonObject object;
    for (const auto &[name, value] : row)
      object.insert(QString::fromStdString(name), QString::fromStdString(value));
    array.append(object);
  }
  return array;
}

std::string PairsJson(const TSitePairs &pairs) {
  QJsonArray array;
  for (const auto &[key, value] : pairs)
    array.append(QJsonArray{QString::fromStdString(key), QString::fromStdString(value)});
  return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}
} // namespace

bool DecodeFormBody(const std::string &body, TSitePairs &pairs, std::string &error) {
  pairs.clear();
  if (body.empty()) return true;
  std::size_t start = 0;
  for (int index = 1;; ++index) {
    const std::size_t amp = body.find('&', start);
    const std::string piece =
        body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    const std::size_t eq = piece.find('=');
    if (eq == std::string::npos) {
      error = "pair " + std::to_string(index) + " (\"" + piece + "\") has no \"=\"";
      return false;
    }
    const auto decode = [](const std::string &text) {
      const std::string bytes = httplib::detail::decode_url(text, true);
      return FromCodePage(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())))
          .toStdString();
    };
    pairs.emplace_back(decode(piece.substr(0, eq)), decode(piece.substr(eq + 1)));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return true;
}

TSiteServer::TSiteServer(TSiteStore &store, TSiteConfig config)
    : m_store(store), m_config(std::move(config)) {}

std::string TSiteServer::TimetableDigest() const {
  QFile file(QString::fromStdString(m_config.TimetablePath));
  if (!file.open(QIODevice::ReadOnly)) return std::string();
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(&file)) return std::string();
  return hash.result().toHex().toUpper().toStdString();
}

TSiteReply TSiteServer::Logged(const std::string &endpoint, const TSitePairs &pairs,
                               TSiteReply reply) {
  m_store.LogRequest(endpoint, PairsJson(pairs), reply.Body);
  return reply;
}

TSiteReply TSiteServer::HandleLogin(const std::string &body) {
  TSitePairs pairs;
  std::string error;
  if (!DecodeFormBody(body, pairs, error)) return Logged(kLoginEndpoint, {}, Error(error));
  TSitePairs logged = pairs; // the password never goes into the log
  for (auto &[key, value] : logged)
    if (key == "password") value = "(hidden)";
  if (!CheckFields(pairs, {{"pilot_id", AnyText, "text"}, {"password", AnyText, "text"}}, error))
    return Logged(kLoginEndpoint, logged, Error(error));

  const std::optional<TSitePilot> pilot = m_store.FindPilot(Value(pairs, "pilot_id"));
  if (!pilot || !TSiteStore::VerifyPassword(*pilot, Value(pairs, "password")))
    return Logged(kLoginEndpoint, logged, {200, "0,0,0"}); // three items: a wrong ID or password
  const std::string digest = TimetableDigest();
  if (digest.empty())
    return Logged(kLoginEndpoint, logged, {500, "Error: the timetable document cannot be read\n"});
  return Logged(kLoginEndpoint, logged,
                {200, "1," + FormatDecimalStd(pilot->Hours) + "," + digest + "," +
                          m_config.MinimumVersion + "," + m_config.LatestVersion});
}

TSiteReply TSiteServer::HandleStatus(const std::string &body) {
  TSitePairs pairs;
  std::string error;
  if (!DecodeFormBody(body, pairs, error)) return Logged(kStatusEndpoint, {}, Error(error));
  const std::string action = Value(pairs, "action");
  const std::string pilotID = Value(pairs, "pilotid");

  if (action == "insert" || action == "change" || action == "delete") {
    bool valid = CheckFields(pairs, {{"pilotid", NonEmpty, "a pilot ID"}}, error);
    if (valid && action == "insert")
      valid = CheckFields(pairs, {{"flightnumber", IsInteger, "an integer"}}, error);
    if (valid && action == "change")
      valid = CheckFields(pairs,
                          {{"groundspeed", IsInteger, "an integer"},
                           {"heading", IsInteger, "an integer"},
                           {"altitude", IsInteger, "an integer"},
                           {"fromicao", AnyText, "text"},
                           {"toicao", AnyText, "text"},
                           {"lat", IsReal, "a number"},
                           {"long", IsReal, "a number"},
                           {"flightstatus", AnyText, "text"},
                           {"fromlat", IsReal, "a number"},
                           {"fromlong", IsReal, "a number"},
                           {"tolat", IsReal, "a number"},
                           {"tolong", IsReal, "a number"},
                           {"statusindicator", IsReal, "a number"}},
                          error);
    if (!valid) return Logged(kStatusEndpoint, pairs, Error(error));
    const std::optional<TSitePilot> pilot = m_store.FindPilot(pilotID);
    if (!pilot) return Logged(kStatusEndpoint, pairs, {200, "0#" + action + " unknown pilot"});
    bool stored = false;
    if (action == "insert")
      stored = m_store.InsertFlight(pilot->PilotID, Value(pairs, "flightnumber"));
    else if (action == "change")
      stored = m_store.ChangeFlight(pilot->PilotID, pairs);
    else
      stored = m_store.DeleteFlight(pilot->PilotID);
    if (!stored) return Logged(kStatusEndpoint, pairs, {500, "0#error: " + m_store.Error() + "\n"});
    return Logged(kStatusEndpoint, pairs, {200, "1#" + action});
  }

  if (action == "pirep") {
    if (!CheckFields(pairs,
                     {{"pilotid", AnyText, "text"},
                      {"hub", AnyText, "text"},
                      {"starttime", IsClock, "a time hh:mm"},
                      {"endtime", IsClock, "a time hh:mm"},
                      {"hours", IsReal, "a number"},
                      {"flightnumber", IsInteger, "an integer"},
                      {"vatsimflight", IsFlag, "0 or 1"},
                      {"eventflight", IsFlag, "0 or 1"},
                      {"version", AnyText, "text"},
                      {"comments", AnyText, "text"}},
                     error))
      return Logged(kStatusEndpoint, pairs, Error(error));
    const std::optional<TSitePilot> pilot = m_store.FindPilotByNumber(pilotID);
    if (!pilot) return Logged(kStatusEndpoint, pairs, {200, "0#pirep unknown pilot number"});
    if (!m_store.AddReport(pilot->PilotID, pairs))
      return Logged(kStatusEndpoint, pairs, {500, "0#error: " + m_store.Error() + "\n"});
    return Logged(kStatusEndpoint, pairs, {200, "1#pirep"});
  }
  return Logged(kStatusEndpoint, pairs, Error("unknown action \"" + action + "\""));
}

TSiteReply TSiteServer::HandleTimetable() {
  QFile file(QString::fromStdString(m_config.TimetablePath));
  if (!file.open(QIODevice::ReadOnly)) return {404, "Timetable document not found\n", "text/plain"};
  const QByteArray bytes = file.readAll();
  return {200, bytes.toStdString(), "text/tab-separated-values"};
}

TSiteReply TSiteServer::HandleLivePage() {
  QString html = QStringLiteral(
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>ORBILOG reference site</title>"
      "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 6px}</style>"
      "</head><body>\n<h1>Live flights</h1>\n");
  html += HtmlTable(m_store.LiveFlights());
  html += QStringLiteral("<h1>Filed reports</h1>\n");
  html += HtmlTable(m_store.Reports());
  html += QStringLiteral("</body></html>\n");
  return {200, html.toStdString(), "text/html; charset=utf-8"};
}

TSiteReply TSiteServer::HandleRequestsLog() {
  QJsonArray array;
  for (const TSiteRow &row : m_store.Requests()) {
    QJsonObject object;
    object.insert(QStringLiteral("id"), QString::fromStdString(row.at(0).second).toLongLong());
    object.insert(QStringLiteral("endpoint"), QString::fromStdString(row.at(1).second));
    object.insert(QStringLiteral("pairs"),
                  QJsonDocument::fromJson(QByteArray::fromStdString(row.at(2).second)).array());
    object.insert(QStringLiteral("reply"), QString::fromStdString(row.at(3).second));
    object.insert(QStringLiteral("received"), QString::fromStdString(row.at(4).second));
    array.append(object);
  }
  return {200, QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString(),
          "application/json"};
}

TSiteReply TSiteServer::HandleState() {
  QJsonObject object;
  object.insert(QStringLiteral("live_flights"), RowsJson(m_store.LiveFlights()));
  object.insert(QStringLiteral("reports"), RowsJson(m_store.Reports()));
  return {200, QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString(),
          "application/json"};
}

void TSiteServer::Register(httplib::Server &server) {
  const auto send = [](httplib::Response &res, const TSiteReply &reply) {
    res.status = reply.Status;
    res.set_content(reply.Body, reply.ContentType.c_str());
  };
  server.Post(std::string("/") + kLoginEndpoint,
              [this, send](const httplib::Request &req, httplib::Response &res) {
                send(res, HandleLogin(req.body));
              });
  server.Post(std::string("/") + kStatusEndpoint,
              [this, send](const httplib::Request &req, httplib::Response &res) {
                send(res, HandleStatus(req.body));
              });
  server.Get("/schedules/orbilog_2012.csv",
             [this, send](const httplib::Request &, httplib::Response &res) {
               send(res, HandleTimetable());
             });
  server.Get("/", [this, send](const httplib::Request &, httplib::Response &res) {
    send(res, HandleLivePage());
  });
  server.Get("/api/requests", [this, send](const httplib::Request &, httplib::Response &res) {
    send(res, HandleRequestsLog());
  });
  server.Get("/api/state", [this, send](const httplib::Request &, httplib::Response &res) {
    send(res, HandleState());
  });
  server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
    if (res.body.empty())
      res.set_content("Error " + std::to_string(res.status) + "\n", "text/plain");
  });
  server.set_exception_handler(
      [](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        std::string what = "unknown error";
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception &e) {
          what = e.what();
        } catch (...) {
          what = "unknown error";
        }
        res.status = 500;
        res.set_content("0#error: " + what + "\n", "text/plain");
      });
}
