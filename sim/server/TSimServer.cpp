#include "TSimServer.h"

#include "RemoteFrame.h"
#include "SimJson.h"
#include "TSimRemoteDevice.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// Each token is built from this many bytes taken from RAND_bytes and passed to EncodeHex.
constexpr std::size_t TokenBytes = 32;
// Every accepted command line must begin with this text; AddCommandRequest answers "error" for a
// device entry with any command lacking it.
constexpr std::string_view CommandPrefix = "S485=";
// An idle kept-alive connection holds a server thread this long, and so bounds how long Stop waits for it.
constexpr time_t KeepAliveS = 1;
// Stop waits for the listener to come up at most this long, so it never misses a server that is about to run.
constexpr auto ListenerStartLimit = std::chrono::seconds(5);

// What an access token, the key in AccessTokens, grants: the login it was issued to, and the time
// from which Authorized refuses it.
struct TAccessToken {
  std::string Login;
  TClock::time_point Expiry;
};

// The login must match the client_id of a refresh, and AccessToken names the access token erased
// together with this one.
struct TRefreshToken {
  std::string Login;
  TClock::time_point Expiry;
  std::string AccessToken;  // dropped together with this refresh token
};

// One command line of a query and its outcome; Ok and Reply mean nothing while Completed is still
// false.
struct TCommandRun {
  std::string Line;
  bool Completed = false;
  bool Ok = false;
  std::string Reply;
};

// The lines accepted for one device entry of one request, held under its query id; Due is
// acceptance time plus ReplyDelayMs.
struct TQuery {
  std::int64_t DeviceId = 0;
  TClock::time_point Due;
  std::vector<TCommandRun> Commands;
};

// Throws rather than issuing a token when RAND_bytes cannot fill the buffer.
std::string NewToken() {
  std::uint8_t bytes[TokenBytes];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a token");
  return EncodeHex(bytes);
}

// Lengths are compared first because CRYPTO_memcmp needs equal sizes; the bytes are then compared
// in a time that does not depend on where they first differ.
bool SameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// "Basic <base64 of login:password>" taken apart; nothing when the header is not that.
std::optional<std::pair<std::string, std::string>> BasicCredentials(const std::string& header) {
  constexpr std::string_view Scheme = "Basic ";
  if (!header.starts_with(Scheme)) return std::nullopt;
  const std::string encoded = header.substr(Scheme.size());
  // Base64 comes in groups of four characters, each decoding to three bytes, so any other length
  // is refused; 8 characters give a 6-byte buffer.
  if (encoded.empty() || encoded.size() % 4 != 0) return std::nullopt;
  std::string decoded(encoded.size() / 4 * 3, '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                      reinterpret_cast<const unsigned char*>(encoded.data()), static_cast<int>(encoded.size()));
  // A negative length means the text holds characters outside base64.
  if (length < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  const std::size_t padding = encoded.ends_with("==") ? 2 : encoded.ends_with('=') ? 1 : 0;
  // For example, a single 4-character group ending in "==" reports 3 bytes, of which only 1 is
  // kept.
  decoded.resize(static_cast<std::size_t>(length) - padding);
  // The split is at the first colon, so a password may contain colons while a login may not; no
  // colon at all means no credentials.
  const std::size_t colon = decoded.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return std::make_pair(decoded.substr(0, colon), decoded.substr(colon + 1));
}

// The body of every refusal and of the replacing faults: an object with a single "detail" string.
TSimJson Detail(const char* text) {
  TSimJson reply = JsonObject();
  reply.Add("detail", JsonString(text));
  return reply;
}

// The request's "devices" array; nullptr when the body is not {"devices": [...]}.
const TSimJson* DevicesOf(const std::optional<TSimJson>& body) {
  const TSimJson* devices = body ? body->Find("devices") : nullptr;
  return devices && devices->Kind == TSimJson::Array ? devices : nullptr;
}

void SetJson(httplib::Response& response, int status, const TSimJson& reply) {
  response.status = status;
  response.set_content(WriteJson(reply), "application/json");
}

// Relabels a number as a string through its Kind alone; null and values of other kinds are left as
// they are.
void TurnToString(TSimJson* value) {
  if (value && value->Kind == TSimJson::Number) value->Kind = TSimJson::String;
}

// Port of one end of socket fd, with getsockname or getpeername passed as name; 0 when the call
// fails or the socket is not IPv4.
std::uint16_t PortOf(int fd, int (*name)(int, sockaddr*, socklen_t*)) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (name(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET) return 0;
  return ntohs(address.sin_port);
}

// Closes the connection `request` came on, without a reply. httplib does not hand out the socket, but it is the one
// socket of this process with these two ends; httplib's own writes to it then fail and it closes it.
void DropConnection(const httplib::Request& request) {
  // The error code keeps a failing listing from throwing; the loop then finds nothing and the
  // connection stays open.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    int fd = -1;
    // Entries whose names are not numbers are skipped.
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{}) continue;
    // The local port alone is shared by every connection to the server; the client's port tells
    // them apart, and the listening socket has no peer at all.
    if (PortOf(fd, getsockname) == request.local_port && PortOf(fd, getpeername) == request.remote_port) {
      // shutdown rather than close leaves the descriptor to httplib, which still owns it and
      // closes it later.
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

// Writing to a connection the client (or DropConnection) has closed raises SIGPIPE, which would end the whole
// process; the server's threads inherit this mask from the listener, so the write just fails.
void BlockBrokenPipeSignal() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  // Only the calling thread's mask changes, together with whatever threads it creates afterwards.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace

// All server state behind one Lock; Devices and Options are written only in Start, before the
// threads exist, and some readers use them without the lock.
struct TSimServer::TImpl {
  using THandler = int (TImpl::*)(const httplib::Request&, TSimJson&);

  TSimServerOptions Options;
  std::map<std::int64_t, std::unique_ptr<TSimRemoteDevice>> Devices;  // fixed once Start has run
  std::unique_ptr<httplib::SSLServer> Http;
  std::thread Listener;
  std::thread Runner;  // runs accepted command lines when they fall due
  // The port actually bound, so with Port 0 in the options it holds the port that was chosen; the
  // redirect's Location uses it too.
  int BoundPort = 0;

  // Mutable so that the const accessors can lock it.
  mutable std::mutex Lock;
  std::condition_variable Wake;  // Stop or a new query; the runner and stalled requests wait on it
  // Both flags only ever go from false to true: Start is one-shot, and Stop does its work once.
  bool Started = false;
  bool Stopping = false;
  // Why Start failed, read through ErrorText.
  std::string Error;
  // Per path, faults in the order QueueFault added them; each request to that path takes at most
  // one.
  std::map<std::string, std::deque<TSimServerFault>> Faults;
  std::map<std::string, TAccessToken> AccessTokens;
  std::map<std::string, TRefreshToken> RefreshTokens;
  // Queries stay here after they have run, so their status can still be asked for; nothing in this
  // code removes them.
  std::map<std::int64_t, TQuery> Queries;
  std::deque<std::int64_t> DueOrder;  // queries not yet run; one reply delay for all keeps them in due order
  // Counts up by one for each accepted device entry and is never reused.
  std::int64_t NextQueryId = FirstQueryId;
  // Grows by the number of lines of each query the runner finishes.
  std::uint64_t LinesRun = 0;
  std::map<std::string, int> Received;  // requests by path

  // A queued fault either replaces the answer before the handler runs, or lets the handler act
  // first (tokens issued, queries queued) and then keeps the reply from arriving or alters its 200
  // body.
  void Serve(const std::string& path, THandler handler) {
    Http->Post(path, [this, path, handler](const httplib::Request& request, httplib::Response& response) {
      // Called first so that every request is counted, faulted or not.
      const std::optional<TSimServerFault> fault = TakeFault(path);
      if (fault && AnswerFault(*fault, path, response)) return;
      TSimJson reply;
      const int status = (this->*handler)(request, reply);
      if (fault && SpoilDelivery(*fault, request, response)) return;
      // Only a successful answer is altered; a refusal with a fault queued goes out as the handler
      // built it.
      if (status == 200 && fault) Spoil(reply, *fault);
      SetJson(response, status, reply);
    });
  }

  std::optional<TSimServerFault> TakeFault(const std::string& path) {
    std::lock_guard<std::mutex> guard(Lock);
    ++Received[path];
    const auto queued = Faults.find(path);
    if (queued == Faults.end() || queued->second.empty()) return std::nullopt;
    const TSimServerFault fault = queued->second.front();
    queued->second.pop_front();
    return fault;
  }

  // The faults that replace the answer; false for those that spoil the normal one.
  bool AnswerFault(TSimServerFault fault, const std::string& path, httplib::Response& response) {
    switch (fault) {
      case SimServerFaultUnauthorized: SetJson(response, 401, Detail("Invalid token.")); return true;
      case SimServerFaultServerError: SetJson(response, 500, Detail("Server error.")); return true;
      case SimServerFaultStall: {
        std::unique_lock<std::mutex> lock(Lock);
        // Holds this server thread until Stop sets Stopping or StallLimitS passes; the predicate
        // makes spurious wakeups wait again.
        Wake.wait_for(lock, std::chrono::seconds(StallLimitS), [this] { return Stopping; });
        SetJson(response, 504, Detail("Stalled."));
        return true;
      }
      case SimServerFaultMalformedJson:
        response.status = 200;
        // The object is cut off midway, so the body does not parse as JSON.
        response.set_content(R"({"devices": [{"device_id": 1, "result": "ok", )", "application/json");
        return true;
      case SimServerFaultRedirect:
        response.status = 302;
        response.set_header("Location", "https://127.0.0.2:" + std::to_string(BoundPort) + path);
        return true;
      // Every other fault is left for after the handler has run.
      default: return false;
    }
  }

  // The faults that keep the client from hearing an answer the server has already acted on (tokens issued,
  // command queued); false for the rest.
  bool SpoilDelivery(TSimServerFault fault, const httplib::Request& request, httplib::Response& response) {
    switch (fault) {
      case SimServerFaultDropConnection: DropConnection(request); return true;
      case SimServerFaultTrickle: Trickle(response); return true;
      default: return false;
    }
  }

  // Replaces the reply with a chunked body of single blanks, one per TrickleIntervalMs, until Stop
  // or StallLimitS from now; with 100 ms and 60 s that is about 600 blanks.
  void Trickle(httplib::Response& response) {
    const TClock::time_point end = TClock::now() + std::chrono::seconds(StallLimitS);
    response.status = 200;
    response.set_chunked_content_provider("application/json", [this, end](std::size_t, httplib::DataSink& sink) {
      std::unique_lock<std::mutex> lock(Lock);
      if (Stopping || TClock::now() >= end) {
        lock.unlock();
        sink.done();
        return true;
      }
      // The lock is dropped around the write, which can block on the client, so Stop and the other
      // handlers are not held up meanwhile.
      lock.unlock();
      // A failed write, as after the client hangs up, makes the provider report failure and ends
      // the body.
      if (!sink.write(" ", 1)) return false;
      lock.lock();
      // Waiting on Wake rather than sleeping lets Stop cut the pause short.
      Wake.wait_for(lock, std::chrono::milliseconds(TrickleIntervalMs), [this] { return Stopping; });
      return true;
    });
  }

  // Token replies have no "devices" key, which is how the two reply shapes are told apart.
  static void Spoil(TSimJson& reply, TSimServerFault fault) {
    TSimJson* devices = reply.Find("devices");
    const bool tokens = devices == nullptr;
    switch (fault) {
      case SimServerFaultOtherDevice:
        if (devices)
          for (TSimJson& device : devices->Items)
            if (TSimJson* id = device.Find("device_id")) *id = JsonNumber(id->AsInt64().value_or(0) + 1);
        break;
      case SimServerFaultMissingKeys:
        if (tokens) {
          // Rebuilds the object from its parallel Keys and Items without access_token, keeping the
          // other keys in their order.
          TSimJson stripped = JsonObject();
          for (std::size_t i = 0; i < reply.Keys.size(); ++i)
            if (reply.Keys[i] != "access_token") stripped.Add(reply.Keys[i], reply.Items[i]);
          reply = stripped;
        } else {
          // Each device entry keeps only its device_id; result, query_id and the rest are dropped.
          for (TSimJson& device : devices->Items) {
            TSimJson stripped = JsonObject();
            if (const TSimJson* id = device.Find("device_id")) stripped.Add("device_id", *id);
            device = stripped;
          }
        }
        break;
      case SimServerFaultIllTyped:
        if (tokens) {
          TurnToString(reply.Find("expires_in"));
        } else {
          for (TSimJson& device : devices->Items) {
            TurnToString(device.Find("query_id"));
            if (TSimJson* queries = device.Find("queries"))
              for (TSimJson& query : queries->Items) TurnToString(query.Find("query_id"));
          }
        }
        break;
      default: break;
    }
  }

  // Called with Lock held.
  void IssueTokens(const std::string& login, TSimJson& reply) {
    // Both expiries count from the same moment, and the refresh token records its access token so
    // that a refresh can erase both.
    const TClock::time_point now = TClock::now();
    const std::string access = NewToken();
    const std::string refresh = NewToken();
    AccessTokens[access] = {login, now + std::chrono::seconds(Options.AccessLifetimeS)};
    RefreshTokens[refresh] = {login, now + std::chrono::seconds(Options.RefreshLifetimeS), access};
    reply = JsonObject();
    reply.Add("access_token", JsonString(access));
    reply.Add("refresh_token", JsonString(refresh));
    // The configured access lifetime in seconds, 3600 by default.
    reply.Add("expires_in", JsonNumber(Options.AccessLifetimeS));
  }

  // The password check runs before the lock is taken, since Options.Users is only written in
  // Start.
  int GetToken(const httplib::Request& request, TSimJson& reply) {
    const auto credentials = BasicCredentials(request.get_header_value("Authorization"));
    const auto user = credentials ? Options.Users.find(credentials->first) : Options.Users.end();
    // An unknown login, a missing header and a wrong password all get the same 401.
    if (user == Options.Users.end() || !SameSecret(user->second, credentials->second)) {
      reply = Detail("Invalid login or password.");
      return 401;
    }
    std::lock_guard<std::mutex> guard(Lock);
    IssueTokens(user->first, reply);
    return 200;
  }

  int RefreshToken(const httplib::Request& request, TSimJson& reply) {
    const std::optional<TSimJson> body = ParseJson(request.body);
    const TSimJson* client = body ? body->Find("client_id") : nullptr;
    const TSimJson* token = body ? body->Find("refresh_token") : nullptr;
    // Both fields must be present and be strings; otherwise a 400 is returned before the lock is
    // taken.
    if (!client || !token || client->Kind != TSimJson::String || token->Kind != TSimJson::String) {
      reply = Detail("Expected client_id and refresh_token.");
      return 400;
    }
    std::lock_guard<std::mutex> guard(Lock);
    const auto known = RefreshTokens.find(token->Text);
    // The token must be known, unexpired (a token exactly at its expiry counts as expired) and
    // issued to the login given as client_id.
    if (known == RefreshTokens.end() || known->second.Expiry <= TClock::now() ||
        known->second.Login != client->Text) {
      reply = Detail("Invalid refresh token.");
      return 401;
    }
    // A refresh replaces both tokens: the old pair stops working at once.
    AccessTokens.erase(known->second.AccessToken);
    RefreshTokens.erase(known);
    // The new pair goes to the same login.
    IssueTokens(client->Text, reply);
    return 200;
  }

  // Only the "Token " scheme is accepted, and the rest of the header must be an unexpired access
  // token.
  bool Authorized(const httplib::Request& request) {
    constexpr std::string_view Scheme = "Token ";
    const std::string header = request.get_header_value("Authorization");
    if (!header.starts_with(Scheme)) return false;
    std::lock_guard<std::mutex> guard(Lock);
    const auto known = AccessTokens.find(header.substr(Scheme.size()));
    // An expired token stays in the map but is refused.
    return known != AccessTokens.end() && known->second.Expiry > TClock::now();
  }

  // The two device requests: 0 with the body and its "devices" array, else the refusal's status and reply.
  int RefuseUnlessDevices(const httplib::Request& request, std::optional<TSimJson>& body, const TSimJson*& devices,
                          TSimJson& reply) {
    if (!Authorized(request)) {
      reply = Detail("Invalid token.");
      return 401;
    }
    // The body is parsed only once the token is accepted, so an unauthorized request gets 401
    // whatever its body holds.
    body = ParseJson(request.body);
    devices = DevicesOf(body);
    if (!devices) {
      reply = Detail("Expected devices.");
      return 400;
    }
    return 0;
  }

  int AddCommandRequest(const httplib::Request& request, TSimJson& reply) {
    std::optional<TSimJson> body;
    const TSimJson* devices = nullptr;
    // A nonzero status means reply already holds the refusal.
    if (const int refused = RefuseUnlessDevices(request, body, devices, reply)) return refused;
    // Checked whole before anything is queued, so a refused request leaves no query behind.
    for (const TSimJson& device : devices->Items) {
      const TSimJson* id = device.Find("device_id");
      const TSimJson* commands = device.Find("commands");
      // In every entry, device_id must read as a 64-bit integer and commands must be an array.
      if (!id || !id->AsInt64() || !commands || commands->Kind != TSimJson::Array) {
        reply = Detail("Expected device_id and commands.");
        return 400;
      }
    }
    reply = JsonObject();
    // The answers follow the request's device entries in the same order.
    TSimJson& answers = reply.Add("devices", JsonArray()).Items.back();
    // One lock covers the whole batch, so the runner sees either all of its queries or none.
    std::lock_guard<std::mutex> guard(Lock);
    for (const TSimJson& device : devices->Items) {
      const std::optional<std::int64_t> deviceId = device.Find("device_id")->AsInt64();
      const TSimJson* commands = device.Find("commands");
      TQuery query;
      query.DeviceId = *deviceId;
      TSimJson echoed = JsonArray();
      // An entry is accepted only for a configured device with at least one command, every one of
      // them a string starting with CommandPrefix; one bad command refuses the entry, and it gets
      // no query id.
      bool accepted = Devices.contains(*deviceId) && !commands->Items.empty();
      for (const TSimJson& command : commands->Items) {
        const TSimJson* line = command.Find("command");
        if (!line || line->Kind != TSimJson::String || !line->Text.starts_with(CommandPrefix)) {
          accepted = false;
          // Later commands are still collected, but with accepted false the query is discarded
          // when this entry ends.
          continue;
        }
        TCommandRun run;
        run.Line = line->Text;
        query.Commands.push_back(std::move(run));
        echoed.Items.push_back(JsonObject().Add("command", JsonString(line->Text)));
      }
      TSimJson answer = JsonObject();
      answer.Add("device_id", JsonNumber(*deviceId));
      answer.Add("result", JsonString(accepted ? "ok" : "error"));
      if (accepted) {
        // Ids go only to accepted entries, so refused entries leave no gaps in the numbering.
        const std::int64_t queryId = NextQueryId++;
        // Every query gets the same delay, so appending to DueOrder keeps it sorted by Due.
        query.Due = TClock::now() + std::chrono::milliseconds(Options.ReplyDelayMs);
        Queries.emplace(queryId, std::move(query));
        DueOrder.push_back(queryId);
        answer.Add("query_id", JsonNumber(queryId));
        answer.Add("commands", std::move(echoed));
      }
      answers.Items.push_back(std::move(answer));
    }
    // Wakes the runner, which may be waiting on an empty DueOrder or on a later Due.
    Wake.notify_all();
    return 200;
  }

  int GetCommandRequestStatus(const httplib::Request& request, TSimJson& reply) {
    std::optional<TSimJson> body;
    const TSimJson* devices = nullptr;
    if (const int refused = RefuseUnlessDevices(request, body, devices, reply)) return refused;
    reply = JsonObject();
    TSimJson& answers = reply.Add("devices", JsonArray()).Items.back();
    // Entries are checked as they are answered, so a bad entry anywhere turns the whole reply into
    // that 400.
    std::lock_guard<std::mutex> guard(Lock);
    for (const TSimJson& device : devices->Items) {
      const TSimJson* id = device.Find("device_id");
      const TSimJson* queries = device.Find("queries");
      const std::optional<std::int64_t> deviceId = id ? id->AsInt64() : std::nullopt;
      if (!deviceId || !queries || queries->Kind != TSimJson::Array) {
        reply = Detail("Expected device_id and queries.");
        return 400;
      }
      // "ok" needs a configured device and every asked id to exist and belong to it; ids that fail
      // are left out of "queries".
      bool allKnown = Devices.contains(*deviceId);
      TSimJson found = JsonArray();
      for (const TSimJson& asked : queries->Items) {
        const TSimJson* queryIdValue = asked.Find("query_id");
        const std::optional<std::int64_t> queryId = queryIdValue ? queryIdValue->AsInt64() : std::nullopt;
        const auto query = queryId ? Queries.find(*queryId) : Queries.end();
        // A query of another device counts as unknown here.
        if (query == Queries.end() || query->second.DeviceId != *deviceId) {
          allKnown = false;
          continue;
        }
        TSimJson runs = JsonArray();
        for (const TCommandRun& run : query->second.Commands) {
          TSimJson entry = JsonObject();
          entry.Add("status", JsonString(run.Completed ? "completed" : "pending"));
          entry.Add("query", JsonString(run.Line));
          // Empty while pending, then "ok" or "error" by whether the device gave a reply.
          entry.Add("result", JsonString(!run.Completed ? "" : run.Ok ? "ok" : "error"));
          entry.Add("reply", JsonString(run.Reply));
          runs.Items.push_back(std::move(entry));
        }
        found.Items.push_back(JsonObject().Add("query_id", JsonNumber(*queryId)).Add("commands", std::move(runs)));
      }
      TSimJson answer = JsonObject();
      answer.Add("device_id", JsonNumber(*deviceId));
      answer.Add("result", JsonString(allKnown ? "ok" : "error"));
      answer.Add("queries", std::move(found));
      answers.Items.push_back(std::move(answer));
    }
    return 200;
  }

  // Runs due queries one at a time, in DueOrder order, on the runner thread until Stopping is set.
  void RunQueries() {
    std::unique_lock<std::mutex> lock(Lock);
    while (!Stopping) {
      if (DueOrder.empty()) {
        // Woken by AddCommandRequest or Stop; the loop then checks both again.
        Wake.wait(lock);
        continue;
      }
      const std::int64_t queryId = DueOrder.front();
      TQuery& query = Queries.at(queryId);
      if (TClock::now() < query.Due) {
        // A new query can wake this early; the front keeps the earliest Due, so the loop simply
        // checks it again.
        Wake.wait_until(lock, query.Due);
        continue;
      }
      DueOrder.pop_front();
      // The copy runs without the lock, and status requests meanwhile still see every line of this
      // query as pending.
      std::vector<TCommandRun> runs = query.Commands;
      // Only configured devices get queries, so the lookup finds one, and Devices is not changed
      // after Start.
      TSimRemoteDevice& device = *Devices.at(query.DeviceId);
      lock.unlock();
      for (TCommandRun& run : runs) {
        // An empty result from RunLine counts as a failed line with an empty reply.
        const std::optional<std::string> reply = device.RunLine(run.Line);
        run.Completed = true;
        run.Ok = reply.has_value();
        run.Reply = reply.value_or("");
      }
      lock.lock();
      // All lines of the query become completed at once, after the last one has run.
      Queries.at(queryId).Commands = std::move(runs);
      // A query of three lines adds 3.
      LinesRun += Queries.at(queryId).Commands.size();
    }
  }
};

TSimServer::TSimServer() : Impl(std::make_unique<TImpl>()) {}

// Stop returns at once when the server never started.
TSimServer::~TSimServer() { Stop(); }

bool TSimServer::Start(const TSimServerOptions& options) {
  TImpl& impl = *Impl;
  std::unique_lock<std::mutex> lock(impl.Lock);
  // A second Start fails and leaves the running server as it is.
  if (impl.Started) {
    impl.Error = "the server has already been started";
    return false;
  }
  impl.Options = options;
  // An empty address list becomes one sensor at address 1.
  for (const auto& [deviceId, addresses] : options.Devices)
    impl.Devices[deviceId] =
        std::make_unique<TSimRemoteDevice>(addresses.empty() ? std::vector<std::uint8_t>{1} : addresses);
  impl.Http = std::make_unique<httplib::SSLServer>(options.CertFile.c_str(), options.KeyFile.c_str());
  // A certificate or key httplib cannot use makes Start return false with Started still false.
  if (!impl.Http->is_valid()) {
    impl.Error =
        "cannot use the certificate " + options.CertFile.string() + " with the key " + options.KeyFile.string();
    return false;
  }
  impl.Http->set_keep_alive_timeout(KeepAliveS);
  impl.Serve("/gettoken", &TImpl::GetToken);
  impl.Serve("/refreshtoken", &TImpl::RefreshToken);
  impl.Serve("/devices/add/commandrequest", &TImpl::AddCommandRequest);
  impl.Serve("/devices/get/commandrequeststatus", &TImpl::GetCommandRequestStatus);
  // With Port 0, httplib picks a free port and returns it; otherwise the requested port is
  // recorded only when binding succeeds.
  if (options.Port == 0) {
    impl.BoundPort = impl.Http->bind_to_any_port("127.0.0.1");
  } else if (impl.Http->bind_to_port("127.0.0.1", options.Port)) {
    impl.BoundPort = options.Port;
  }
  // A failed bind_to_any_port gives a negative port, folded here into 0 so that Port reads 0.
  if (impl.BoundPort <= 0) {
    impl.BoundPort = 0;
    impl.Error = "cannot listen on 127.0.0.1:" + std::to_string(options.Port);
    return false;
  }
  // Set before the threads start, so any Stop from here on joins them.
  impl.Started = true;
  impl.Listener = std::thread([&impl] {
    // Done in the listener thread before httplib starts its worker threads, which inherit the
    // mask.
    BlockBrokenPipeSignal();
    impl.Http->listen_after_bind();
  });
  impl.Runner = std::thread([&impl] { impl.RunQueries(); });
  // Unlocked before waiting, since the runner needs Lock to get going.
  lock.unlock();
  // The socket already takes connections; this only makes sure a Stop right away reaches a running listener.
  const TClock::time_point limit = TClock::now() + ListenerStartLimit;
  while (!impl.Http->is_running() && TClock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void TSimServer::Stop() {
  TImpl& impl = *Impl;
  {
    std::lock_guard<std::mutex> guard(impl.Lock);
    // Returns when the server never started or is already stopping, so the destructor's call after
    // an explicit Stop does nothing.
    if (!impl.Started || impl.Stopping) return;
    impl.Stopping = true;
  }
  // Notified outside the lock; it wakes the runner and any stalled or trickling request.
  impl.Wake.notify_all();
  // Ends httplib's listening loop, so listen_after_bind returns and the listener thread can be
  // joined.
  impl.Http->stop();
  if (impl.Listener.joinable()) impl.Listener.join();
  if (impl.Runner.joinable()) impl.Runner.join();
}

int TSimServer::Port() const {
  std::lock_guard<std::mutex> guard(Impl->Lock);
  return Impl->BoundPort;
}

std::string TSimServer::ErrorText() const {
  std::lock_guard<std::mutex> guard(Impl->Lock);
  return Impl->Error;
}

// New faults go after any already queued for the path; a count of 0 or less adds none.
void TSimServer::QueueFault(const std::string& path, TSimServerFault fault, int count) {
  std::lock_guard<std::mutex> guard(Impl->Lock);
  for (int i = 0; i < count; ++i) Impl->Faults[path].push_back(fault);
}

TSimSensor& TSimServer::Sensor(std::int64_t deviceId, std::uint8_t address) {
  std::lock_guard<std::mutex> guard(Impl->Lock);
  const auto device = Impl->Devices.find(deviceId);
  // The lock covers only the lookup; the caller uses the returned sensor afterwards without it.
  TSimSensor* sensor = device == Impl->Devices.end() ? nullptr : device->second->FindSensor(address);
  if (!sensor)
    throw std::out_of_range("no simulated sensor at address " + std::to_string(address) + " of device " +
                            std::to_string(deviceId));
  return *sensor;
}

std::uint64_t TSimServer::LinesRun() const {
  std::lock_guard<std::mutex> guard(Impl->Lock);
  return Impl->LinesRun;
}

int TSimServer::RequestsReceived(const std::string& path) const {
  std::lock_guard<std::mutex> guard(Impl->Lock);
  const auto received = Impl->Received.find(path);
  // A path never requested reads 0.
  return received == Impl->Received.end() ? 0 : received->second;
}
