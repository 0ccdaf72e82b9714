#pragma once
// The reference airline web site's endpoints: login, status requests, the timetable document,
// a read-only live page and a JSON view of what was stored. The handlers are plain functions of
// the request body so that they can be reasoned about without a socket; Register wires them to
// a cpp-httplib server, whose connection threads call them (the store is thread-safe).

#include <string>

#include "SiteStore.h"

namespace httplib {
class Server;
}

struct TSiteConfig {
  std::string TimetablePath;                       // served byte for byte; its MD5 goes into logins
  std::string MinimumVersion = "0003000000000000"; // lowest program version accepted
  std::string LatestVersion = "0003000000010002";  // newest program version offered
};

struct TSiteReply {
  int Status = 200;
  std::string Body;
  std::string ContentType = "text/plain; charset=windows-1252";
};

// Splits an application/x-www-form-urlencoded body into its pairs, in order, decoding "%XX" and
// "+"; values are taken as single-byte code page text and returned in UTF-8. False with error
// (naming the pair) for a pair without "=".
bool DecodeFormBody(const std::string &body, TSitePairs &pairs, std::string &error);

class TSiteServer {
public:
  TSiteServer(TSiteStore &store, TSiteConfig config);

  TSiteReply HandleLogin(const std::string &body);
  TSiteReply HandleStatus(const std::string &body);
  TSiteReply HandleTimetable();
  TSiteReply HandleLivePage();
  TSiteReply HandleRequestsLog();
  TSiteReply HandleState();

  void Register(httplib::Server &server);

  // Upper-case hex MD5 of the timetable document; empty when it cannot be read.
  std::string TimetableDigest() const;

private:
  TSiteReply Logged(const std::string &endpoint, const TSitePairs &pairs, TSiteReply reply);

  TSiteStore &m_store;
  TSiteConfig m_config;
};
