#include "TSimServerTestClient.h"

#include <httplib.h>
#include <openssl/evp.h>

namespace {

// Each 3 input bytes become 4 characters, with one extra byte for the terminating NUL that
// EVP_EncodeBlock writes; for example, "a:b" gives a 5-byte buffer, and the string is cut back to
// the returned length of 4.
std::string Base64(const std::string& text) {
  std::string encoded((text.size() + 2) / 3 * 4 + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  encoded.resize(static_cast<std::size_t>(length));
  return encoded;
}

}  // namespace

TSimServerTestClient::TSimServerTestClient(int port, const std::filesystem::path& caFile, int readTimeoutS)
    : Client(std::make_unique<httplib::SSLClient>("127.0.0.1", port)) {
  Client->set_ca_cert_path(caFile.c_str());
  // The server's chain must lead to caFile, so a server certified by any other CA fails the
  // handshake and Post sees no result.
  Client->enable_server_certificate_verification(true);
  // The timeout is readTimeoutS seconds plus 0 microseconds; a reply slower than that ends as no
  // result, so Status stays -1.
  Client->set_read_timeout(readTimeoutS, 0);
}

// Defined here rather than in the header because the header only forward-declares
// httplib::SSLClient, and unique_ptr needs the complete type to delete it.
TSimServerTestClient::~TSimServerTestClient() = default;

TServerAnswer TSimServerTestClient::Post(const std::string& path, const std::string& body,
                                         const std::string& authorization) {
  httplib::Headers headers;
  if (!authorization.empty()) headers.emplace("Authorization", authorization);
  const httplib::Result result = Client->Post(path.c_str(), headers, body, "application/json");
  TServerAnswer answer;
  // No result means no connection, a refused certificate or a timeout, and the default Status -1
  // reports all three.
  if (!result) return answer;
  answer.Status = result->status;
  answer.Body = result->body;
  // Empty when the reply carries no Location header.
  answer.Location = result->get_header_value("Location");
  answer.Json = ParseJson(answer.Body);
  return answer;
}

TServerAnswer TSimServerTestClient::GetToken(const std::string& login, const std::string& password) {
  // Login and password are joined by the first colon, so a password that itself contains colons
  // still forms one credential string.
  return Post("/gettoken", "", "Basic " + Base64(login + ":" + password));
}

TServerAnswer TSimServerTestClient::Refresh(const std::string& login, const std::string& refreshToken) {
  TSimJson body = JsonObject();
  body.Add("client_id", JsonString(login)).Add("refresh_token", JsonString(refreshToken));
  // A refresh carries no Authorization header; the client is named only by client_id in the JSON
  // body.
  return Post("/refreshtoken", WriteJson(body), "");
}

TServerAnswer TSimServerTestClient::Send(std::int64_t deviceId, const std::string& line,
                                         const std::string& accessToken) {
  TSimJson command = JsonObject();
  command.Add("command", JsonString(line));
  TSimJson device = JsonObject();
  device.Add("device_id", JsonNumber(deviceId)).Add("commands", JsonArray({command}));
  TSimJson body = JsonObject();
  body.Add("devices", JsonArray({device}));
  // Device requests use the "Token " scheme; the server-test file shows that "Bearer" and "Basic"
  // with the same token are refused.
  return Post("/devices/add/commandrequest", WriteJson(body), "Token " + accessToken);
}

TServerAnswer TSimServerTestClient::Status(std::int64_t deviceId, std::int64_t queryId,
                                           const std::string& accessToken) {
  TSimJson query = JsonObject();
  query.Add("query_id", JsonNumber(queryId));
  TSimJson device = JsonObject();
  device.Add("device_id", JsonNumber(deviceId)).Add("queries", JsonArray({query}));
  TSimJson body = JsonObject();
  body.Add("devices", JsonArray({device}));
  return Post("/devices/get/commandrequeststatus", WriteJson(body), "Token " + accessToken);
}

std::string AccessTokenOf(const TServerAnswer& answer) {
  const TSimJson* token = answer.Json ? answer.Json->Find("access_token") : nullptr;
  return token && token->Kind == TSimJson::String ? token->Text : "";
}
