#pragma once
// The reference site's storage in one SQLite file: pilots (password hashes only), live flights,
// filed reports and a log of every request received. One connection guarded by a mutex, so the
// server's connection threads may call any operation. SQL only with bound parameters.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct TSitePilot {
  std::string PilotID; // upper case
  std::string PasswordHash;
  double Hours = 0.0;
};

// One column name and value of a stored row, in column order.
using TSiteRow = std::vector<std::pair<std::string, std::string>>;
using TSitePairs = std::vector<std::pair<std::string, std::string>>;

class TSiteStore {
public:
  TSiteStore() = default;
  ~TSiteStore();
  TSiteStore(const TSiteStore &) = delete;
  TSiteStore &operator=(const TSiteStore &) = delete;

  // Opens (creating when needed) the database and its tables; false with Error() on failure.
  bool Open(const std::string &path);
  std::string Error() const;

  // Adds or replaces a pilot; the password is hashed here (libsodium crypto_pwhash_str).
  bool AddPilot(const std::string &pilotID, const std::string &password, double hours);
  std::optional<TSitePilot> FindPilot(const std::string &pilotID);
  // The pilot whose ID, from its fourth character on, equals number (case-insensitive).
  std::optional<TSitePilot> FindPilotByNumber(const std::string &number);
  static bool VerifyPassword(const TSitePilot &pilot, const std::string &password);

  // Live flights: insert starts (or restarts) a pilot's entry, change updates it (creating it
  // when missing), remove withdraws it.
  bool InsertFlight(const std::string &pilotID, const std::string &flightNumber);
  bool ChangeFlight(const std::string &pilotID, const TSitePairs &values);
  bool DeleteFlight(const std::string &pilotID);
  bool AddReport(const std::string &pilotID, const TSitePairs &values);

  // Every request in arrival order: endpoint, the decoded pairs as JSON, the reply.
  bool LogRequest(const std::string &endpoint, const std::string &pairsJson,
                  const std::string &reply);

  std::vector<TSiteRow> LiveFlights();
  std::vector<TSiteRow> Reports();
  std::vector<TSiteRow> Requests();

private:
  bool Exec(const char *sql);
  // A prepared statement with params bound as text ?1, ?2, ...; null (Error set) on failure.
  sqlite3_stmt *Prepare(const char *sql, const std::vector<std::string> &params);
  bool Run(const char *sql, const std::vector<std::string> &params);
  std::vector<TSiteRow> Query(const char *sql, const std::vector<std::string> &params);
  void SetError(const std::string &what);

  sqlite3 *m_db = nullptr;
  mutable std::recursive_mutex m_mutex; // connection threads share the database and m_error
  std::string m_error;
};
