#include "SiteStore.h"

#include <sodium.h>
#include <sqlite3.h>

#include <cctype>
#include <charconv>

namespace {
const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS pilots (
  pilot_id TEXT PRIMARY KEY,
  password_hash TEXT NOT NULL,
  hours REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS live_flights (
  pilotid TEXT PRIMARY KEY,
  flightnumber TEXT NOT NULL DEFAULT '',
  groundspeed TEXT NOT NULL DEFAULT '',
  heading TEXT NOT NULL DEFAULT '',
  altitude TEXT NOT NULL DEFAULT '',
  fromicao TEXT NOT NULL DEFAULT '',
  toicao TEXT NOT NULL DEFAULT '',
  lat TEXT NOT NULL DEFAULT '',
  long TEXT NOT NULL DEFAULT '',
  flightstatus TEXT NOT NULL DEFAULT '',
  fromlat TEXT NOT NULL DEFAULT '',
  fromlong TEXT NOT NULL DEFAULT '',
  tolat TEXT NOT NULL DEFAULT '',
  tolong TEXT NOT NULL DEFAULT '',
  statusindicator TEXT NOT NULL DEFAULT '',
  updated TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  pilot TEXT NOT NULL,
  pilotid TEXT NOT NULL,
  hub TEXT NOT NULL,
  starttime TEXT NOT NULL,
  endtime TEXT NOT NULL,
  hours TEXT NOT NULL,
  flightnumber TEXT NOT NULL,
  vatsimflight TEXT NOT NULL,
  eventflight TEXT NOT NULL,
  version TEXT NOT NULL,
  comments TEXT NOT NULL,
  filed TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS requests (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  endpoint TEXT NOT NULL,
  pairs TEXT NOT NULL,
  reply TEXT NOT NULL,
  received TEXT NOT NULL DEFAULT (datetime('now'))
);
)sql";

// The change columns, in request order; only these keys are ever put into SQL text.
const char *kChangeColumns[] = {"groundspeed", "heading", "altitude",       "fromicao", "toicao",
                                "lat",         "long",    "flightstatus",   "fromlat",  "fromlong",
                                "tolat",       "tolong",  "statusindicator"};
const char *kReportColumns[] = {"pilotid", "hub",          "starttime",    "endtime",
                                "hours",   "flightnumber", "vatsimflight", "eventflight",
                                "version", "comments"};

std::string Upper(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Value(const TSitePairs &values, const std::string &key) {
  for (const auto &[k, v] : values)
    if (k == key) return v;
  return std::string();
}
} // namespace

TSiteStore::~TSiteStore() {
  if (m_db) sqlite3_close(m_db);
}

void TSiteStore::SetError(const std::string &what) {
  m_error = what + ": " + (m_db ? sqlite3_errmsg(m_db) : "no database");
}

std::string TSiteStore::Error() const {
  std::lock_guard lock(m_mutex);
  return m_error;
}

bool TSiteStore::Open(const std::string &path) {
  std::lock_guard lock(m_mutex);
  if (sodium_init() < 0) {
    m_error = "libsodium could not be initialised";
    return false;
  }
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    SetError("cannot open database " + path);
    return false;
  }
  sqlite3_busy_timeout(m_db, 5000);
  return Exec(kSchema);
}

bool TSiteStore::Exec(const char *sql) {
  char *message = nullptr;
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    m_error = std::string("database error: ") + (message ? message : "unknown");
    sqlite3_free(message);
    return false;
  }
  return true;
}

sqlite3_stmt *TSiteStore::Prepare(const char *sql, const std::vector<std::string> &params) {
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    SetError("cannot prepare statement");
    return nullptr;
  }
  for (std::size_t i = 0; i < params.size(); ++i)
    sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].c_str(),
                      static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
  return stmt;
}

bool TSiteStore::Run(const char *sql, const std::vector<std::string> &params) {
  std::lock_guard lock(m_mutex);
  sqlite3_stmt *stmt = Prepare(sql, params);
  if (!stmt) return false;
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) SetError("cannot run statement");
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

std::vector<TSiteRow> TSiteStore::Query(const char *sql, const std::vector<std::string> &params) {
  std::lock_guard lock(m_mutex);
  std::vector<TSiteRow> rows;
  sqlite3_stmt *stmt = Prepare(sql, params);
  if (!stmt) return rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    TSiteRow row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
      row.emplace_back(
          sqlite3_column_name(stmt, c),
          text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)))
               : std::string());
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rows;
}

bool TSiteStore::AddPilot(const std::string &pilotID, const std::string &password, double hours) {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.c_str(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    std::lock_guard lock(m_mutex);
    m_error = "out of memory while hashing the password";
    return false;
  }
  std::lock_guard lock(m_mutex);
  sqlite3_stmt *stmt = Prepare("INSERT OR REPLACE INTO pilots (pilot_id, password_hash, hours) "
                               "VALUES (?1, ?2, ?3)",
                               {Upper(pilotID), hash});
  if (!stmt) return false;
  sqlite3_bind_double(stmt, 3, hours);
  const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
  if (!ok) SetError("cannot store pilot");
  sqlite3_finalize(stmt);
  return ok;
}

namespace {
std::optional<TSitePilot> PilotFromRow(const TSiteRow &row) {
  TSitePilot pilot;
  pilot.PilotID = row.at(0).second;
  pilot.PasswordHash = row.at(1).second;
  const std::string &hours = row.at(2).second; // SQLite's own text of a REAL, "." separator
  const auto [end, ec] = std::from_chars(hours.data(), hours.data() + hours.size(), pilot.Hours);
  if (ec != std::errc() || end != hours.data() + hours.size()) return std::nullopt;
  return pilot;
}
} // namespace

std::optional<TSitePilot> TSiteStore::FindPilot(const std::string &pilotID) {
  const auto rows = Query("SELECT pilot_id, password_hash, hours FROM pilots WHERE pilot_id = ?1",
                          {Upper(pilotID)});
  if (rows.empty()) return std::nullopt;
  return PilotFromRow(rows.front());
}

std::optional<TSitePilot> TSiteStore::FindPilotByNumber(const std::string &number) {
  if (number.empty()) return std::nullopt;
  const auto rows = Query("SELECT pilot_id, password_hash, hours FROM pilots "
                          "WHERE length(pilot_id) > 3 AND substr(pilot_id, 4) = ?1 "
                          "ORDER BY pilot_id LIMIT 1",
                          {Upper(number)});
  if (rows.empty()) return std::nullopt;
  return PilotFromRow(rows.front());
}

bool TSiteStore::VerifyPassword(const TSitePilot &pilot, const std::string &password) {
  return crypto_pwhash_str_verify(pilot.PasswordHash.c_str(), password.c_str(), password.size()) ==
         0;
}

bool TSiteStore::InsertFlight(const std::string &pilotID, const std::string &flightNumber) {
  return Run("INSERT OR REPLACE INTO live_flights (pilotid, flightnumber, flightstatus) "
             "VALUES (?1, ?2, 'boarding')",
             {pilotID, flightNumber});
}

bool TSiteStore::ChangeFlight(const std::string &pilotID, const TSitePairs &values) {
  std::lock_guard lock(m_mutex);
  if (!Run("INSERT OR IGNORE INTO live_flights (pilotid) VALUES (?1)", {pilotID})) return false;
  std::string sql = "UPDATE live_flights SET updated = datetime('now')";
  std::vector<std::string> params{pilotID};
  for (const char *column : kChangeColumns) {
    params.push_back(Value(values, column));
    sql += std::string(", \"") + column + "\" = ?" + std::to_string(params.size());
  }
  sql += " WHERE pilotid = ?1";
  return Run(sql.c_str(), params);
}

bool TSiteStore::DeleteFlight(const std::string &pilotID) {
  return Run("DELETE FROM live_flights WHERE pilotid = ?1", {pilotID});
}

bool TSiteStore::AddReport(const std::string &pilotID, const TSitePairs &values) {
  std::string sql = "INSERT INTO reports (pilot";
  std::string marks = "?1";
  std::vector<std::string> params{pilotID};
  for (const char *column : kReportColumns) {
    params.push_back(Value(values, column));
    sql += std::string(", ") + column;
    marks += ", ?" + std::to_string(params.size());
  }
  sql += ") VALUES (" + marks + ")";
  return Run(sql.c_str(), params);
}

bool TSiteStore::LogRequest(const std::string &endpoint, const std::string &pairsJson,
                            const std::string &reply) {
  return Run("INSERT INTO requests (endpoint, pairs, reply) VALUES (?1, ?2, ?3)",
             {endpoint, pairsJson, reply});
}

std::vector<TSiteRow> TSiteStore::LiveFlights() {
  return Query("SELECT * FROM live_flights ORDER BY pilotid", {});
}

std::vector<TSiteRow> TSiteStore::Reports() {
  return Query("SELECT * FROM reports ORDER BY id", {});
}

std::vector<TSiteRow> TSiteStore::Requests() {
  return Query("SELECT id, endpoint, pairs, reply, received FROM requests ORDER BY id", {});
}
