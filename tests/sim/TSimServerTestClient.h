#pragma once
// A small HTTPS client for the stand-in server's tests: the four exchanges as the configurator makes them,
// with certificate and host-name checks against the test CA.

#include "SimJson.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace httplib {
class SSLClient;
}

struct TServerAnswer {
  int Status = -1;  // -1: no HTTP answer (no connection, certificate refused, time-out)
  std::string Body;
  std::string Location;
  std::optional<TSimJson> Json;  // the body, when it is JSON
};

class TSimServerTestClient {
 public:
  TSimServerTestClient(int port, const std::filesystem::path& caFile, int readTimeoutS = 30);
  ~TSimServerTestClient();

  TServerAnswer GetToken(const std::string& login, const std::string& password);
  TServerAnswer Refresh(const std::string& login, const std::string& refreshToken);
  // One command line for one device, and the status of one query.
  TServerAnswer Send(std::int64_t deviceId, const std::string& line, const std::string& accessToken);
  TServerAnswer Status(std::int64_t deviceId, std::int64_t queryId, const std::string& accessToken);
  // Any POST; no "Authorization" header when `authorization` is empty.
  TServerAnswer Post(const std::string& path, const std::string& body, const std::string& authorization);

 private:
  std::unique_ptr<httplib::SSLClient> Client;
};

// The "access_token" of a token reply; empty when there is none.
std::string AccessTokenOf(const TServerAnswer& answer);
