#include "platform/net/CurlHTTPTransport.hpp"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace vesk::platform {

namespace {

using Kind = HTTPTransportError::Kind;
using std::chrono::steady_clock;

void startCurl() {
  // Thread-safe in the libcurl this builds against; done once, before the
  // first handle.
  static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (started != CURLE_OK) throw HTTPTransportError(Kind::unreachable, started, "libcurl could not start");
}

bool isTokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return headerNamesEqual(a, b); }

void checkRequest(const HTTPRequest& request, std::chrono::nanoseconds timeout) {
  if (!request.url) throw HTTPTransportError::invalidRequest("the request has no URL");
  // A URL value of any scheme but "file" has a host: reading it (a parse of
  // the whole URL) waits for a new connection's chain check.
  if (!equalsIgnoringCase(request.url->scheme(), "https")) {
    throw HTTPTransportError::invalidRequest("only https URLs are sent, got scheme \"" + request.url->scheme() + "\"");
  }
  if (!request.method.empty() && !isToken(request.method)) {
    throw HTTPTransportError::invalidRequest("the method is not an HTTP token");
  }
  for (const auto& [name, value] : request.headers.fields()) {
    if (!isToken(name)) throw HTTPTransportError::invalidRequest("header name \"" + name + "\" is not an HTTP token");
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      throw HTTPTransportError::invalidRequest("the value of header \"" + name + "\" holds CR, LF or NUL");
    }
  }
  if (timeout <= std::chrono::nanoseconds::zero()) {
    throw HTTPTransportError::invalidRequest("the timeout is not positive");
  }
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw std::bad_alloc();
  (void)list.release();
  list.reset(grown);
}

Slist headerLines(const HTTPHeaders& headers) {
  Slist list;
  for (const auto& [name, value] : headers.fields()) {
    // "Name:" alone would make curl drop the header; "Name;" sends it empty.
    append(list, value.empty() ? name + ";" : name + ": " + value);
  }
  // A body never waits for "100 Continue" (curl's default for large
  // bodies), unless the caller asks for it.
  if (!headers.value("Expect")) append(list, "Expect:");
  // A body goes out with the content type the caller gave, or none: curl
  // would otherwise call every body (an empty POST's too) a form.
  if (!headers.value("Content-Type")) append(list, "Content-Type:");
  return list;
}

// A received field's value without the white space around it. curl 7.88
// hands out a value sent empty as "\r"; HTTP takes it as empty.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view fieldValue(std::string_view value) {
  while (!value.empty() && isSpace(value.back())) value.remove_suffix(1);
  while (!value.empty() && isSpace(value.front())) value.remove_prefix(1);
  return value;
}

// Where a transfer's body goes, up to its ceiling.
struct AnswerSink {
  Bytes* body = nullptr;
  std::size_t maximumBytes = 0;
  bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* userdata) {
  auto* sink = static_cast<AnswerSink*>(userdata);
  const size_t length = size * count;
  if (length > sink->maximumBytes - sink->body->size()) {
    sink->tooLarge = true;
    return 0;  // curl fails the transfer with a write error
  }
  try {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    sink->body->insert(sink->body->end(), bytes, bytes + length);
    return length;
  } catch (...) {
    return 0;
  }
}

// An answer's header section as curl hands it over, a line at a time. One
// transfer may carry interim (1xx) answers before the final one: each status
// line starts the fields afresh. Lines after the final answer's section are
// trailers, which are not its fields.
struct HeaderSink {
  // Name and raw value of each field line, in order.
  std::vector<std::pair<std::string, std::string>> fields;
  // Every line counted, status lines and blank lines included, as libcurl
  // counts them against its own limit.
  std::size_t bytes = 0;
  bool interim = false;
  bool ended = false;
  bool tooLarge = false;
  bool outOfMemory = false;
};

// A line continuing the field before it (obsolete line folding) joins its
// value after exactly one space, whatever blanks (spaces, tabs) end the
// value and begin the line, as HTTP asks of a recipient that keeps folded
// fields; a line of blanks alone adds nothing.
void fold(std::string& value, std::string_view continuation) {
  while (!continuation.empty() && isSpace(continuation.back())) continuation.remove_suffix(1);
  while (!continuation.empty() && isBlank(continuation.front())) continuation.remove_prefix(1);
  if (continuation.empty()) return;
  while (!value.empty() && isSpace(value.back())) value.pop_back();
  value += ' ';
  value += continuation;
}

size_t collectHeader(char* data, size_t size, size_t count, void* userdata) {
  auto* sink = static_cast<HeaderSink*>(userdata);
  const size_t length = size * count;
  sink->bytes += length;
  if (sink->bytes > CurlHTTPTransport::maximumHeaderSectionBytes) {
    sink->tooLarge = true;
    return 0;  // curl fails the transfer with a write error
  }
  if (sink->ended) return length;
  std::string_view line(data, length);
  try {
    if (line.starts_with("HTTP/")) {
      const std::size_t space = line.find(' ');
      sink->interim = space != std::string_view::npos && space + 1 < line.size() && line[space + 1] == '1';
      sink->fields.clear();
      return length;
    }
    // A value ends at its first CR, as libcurl's own header store reads it.
    line = line.substr(0, line.find_first_of("\r\n"));
    if (line.empty()) {
      sink->ended = !sink->interim;
    } else if (isBlank(line.front())) {
      if (!sink->fields.empty()) fold(sink->fields.back().second, line);
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      sink->fields.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 1)));
    }
    return length;
  } catch (const std::bad_alloc&) {
    sink->outOfMemory = true;
    return 0;
  }
}

// Wakes a transfer's wait when its request is cancelled, from the
// cancelling thread. A cancellation heard after its transfer ended wakes the
// handle's next one for nothing, which then waits on; once the handle goes,
// nothing is woken.
struct Waker {
  std::mutex mutex;
  CURLM* multi = nullptr;

  void wake() {
    std::lock_guard lock(mutex);
    if (multi != nullptr) curl_multi_wakeup(multi);
  }
  void release() {
    std::lock_guard lock(mutex);
    multi = nullptr;
  }
};

// What a failed multi call means for the transfer, as curl_easy_perform
// reads it.
CURLcode transferCode(CURLMcode code) {
  return code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
}

int effectivePort(const URL& url) {
  if (const std::optional<int> port = url.port()) return *port;
  return equalsIgnoringCase(url.scheme(), "http") ? 80 : 443;
}

bool sameOrigin(const URL& a, const URL& b) {
  return equalsIgnoringCase(a.scheme(), b.scheme()) && equalsIgnoringCase(a.host(), b.host()) &&
         effectivePort(a) == effectivePort(b);
}

bool isFollowable(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HTTPRequest redirectedRequest(const HTTPRequest& previous, int status, URL target,
                              const std::vector<std::string>& credentialHeaders) {
  HTTPRequest next = previous;
  if (!sameOrigin(*previous.url, target)) {
    for (const char* name : {"Authorization", "Proxy-Authorization", "Cookie"}) next.headers.remove(name);
    for (const std::string& name : credentialHeaders) next.headers.remove(name);
  }
  next.url = std::move(target);
  const std::string method = previous.method.empty() ? "GET" : previous.method;
  const bool becomesGET = (status == 303 && method != "GET" && method != "HEAD") ||
                          ((status == 301 || status == 302) && method == "POST");
  if (becomesGET) {
    next.method = "GET";
    next.body.reset();
    for (const char* name : {"Content-Type", "Content-Encoding", "Content-Language", "Content-Location"}) {
      next.headers.remove(name);
    }
  }
  return next;
}

using TrustStore = std::shared_ptr<X509_STORE>;

// The verification flags libcurl sets on a trust store it fills itself:
// chains are built from trusted certificates first, and a trusted
// intermediate ends a chain. libcurl sets them again on the store a
// connection is given; with them already set, that write changes nothing in
// a store other connections are reading.
constexpr unsigned long verifyFlags = X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN;

// The CA bundle file libcurl was built to trust (the distribution's).
const std::string& bundlePath() {
  static const std::string path = [] {
    std::string found;
    if (CURL* probe = curl_easy_init()) {
      char* info = nullptr;
      if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &info) == CURLE_OK && info != nullptr) found = info;
      curl_easy_cleanup(probe);
    }
    return found;
  }();
  return path;
}

// Tells a file from the one it replaced or was rewritten into.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

std::optional<FileVersion> versionOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileVersion{status.st_dev, status.st_ino, status.st_size, static_cast<long long>(status.st_mtim.tv_sec),
                     status.st_mtim.tv_nsec};
}

// The system's trust store, parsed from the bundle once for the process and
// again only when the file changes. Nothing is ever added to it: it is read
// by every connection of every transport at once. Concurrent first
// connections wait for one parse. Null when the bundle cannot be read.
TrustStore systemTrustStore() {
  static std::mutex mutex;
  static std::optional<FileVersion> parsedVersion;
  static TrustStore parsed;
  const std::string& path = bundlePath();
  if (path.empty()) return nullptr;
  const std::optional<FileVersion> version = versionOf(path);
  if (!version) return nullptr;
  std::lock_guard lock(mutex);
  if (parsed && parsedVersion == version) return parsed;
  X509_STORE* made = X509_STORE_new();
  if (made == nullptr) return nullptr;
  TrustStore store(made, X509_STORE_free);
  if (X509_STORE_load_file(made, path.c_str()) != 1 || X509_STORE_set_flags(made, verifyFlags) != 1) return nullptr;
  parsed = store;
  parsedVersion = version;
  return store;
}

// A new store holding what `base` holds and `anchors` (DER certificates)
// beside it, or null when an anchor does not parse. The base's entries go
// straight into the new store's list, to be sorted once at its first
// lookup; adding them one at a time would sort the list again for each.
TrustStore withAnchors(X509_STORE* base, const std::vector<Bytes>& anchors) {
  X509_STORE* made = X509_STORE_new();
  if (made == nullptr) return nullptr;
  TrustStore store(made, X509_STORE_free);
  STACK_OF(X509_OBJECT)* into = X509_STORE_get0_objects(made);
  bool copied = true;
  // A lookup sorts the base's list in place, under this lock.
  X509_STORE_lock(base);
  STACK_OF(X509_OBJECT)* from = X509_STORE_get0_objects(base);
  for (int i = 0; copied && i < sk_X509_OBJECT_num(from); ++i) {
    const X509_OBJECT* entry = sk_X509_OBJECT_value(from, i);
    X509* certificate = X509_OBJECT_get0_X509(entry);
    X509_CRL* revocations = X509_OBJECT_get0_X509_CRL(entry);
    if (certificate == nullptr && revocations == nullptr) continue;
    X509_OBJECT* copy = X509_OBJECT_new();
    copied = copy != nullptr &&
             (certificate != nullptr ? X509_OBJECT_set1_X509(copy, certificate)
                                     : X509_OBJECT_set1_X509_CRL(copy, revocations)) == 1 &&
             sk_X509_OBJECT_push(into, copy) > 0;
    if (!copied) X509_OBJECT_free(copy);
  }
  X509_STORE_unlock(base);
  if (!copied) return nullptr;
  for (const Bytes& der : anchors) {
    const unsigned char* cursor = der.data();
    X509* anchor = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
    if (anchor == nullptr) return nullptr;
    const int added = X509_STORE_add_cert(made, anchor);
    X509_free(anchor);
    if (added != 1) return nullptr;
  }
  if (X509_STORE_set_flags(made, verifyFlags) != 1) return nullptr;
  return store;
}

}  // namespace

struct CurlHTTPTransport::Shared {
  // The test seam's connection overrides, made once.
  Slist resolve;
  Slist connectTo;
  // The store of a transport with extra anchors, and the system store it
  // was made from (made again when that one is parsed anew).
  std::mutex mutex;
  TrustStore systemBase;
  TrustStore trust;
};

// An easy handle driven through a multi handle of its own, whose wait a
// cancellation can wake. The multi handle keeps the connections of the
// handle's transfers, so they are reused by this handle alone.
struct CurlHTTPTransport::Handle {
  CURL* curl = nullptr;
  CURLM* multi = nullptr;
  CurlHTTPTransport* owner = nullptr;
  // The URL of the transfer in progress, whose host the chain check reads.
  const URL* url = nullptr;
  bool chainRefused = false;
  // True once a transfer has started: the test seam's names are loaded.
  bool namesLoaded = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // Where the transfer in progress puts its body and its header fields.
  AnswerSink sink;
  HeaderSink headers;
  // What the transfer in progress verifies a new connection against, made
  // ready before it starts (null when it could not be): a first parse of the
  // system's store takes tens of milliseconds, which a cancellation cannot
  // cut short once the transfer runs it inside the handshake.
  TrustStore trust;
  std::shared_ptr<Waker> waker = std::make_shared<Waker>();

  explicit Handle(CurlHTTPTransport* owner) : curl(curl_easy_init()), multi(curl_multi_init()), owner(owner) {
    if (curl == nullptr || multi == nullptr) {
      if (multi != nullptr) curl_multi_cleanup(multi);
      if (curl != nullptr) curl_easy_cleanup(curl);
      throw std::bad_alloc();
    }
    waker->multi = multi;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    waker->release();
    // The multi handle first: it closes the connections it keeps.
    curl_multi_cleanup(multi);
    curl_easy_cleanup(curl);
  }

  // Puts the handle back as curl_easy_init made it and sets what every
  // transfer of it shares; each transfer then sets only what belongs to its
  // request. Done before each transfer, so none inherits anything of the one
  // before: libcurl 7.88 counts on the handle, from one transfer to the next,
  // the times a request found its reused connection closed by the server and
  // went again on a new one (its check of a pooled connection takes a
  // pending TLS close_notify for data, so the connection looks alive), and
  // fails the send that brings the count past five; the reset clears it. The
  // connections and the name cache live in the multi handle and stay.
  void renew() {
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // HTTP/1.1 alone, the only protocol offered in ALPN (the header says
    // why); the reset above would bring back libcurl's own choice of h2.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    // libcurl loads no certificates itself: setUpTLS gives each connection
    // the transport's trust store. Its own cache of a store is off, since it
    // would hand a later connection the store of an earlier one.
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &Handle::setUpTLS);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // A transfer cancelled while its name is being looked up leaves the
    // lookup's thread to end and clean up by itself, instead of waiting for
    // it (as long as the resolver's own timeout). Until then each such
    // lookup keeps its thread and two descriptors: 3,000 cancelled within
    // 30 s held 2,998 threads and 6,001 descriptors, all gone 35 s later.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    const Shared& shared = *owner->shared_;
    // Loaded into the multi handle's name cache as the next transfer starts,
    // where the entries stay for the handle's life; set until a transfer has
    // started, since loading them again costs every later transfer.
    if (shared.resolve && !namesLoaded) curl_easy_setopt(curl, CURLOPT_RESOLVE, shared.resolve.get());
    if (shared.connectTo) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, shared.connectTo.get());
    if (shared.resolve || shared.connectTo) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  }

  // OpenSSL's verification of a new connection's chain, then the caller's
  // check over the chain it verified.
  static int verifyChain(X509_STORE_CTX* context, void* arg) {
    auto* handle = static_cast<Handle*>(arg);
    const int verified = X509_verify_cert(context);
    const ChainCheck& chainCheck = handle->owner->options_.chainCheck;
    if (verified <= 0 || !chainCheck) return verified;
    bool accepted = false;
    try {
      std::vector<Bytes> spkis;
      STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context);
      for (int i = 0; i < sk_X509_num(chain); ++i) {
        unsigned char* der = nullptr;
        const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(sk_X509_value(chain, i)), &der);
        spkis.emplace_back(der, der + std::max(length, 0));
        OPENSSL_free(der);
      }
      accepted = chainCheck(handle->url->host(), spkis);
    } catch (...) {
      accepted = false;
    }
    if (accepted) return 1;
    handle->chainRefused = true;
    X509_STORE_CTX_set_error(context, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }

  // Called by curl for every new connection, before its handshake.
  static CURLcode setUpTLS(CURL*, void* sslContext, void* arg) {
    auto* handle = static_cast<Handle*>(arg);
    auto* context = static_cast<SSL_CTX*>(sslContext);
    if (!handle->trust) return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set1_cert_store(context, handle->trust.get());
    SSL_CTX_set_cert_verify_callback(context, &Handle::verifyChain, handle);
    return CURLE_OK;
  }
};

struct CurlHTTPTransport::Exchange {
  HTTPResponse response;
  std::optional<std::string> redirectURL;
};

CurlHTTPTransport::CurlHTTPTransport(Options options)
    : options_(std::move(options)), shared_(std::make_unique<Shared>()) {
  startCurl();
  for (const TestSeam::Resolve& entry : options_.testSeam.resolve) {
    const std::string from = entry.host + ":" + std::to_string(entry.port) + ":";
    if (entry.connectPort == 0 || entry.connectPort == entry.port) {
      append(shared_->resolve, from + entry.address);
    } else {
      append(shared_->connectTo, from + entry.address + ":" + std::to_string(entry.connectPort));
    }
  }
}

CurlHTTPTransport::~CurlHTTPTransport() = default;

std::shared_ptr<X509_STORE> CurlHTTPTransport::trustStore() {
  TrustStore system = systemTrustStore();
  if (!system || options_.testSeam.extraTrustAnchors.empty()) return system;
  std::lock_guard lock(shared_->mutex);
  if (shared_->trust && shared_->systemBase == system) return shared_->trust;
  TrustStore own = withAnchors(system.get(), options_.testSeam.extraTrustAnchors);
  if (!own) return nullptr;
  shared_->systemBase = std::move(system);
  shared_->trust = own;
  return own;
}

std::unique_ptr<CurlHTTPTransport::Handle> CurlHTTPTransport::takeHandle() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<Handle> handle = std::move(idle_.back());
      idle_.pop_back();
      return handle;
    }
  }
  return std::make_unique<Handle>(this);
}

void CurlHTTPTransport::returnHandle(std::unique_ptr<Handle> handle) {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(handle));
}

// Runs the handle's transfer to its end and gives curl's result, or throws
// CancellationError as soon as `cancellation` is cancelled: the wait for the
// network is woken by the cancellation itself, whatever the transfer is
// doing, and the transfer is dropped with its connection.
int CurlHTTPTransport::transfer(Handle& handle, const CancellationToken* cancellation) {
  const CURLMcode added = curl_multi_add_handle(handle.multi, handle.curl);
  if (added != CURLM_OK) return transferCode(added);
  struct Attached {
    Handle& handle;
    ~Attached() { curl_multi_remove_handle(handle.multi, handle.curl); }
  } attached{handle};

  struct Listening {
    const CancellationToken* token;
    std::uint64_t id;
    ~Listening() {
      if (id != 0) token->removeHandler(id);
    }
  } listening{cancellation, 0};
  if (cancellation != nullptr) {
    listening.id = cancellation->addHandler([waker = handle.waker] { waker->wake(); });
    if (listening.id == 0) throw CancellationError();
  }

  for (;;) {
    int running = 0;
    const CURLMcode performed = curl_multi_perform(handle.multi, &running);
    handle.namesLoaded = true;
    if (performed != CURLM_OK) return transferCode(performed);
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(handle.multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == handle.curl) return message->data.result;
    }
    // An answer that is in is kept; one still coming is given up.
    if (cancellation != nullptr && cancellation->isCancelled()) throw CancellationError();
    // curl shortens the wait to its own next deadline (the timeout
    // included); a cancellation ends it at once.
    const CURLMcode polled = curl_multi_poll(handle.multi, nullptr, 0, 1000, nullptr);
    if (polled != CURLM_OK) return transferCode(polled);
  }
}

CurlHTTPTransport::Exchange CurlHTTPTransport::perform(const HTTPRequest& request, steady_clock::time_point deadline) {
  if (request.cancellation && request.cancellation->isCancelled()) throw CancellationError();
  const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
  if (remaining.count() <= 0) {
    throw HTTPTransportError(Kind::timedOut, CURLE_OPERATION_TIMEDOUT, "the request's time ran out");
  }

  struct Lease {
    CurlHTTPTransport& owner;
    std::unique_ptr<Handle> handle;
    ~Lease() { owner.returnHandle(std::move(handle)); }
  } lease{*this, takeHandle()};
  Handle& handle = *lease.handle;
  CURL* curl = handle.curl;

  const std::string method = request.method.empty() ? "GET" : request.method;
  const Slist headers = headerLines(request.headers);
  Exchange exchange;
  handle.sink = AnswerSink{&exchange.response.body,
                           request.maximumAnswerBytes.value_or(options_.maximumAnswerBytes)};

  handle.renew();
  curl_easy_setopt(curl, CURLOPT_URL, request.url->absoluteString().c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(remaining.count()));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(handle.sink.maximumBytes));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  // A renewed handle sends a GET unless told otherwise.
  if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (request.body || method == "POST") {
    static const char empty[] = "";
    const bool hasBytes = request.body && !request.body->empty();
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hasBytes ? request.body->size() : 0));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, hasBytes ? static_cast<const void*>(request.body->data()) : empty);
    if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  // A cancellation that comes meanwhile is found as the transfer starts,
  // before anything is sent.
  handle.trust = trustStore();
  handle.url = &*request.url;
  handle.chainRefused = false;
  handle.errorBuffer[0] = '\0';
  handle.headers = HeaderSink{};
  const auto code = static_cast<CURLcode>(transfer(handle, request.cancellation.get()));
  if (handle.headers.outOfMemory) throw std::bad_alloc();
  if (code != CURLE_OK) {
    // A header section past libcurl's bounds is a bad answer, whatever curl
    // calls it: past the section's bound this class stops it itself, and a
    // single line past its bound is the only way curl runs out of memory
    // before the section has ended.
    if (handle.headers.tooLarge) {
      throw HTTPTransportError(Kind::answerTooLarge, code,
                               "the answer's header section is larger than " +
                                   std::to_string(maximumHeaderSectionBytes / 1024) + " KiB");
    }
    if (code == CURLE_OUT_OF_MEMORY && !handle.headers.ended) {
      throw HTTPTransportError(Kind::answerTooLarge, code,
                               "a header line of the answer is longer than " +
                                   std::to_string(maximumHeaderLineBytes / 1024) + " KiB");
    }
    HTTPTransportError::CurlFailure failure;
    failure.code = code;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &failure.osErrno);
    failure.chainRefused = handle.chainRefused;
    failure.answerTooLarge = handle.sink.tooLarge;
    throw HTTPTransportError::fromCurl(failure, hasUsableNetworkInterface(), handle.errorBuffer);
  }

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  exchange.response.statusCode = static_cast<int>(status);
  for (const auto& [name, value] : handle.headers.fields) exchange.response.headers.add(name, fieldValue(value));
  char* redirect = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
    exchange.redirectURL = std::string(redirect);
  }
  return exchange;
}

HTTPResponse CurlHTTPTransport::send(const HTTPRequest& request) { return send(request, request.timeout); }

HTTPResponse CurlHTTPTransport::send(const HTTPRequest& request, std::chrono::nanoseconds timeout) {
  try {
    return sendFollowingRedirects(request, timeout);
  } catch (const HTTPTransportError&) {
    // A send that ends without an answer after its token was cancelled ends
    // as cancelled, whatever else went wrong: the cancel may have landed in
    // the very step that failed (a refused chain, a reset, a timeout), where
    // the transfer's result is read before the token.
    if (request.cancellation && request.cancellation->isCancelled()) throw CancellationError();
    throw;
  }
}

HTTPResponse CurlHTTPTransport::sendFollowingRedirects(const HTTPRequest& request, std::chrono::nanoseconds timeout) {
  checkRequest(request, timeout);
  const steady_clock::time_point deadline = steady_clock::now() + timeout;
  std::optional<HTTPRequest> redirected;
  const HTTPRequest* current = &request;
  for (int followed = 0;; ++followed) {
    Exchange exchange = perform(*current, deadline);
    if (!isFollowable(exchange.response.statusCode) || !exchange.redirectURL || !options_.redirectRule) {
      return std::move(exchange.response);
    }
    std::optional<URL> target = URL::parse(*exchange.redirectURL);
    if (!target || !equalsIgnoringCase(target->scheme(), "https") || target->host().empty() ||
        !options_.redirectRule(*target)) {
      return std::move(exchange.response);
    }
    if (followed == maximumRedirects) {
      throw HTTPTransportError(Kind::unreachable, CURLE_TOO_MANY_REDIRECTS,
                               "more than " + std::to_string(maximumRedirects) + " redirects");
    }
    HTTPRequest next =
        redirectedRequest(*current, exchange.response.statusCode, std::move(*target), options_.credentialHeaders);
    redirected = std::move(next);
    current = &*redirected;
  }
}

}  // namespace vesk::platform
