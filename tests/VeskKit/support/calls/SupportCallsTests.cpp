#include "VeskKit/support/calls/SupportCalls.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/support/wire/SupportLimits.hpp"
#include "platform/core/UUID.hpp"
#include "platform/net/HTTPTransportError.hpp"
#include "tests/support/HostileJSON.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInSupportRoutes.hpp"

namespace vesk {
namespace {

using platform::HTTPTransportError;
using Answer = testing::StandInControlPlane::Answer;
using JSON = testing::StandInControlPlane::JSON;
using Ticket = testing::StandInSupport::Ticket;

constexpr int always = testing::StandInControlPlane::always;

// Hands every request on to `next` after keeping a copy of it as the kit
// made it.
class RecordingTransport final : public platform::HTTPTransport {
 public:
  // `next` must not be null, since send() goes through it without a check. Ownership is shared, so
  // the rig's own transport can sit behind several recorders.
  explicit RecordingTransport(std::shared_ptr<platform::HTTPTransport> next) : next_(std::move(next)) {}
  // The copy is taken before the request goes on, so a request is on record even when `next_`
  // throws.
  platform::HTTPResponse send(const platform::HTTPRequest& request) override {
    {
      // The lock covers only the append. It is released before `next_` runs, so a slow send holds
      // up neither requests() nor another send.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    return next_->send(request);
  }
  // Returns a copy made under the lock, so the caller can index it freely while later sends still
  // append.
  std::vector<platform::HTTPRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::shared_ptr<platform::HTTPTransport> next_;
  mutable std::mutex mutex_;
  std::vector<platform::HTTPRequest> requests_;
};

// Reaches nothing: records each request and throws what it was given.
class ThrowingSupportTransport final : public platform::HTTPTransport {
 public:
  // The function is meant to throw whenever it runs; the kind of exception it throws is what the
  // test varies.
  explicit ThrowingSupportTransport(std::function<void()> thrower) : thrower_(std::move(thrower)) {}
  // The count goes up before the throw, so it holds attempts, not successes. That is what lets a
  // test tell one attempt from a retry.
  platform::HTTPResponse send(const platform::HTTPRequest&) override {
    ++sends;
    thrower_();
    // Reached only if the thrower returns normally; the caller then sees a default response.
    return {};
  }
  // Atomic, so that the count stays right whichever thread a call sends on.
  std::atomic<int> sends{0};

 private:
  std::function<void()> thrower_;
};

// Passing std::nullopt leaves the address out. A signed contact is accepted that way, with no
// contact_email member in its body, while the anonymous route refuses it.
SupportContactRequest contactRequest(std::optional<std::string> email = "ann@example.com") {
  return SupportContactRequest(SupportTicketKind::bug, "VPN drops", "It drops every hour", std::move(email));
}

// Times hang off the rig's fixed server time, so they don't depend on the day the tests run. The
// agent's message comes last, which makes "Hi there" the preview in a list row, and `unread`
// starts at 1 so that marking the ticket read shows as a change to 0.
Ticket ticket(std::string subject = "Slow", std::int64_t unread = 1) {
  Ticket t;
  t.subject = std::move(subject);
  t.createdAt = testing::rigServerUnix - 3600;
  t.messages = {{"m1", "customer", "Hello", testing::rigServerUnix - 3600},
                {"m2", "agent", "Hi there", testing::rigServerUnix - 60}};
  t.unread = unread;
  t.number = 42;
  return t;
}

// Makes bytes that are no real image but show up a lost, repeated or shifted block. The product i
// * 7 alone would repeat every 256 bytes; adding i / 251 breaks that. Byte 0 is 0, while byte 256
// is 1792 + 1 = 1793, which is 1 once cut to eight bits.
platform::Bytes image(std::size_t size) {
  platform::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// The failure of a result, none for success: a success where a failure
// belongs fails the expectation instead of the test binary.
template <class T>
std::optional<SupportFailure> failureOf(const Expected<T, SupportFailure>& result) {
  // The error may be read only once the result is known to hold no value.
  if (result) return std::nullopt;
  return result.error();
}

std::string text(const platform::Bytes& bytes) { return platform::string(bytes); }

class SupportCallsTests : public ::testing::Test {
 protected:
  // The body runs after all members are initialised, so `bearer` can be used here although it is
  // declared last. The token is registered with the device before any signed call presents it.
  SupportCallsTests() {
    rig.registerDevice("this-device", bearer);
    addSupportRoutes(plane, support);
    support.addTicket("t1", ticket());
  }

  // The signed calls are tested without a nonce store: each is handed its
  // nonce.
  ControlPlaneClient client() const { return rig.clientOver(rig.transport, false); }
  // Issues a new nonce each time. One signed request uses up one nonce, so a test that ends with
  // none outstanding has had all of its signed requests accepted.
  std::string nonce() { return plane.issueNonce(); }
  std::int64_t now() const { return rig.clock.unixSeconds(); }

  // Every signed call on `c`, by name, with a fresh nonce; the value is
  // dropped, the failure kept.
  using Call = std::function<std::optional<SupportFailure>(const ControlPlaneClient&)>;
  // The name is more than a label for failure messages: the ticket id tests compare it to skip the
  // calls that take no id. Renaming an entry means changing those comparisons too.
  struct NamedCall {
    std::string name;
    Call call;
  };
  // `id` is captured by value and the fixture by pointer, so the list may outlive the argument but
  // not the fixture. nonce() and now() run when a call is made, not when the list is built, so an
  // entry that is never called leaves no nonce outstanding. The contact and list calls ignore
  // `id`.
  std::vector<NamedCall> signedCalls(std::string id = "t1") {
    return {
        {"submitContact",
         [=, this](const ControlPlaneClient& c) {
           return failureOf(submitContact(c, contactRequest(), bearer, key, nonce(), now()));
         }},
        {"supportTickets",
         [=, this](const ControlPlaneClient& c) { return failureOf(supportTickets(c, bearer, key, nonce(), now())); }},
        {"supportTicket",
         [=, this](const ControlPlaneClient& c) {
           return failureOf(supportTicket(c, id, bearer, key, nonce(), now()));
         }},
        {"replyToSupportTicket",
         [=, this](const ControlPlaneClient& c) {
           return failureOf(replyToSupportTicket(c, id, "More detail", bearer, key, nonce(), now()));
         }},
        {"markSupportTicketRead",
         [=, this](const ControlPlaneClient& c) {
           return failureOf(markSupportTicketRead(c, id, bearer, key, nonce(), now()));
         }},
        {"closeSupportTicket",
         [=, this](const ControlPlaneClient& c) {
           return failureOf(closeSupportTicket(c, id, bearer, key, nonce(), now()));
         }},
        {"reopenSupportTicket",
         [=, this](const ControlPlaneClient& c) {
           return failureOf(reopenSupportTicket(c, id, bearer, key, nonce(), now()));
         }},
        {"uploadSupportAttachment",
         [=, this](const ControlPlaneClient& c) {
           // 64 bytes is far below the attachment limit, so in the tests that use this list the
           // size check never decides the outcome.
           const platform::Bytes png = image(64);
           return failureOf(
               uploadSupportAttachment(c, id, png, "shot.png", "image/png", bearer, key, nonce(), now()));
         }},
    };
  }
  std::vector<NamedCall> anonymousCalls() {
    return {
        {"submitAnonymousContact",
         [](const ControlPlaneClient& c) { return failureOf(submitAnonymousContact(c, contactRequest())); }},
        {"supportDeflection", [](const ControlPlaneClient& c) { return failureOf(supportDeflection(c)); }},
    };
  }
  // Two anonymous calls and then eight signed ones: ten in all, the number the send counts further
  // down compare against. A call added to either list changes those counts.
  std::vector<NamedCall> everyCall() {
    std::vector<NamedCall> calls = anonymousCalls();
    for (NamedCall& c : signedCalls()) calls.push_back(std::move(c));
    return calls;
  }

  // Must stay the first member: `plane` and `key` are bound to parts of the rig, and members are
  // initialised in the order they are declared.
  testing::SignedInRig rig;
  testing::StandInControlPlane& plane = rig.plane;
  testing::StandInSupport support;
  // Binds to the key object behind the rig's pointer, so tests sign with the rig's key and not
  // with a copy.
  testing::SoftwareDeviceKey& key = *rig.keys->key;
  const std::string bearer = "token-1";
};

// Runs ten operations in one fixed order, with state carried from each to the next: the signed
// contact creates the second list row, and the reply becomes the third message. The table of
// expected requests is matched by position, so moving a call means moving its row.
TEST_F(SupportCallsTests, EveryOperationReachesItsRouteAndReadsTheAnswer) {
  support.setDeflection({{"version", 3},
                         {"categories",
                          {{"connection",
                            {{"suggestions",
                              JSON::array({{{"title_key", "t"}, {"body_key", "b"}, {"icon", "wifi"}}})}}}}}});
  // Sits in front of the rig's transport to keep the request as the kit built it. The timeout, for
  // one, is a setting of the request and would not be seen on the arriving side.
  const auto recording = std::make_shared<RecordingTransport>(rig.transport);
  const ControlPlaneClient c = rig.clientOver(recording, false);

  const auto anonymous = submitAnonymousContact(c, contactRequest());
  ASSERT_TRUE(anonymous) << anonymous.error();
  EXPECT_EQ(anonymous->id, "contact-1");
  EXPECT_EQ(anonymous->receivedAt, Date::fromUnixSeconds(testing::rigServerUnix));

  const auto deflection = supportDeflection(c);
  ASSERT_TRUE(deflection) << deflection.error();
  EXPECT_EQ(deflection->version, 3);
  ASSERT_NE(deflection->category(SupportDeflectionCategory::connection), nullptr);

  // Sent without an email, so the expected body below has no contact_email member at all, not a
  // null one.
  const auto contact = submitContact(c, contactRequest(std::nullopt), bearer, key, nonce(), now());
  ASSERT_TRUE(contact) << contact.error();
  EXPECT_EQ(contact->id, "ticket-2");

  const auto rows = supportTickets(c, bearer, key, nonce(), now());
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].id, "t1");
  EXPECT_EQ((*rows)[0].unreadCount, 1);
  // The preview is the text of the newest message, here the agent's, and not the customer's first
  // one.
  EXPECT_EQ((*rows)[0].lastMessagePreview, "Hi there");
  EXPECT_EQ((*rows)[0].number, 42);
  EXPECT_EQ((*rows)[1].id, "ticket-2");
  EXPECT_EQ((*rows)[1].subject, "VPN drops");

  const auto thread = supportTicket(c, "t1", bearer, key, nonce(), now());
  ASSERT_TRUE(thread) << thread.error();
  ASSERT_EQ(thread->messages.size(), 2u);
  EXPECT_TRUE(thread->messages[0].isFromCustomer());
  EXPECT_FALSE(thread->messages[1].isFromCustomer());

  // The quotes in the text check JSON escaping in both directions: the body must travel as
  // \"today\" and come back in the thread unescaped.
  const auto replied = replyToSupportTicket(c, "t1", "Still slow \"today\"", bearer, key, nonce(), now());
  ASSERT_TRUE(replied) << replied.error();
  ASSERT_EQ(replied->messages.size(), 3u);
  EXPECT_EQ(replied->messages[2].body, "Still slow \"today\"");

  ASSERT_TRUE(markSupportTicketRead(c, "t1", bearer, key, nonce(), now()));
  EXPECT_EQ(support.ticket("t1")->unread, 0);

  const auto closed = closeSupportTicket(c, "t1", bearer, key, nonce(), now());
  ASSERT_TRUE(closed) << closed.error();
  EXPECT_EQ(closed->status, SupportTicketStatus::closed);
  const auto reopened = reopenSupportTicket(c, "t1", bearer, key, nonce(), now());
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened->status, SupportTicketStatus::open);

  const platform::Bytes png = image(1000);
  ASSERT_TRUE(uploadSupportAttachment(c, "t1", png, "shot.png", "image/png", bearer, key, nonce(), now()));
  ASSERT_EQ(support.attachments().size(), 1u);
  EXPECT_EQ(support.attachments()[0].part.data, text(png));
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "every signature and nonce was accepted";

  // What reached the stand-in, and what the kit handed its transport.
  const std::string multipart = "multipart/form-data; boundary=" + support.attachments()[0].boundary;
  // An empty `body` means the body is not compared in this table, as for the upload, whose
  // boundary changes each time. An empty `contentType` is stricter: the header must be absent.
  const struct {
    const char* method;
    const char* target;
    std::optional<std::string> body;
    std::optional<std::string> contentType;
    bool isSigned;
  } expected[] = {
      {"POST", "/v1/support/contact",
       R"({"kind":"bug","subject":"VPN drops","body":"It drops every hour","contact_email":"ann@example.com"})",
       "application/json", false},
      {"GET", "/v1/support/deflection", std::nullopt, std::nullopt, false},
      {"POST", "/v1/me/support/contact", R"({"kind":"bug","subject":"VPN drops","body":"It drops every hour"})",
       "application/json", true},
      {"GET", "/v1/me/support/tickets", std::nullopt, std::nullopt, true},
      {"GET", "/v1/me/support/tickets/t1", std::nullopt, std::nullopt, true},
      {"POST", "/v1/me/support/tickets/t1/reply", R"({"body":"Still slow \"today\""})", "application/json", true},
      {"POST", "/v1/me/support/tickets/t1/read", "{}", "application/json", true},
      {"POST", "/v1/me/support/tickets/t1/close", "{}", "application/json", true},
      {"POST", "/v1/me/support/tickets/t1/reopen", "{}", "application/json", true},
      {"POST", "/v1/me/support/tickets/t1/attachment", std::nullopt, multipart, true},
  };
  const auto arrived = plane.requests();
  const auto handed = recording->requests();
  // Both sizes are asserted before the loop, since it indexes `arrived` and `handed` with the
  // table's index.
  ASSERT_EQ(arrived.size(), std::size(expected));
  ASSERT_EQ(handed.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    const auto& request = arrived[i];
    SCOPED_TRACE(std::string(e.method) + " " + e.target);
    EXPECT_EQ(request.method, e.method);
    EXPECT_EQ(request.target, e.target);
    if (e.body) {
      EXPECT_EQ(request.body, *e.body);
    }
    // One side is made a std::string so that the text is compared; two char pointers would compare
    // addresses.
    if (e.method == std::string("GET")) {
      EXPECT_EQ(request.body, "");
    }
    EXPECT_EQ(request.header("Content-Type"), e.contentType);
    // The four signing headers come together or not at all: a signed request must carry each of
    // them, an anonymous one none.
    for (const char* name : {"X-Vesk-Client", "X-Vesk-Signature", "X-Vesk-Nonce", "X-Vesk-Timestamp"}) {
      EXPECT_EQ(request.header(name).has_value(), e.isSigned) << name;
    }
    EXPECT_EQ(request.header("Authorization"),
              e.isSigned ? std::optional<std::string>("Bearer " + bearer) : std::nullopt);

    EXPECT_EQ(handed[i].timeout, std::chrono::seconds(60));
    if (!e.isSigned) {
      // The anonymous requests carry no header of their own but the body's
      // type.
      const platform::HTTPHeaders only =
          e.contentType ? platform::HTTPHeaders{{"Content-Type", *e.contentType}} : platform::HTTPHeaders{};
      // Compares the whole header set, so an extra header of any name fails. The anonymous contact
      // carries exactly one header, the deflection request none.
      EXPECT_EQ(handed[i].headers, only);
    }
  }
}

// An anonymous answer must leave both the clock's offset and the nonce store as they were, while a
// signed one may change both.
TEST_F(SupportCallsTests, AnonymousAnswersTeachTheClockAndTheNonceStoreNothing) {
  // Puts the plane 600 seconds ahead of the rig's clock, so that a clock that did learn from an
  // answer would show an offset of 600.0.
  plane.advance(600);
  plane.script("POST", "/v1/support/contact",
               Answer{201, R"({"id":"c","received_at":"2027-01-01T00:10:00Z"})", {}, true});
  plane.script("GET", "/v1/support/deflection", Answer{200, R"({"version":1,"categories":{}})", {}, true});
  // This client is given the nonce store, unlike the fixture's usual one; otherwise a nonce would
  // have nowhere to go and the check on the store would prove nothing.
  const ControlPlaneClient withStore = rig.clientOver(rig.transport, true);
  const auto contact = submitAnonymousContact(withStore, contactRequest());
  ASSERT_TRUE(contact) << contact.error();
  const auto deflection = supportDeflection(withStore);
  ASSERT_TRUE(deflection) << deflection.error();
  EXPECT_EQ(rig.clock.offset(), std::nullopt);
  EXPECT_FALSE(rig.nonces->consume(Date::now()));

  // The same answers to a signed call teach both.
  plane.script("GET", "/v1/me/support/tickets", Answer{200, R"({"tickets":[]})", {}, true});
  ASSERT_TRUE(supportTickets(withStore, bearer, key, "", now()));
  // This half gives the checks above their meaning: without it they would also pass if the
  // scripted answers held nothing to learn from.
  EXPECT_EQ(rig.clock.offset(), 600.0);
  EXPECT_TRUE(rig.nonces->consume(Date::now()));
}

// Shows how a call judges an answer. An error status gives the refusal its body names, or
// `unknown` when the body is empty. On a success status, the calls that return a value turn an
// unreadable body into `serverError`, whereas marking read and uploading ignore the body.
TEST_F(SupportCallsTests, AnswersMapToSuccessOrTheRefusalTheirBodyNames) {
  // `method` and `path` must be the ones `call` requests, or the scripted answer is not the one it
  // meets. No `failure` means the call is expected to succeed.
  const struct {
    const char* what;
    const char* method;
    const char* path;
    Answer answer;
    std::function<std::optional<SupportFailure>()> call;
    std::optional<SupportFailure> failure;
  } cases[] = {
      {"detail 404 ticket_not_found", "GET", "/v1/me/support/tickets/t1", Answer::error(404, "ticket_not_found"),
       [this] { return failureOf(supportTicket(client(), "t1", bearer, key, nonce(), now())); },
       SupportFailure::refused(SupportErrorToken::ticketNotFound)},
      {"detail 404 empty", "GET", "/v1/me/support/tickets/t1", Answer{404, "", {}, false},
       [this] { return failureOf(supportTicket(client(), "t1", bearer, key, nonce(), now())); },
       SupportFailure::refused(SupportErrorToken::unknown)},
      {"list 401 auth_required", "GET", "/v1/me/support/tickets", Answer::error(401, "auth_required"),
       [this] { return failureOf(supportTickets(client(), bearer, key, nonce(), now())); },
       SupportFailure::refused(SupportErrorToken::authRequired)},
      {"reply 429 rate_limited", "POST", "/v1/me/support/tickets/t1/reply", Answer::error(429, "rate_limited"),
       [this] { return failureOf(replyToSupportTicket(client(), "t1", "x", bearer, key, nonce(), now())); },
       SupportFailure::refused(SupportErrorToken::rateLimited)},
      {"read 204", "POST", "/v1/me/support/tickets/t1/read", Answer{204, "", {}, false},
       [this] { return failureOf(markSupportTicketRead(client(), "t1", bearer, key, nonce(), now())); },
       std::nullopt},
      {"read 200 with a body", "POST", "/v1/me/support/tickets/t1/read", Answer{200, "not json", {}, false},
       [this] { return failureOf(markSupportTicketRead(client(), "t1", bearer, key, nonce(), now())); },
       std::nullopt},
      {"read 500", "POST", "/v1/me/support/tickets/t1/read", Answer::error(500, "server_error"),
       [this] { return failureOf(markSupportTicketRead(client(), "t1", bearer, key, nonce(), now())); },
       SupportFailure::refused(SupportErrorToken::serverError)},
      {"upload 204", "POST", "/v1/me/support/tickets/t1/attachment", Answer{204, "", {}, false},
       [this] {
         return failureOf(uploadSupportAttachment(client(), "t1", image(10), "a.png", "image/png", bearer, key,
                                                  nonce(), now()));
       },
       std::nullopt},
      {"upload 200 with a body", "POST", "/v1/me/support/tickets/t1/attachment", Answer{200, "[1,2", {}, false},
       [this] {
         return failureOf(uploadSupportAttachment(client(), "t1", image(10), "a.png", "image/png", bearer, key,
                                                  nonce(), now()));
       },
       std::nullopt},
      {"upload 413", "POST", "/v1/me/support/tickets/t1/attachment", Answer::error(413, "attachment_too_large"),
       [this] {
         return failureOf(uploadSupportAttachment(client(), "t1", image(10), "a.png", "image/png", bearer, key,
                                                  nonce(), now()));
       },
       SupportFailure::refused(SupportErrorToken::attachmentTooLarge)},
      {"list with a row missing unread_count", "GET", "/v1/me/support/tickets",
       Answer::json(200, {{"tickets", JSON::array({testing::StandInSupport::rowJSON("t1", ticket()),
                                                   [] {
                                                     // The first row is whole and only this one lacks a
                                                     // member, yet the call fails: a bad row spoils the
                                                     // list and is not quietly dropped.
                                                     JSON row = testing::StandInSupport::rowJSON("t2", ticket());
                                                     row.erase("unread_count");
                                                     return row;
                                                   }()})}}),
       [this] { return failureOf(supportTickets(client(), bearer, key, nonce(), now())); },
       SupportFailure::refused(SupportErrorToken::serverError)},
      {"detail 200 empty", "GET", "/v1/me/support/tickets/t1", Answer{200, "", {}, false},
       [this] { return failureOf(supportTicket(client(), "t1", bearer, key, nonce(), now())); },
       SupportFailure::refused(SupportErrorToken::serverError)},
      {"close 200 with a list", "POST", "/v1/me/support/tickets/t1/close", Answer::json(200, JSON::array()),
       [this] { return failureOf(closeSupportTicket(client(), "t1", bearer, key, nonce(), now())); },
       SupportFailure::refused(SupportErrorToken::serverError)},
      {"contact 201 without received_at", "POST", "/v1/me/support/contact", Answer::json(201, {{"id", "x"}}),
       [this] { return failureOf(submitContact(client(), contactRequest(), bearer, key, nonce(), now())); },
       SupportFailure::refused(SupportErrorToken::serverError)},
      {"anonymous contact 429", "POST", "/v1/support/contact", Answer::error(429, "rate_limited"),
       [this] { return failureOf(submitAnonymousContact(client(), contactRequest())); },
       SupportFailure::refused(SupportErrorToken::rateLimited)},
      {"deflection 200 with a bad document", "GET", "/v1/support/deflection", Answer::json(200, {{"version", "1"}}),
       [this] { return failureOf(supportDeflection(client())); },
       SupportFailure::refused(SupportErrorToken::serverError)},
  };
  // The answer is scripted just before its call runs; the lambdas put off the request, and with it
  // the nonce, until then.
  for (const auto& c : cases) {
    plane.script(c.method, c.path, c.answer);
    EXPECT_EQ(c.call(), c.failure) << c.what;
  }

  // An empty list is a success holding no rows, to be told apart from the failures above.
  const auto empty = [&] {
    plane.script("GET", "/v1/me/support/tickets", Answer::json(200, {{"tickets", JSON::array()}}));
    return supportTickets(client(), bearer, key, nonce(), now());
  }();
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->empty());
}

TEST_F(SupportCallsTests, LargeTicketListsOfManyMembersReadAsTheirShortFormsDo) {
  // A number the fast reader cannot hold sends the answer to the slower
  // reader, which once took minutes over an answer of many members.
  const std::string list =
      JSON{{"tickets", JSON::array({testing::StandInSupport::rowJSON("t1", ticket())})}}.dump();
  // Scripts the given body, makes the call and boils the result down to one string, so that a
  // large form and its short form can be compared directly. A list of one ticket gives "value 1";
  // a failure gives its printed form.
  const auto outcome = [this](const std::string& body) -> std::string {
    plane.script("GET", "/v1/me/support/tickets", Answer{200, body, {}, false});
    const auto read = supportTickets(client(), bearer, key, nonce(), now());
    return read ? "value " + std::to_string(read->size()) : "failure " + ::testing::PrintToString(read.error());
  };
  testing::expectLargeFormsReadAsShortForms(list, outcome);
}

TEST_F(SupportCallsTests, TheStandInsOwnRefusalsComeBackAsTheirWords) {
  const auto noEmail = submitAnonymousContact(client(), contactRequest(std::nullopt));
  ASSERT_FALSE(noEmail);
  EXPECT_EQ(failureOf(noEmail), SupportFailure::refused(SupportErrorToken::contactEmailRequired));
  EXPECT_TRUE(noEmail.error().blamesEmailField());

  // No ticket "t9" was ever added; the fixture holds only "t1".
  EXPECT_EQ(failureOf(supportTicket(client(), "t9", bearer, key, nonce(), now())),
            SupportFailure::refused(SupportErrorToken::ticketNotFound));
  EXPECT_EQ(failureOf(replyToSupportTicket(client(), "t1", "", bearer, key, nonce(), now())),
            SupportFailure::refused(SupportErrorToken::bodyRequired));

  // Comes last, as the signed calls after it can no longer succeed with this token.
  plane.revokeAccessToken(bearer);
  EXPECT_EQ(failureOf(supportTickets(client(), bearer, key, nonce(), now())),
            SupportFailure::refused(SupportErrorToken::unknown))
      << "a 401 with a word the kit does not know; never signedOut";
}

// Covers two sources of failure: a refusal for clock skew sent by the plane, and exceptions thrown
// by the transport. The second half also counts sends, so a hidden retry would show.
TEST_F(SupportCallsTests, WhatIsThrownOnTheWayIsClassifiedAndNothingIsRetried) {
  for (const char* path : {"/v1/me/support/contact", "/v1/me/support/tickets/t1/reply",
                           "/v1/me/support/tickets/t1/read", "/v1/me/support/tickets/t1/close",
                           "/v1/me/support/tickets/t1/reopen", "/v1/me/support/tickets/t1/attachment"}) {
    plane.script("POST", path, Answer::error(401, "dpop_skew_exceeded"), always);
  }
  for (const char* path : {"/v1/me/support/tickets", "/v1/me/support/tickets/t1"}) {
    plane.script("GET", path, Answer::error(401, "dpop_skew_exceeded"), always);
  }
  for (const NamedCall& call : signedCalls()) {
    // Skew is the exception among 401 answers: it ends as unreachable, while a word such as
    // auth_required comes back as a refusal.
    EXPECT_EQ(call.call(client()), SupportFailure::unreachable()) << call.name << ": clock skew";
  }

  // Only the offline kind maps to offline; a timeout and a runtime error of no known type both
  // count as unreachable. A bare unexpected status did come from a server, so it is a refusal, but
  // with no word to name it.
  const struct {
    const char* what;
    std::function<void()> thrower;
    SupportFailure failure;
  } cases[] = {
      {"offline", [] { throw HTTPTransportError(HTTPTransportError::Kind::offline, 7, "no network"); },
       SupportFailure::offline()},
      {"timed out", [] { throw HTTPTransportError(HTTPTransportError::Kind::timedOut, 28, "slow"); },
       SupportFailure::unreachable()},
      {"not an HTTP answer", [] { throw std::runtime_error("not HTTP"); }, SupportFailure::unreachable()},
      {"unexpected status", [] { throw ControlPlaneError::unexpectedStatus(401); },
       SupportFailure::refused(SupportErrorToken::unknown)},
  };
  for (const auto& c : cases) {
    // A new transport for each case starts its count at zero.
    const auto transport = std::make_shared<ThrowingSupportTransport>(c.thrower);
    const ControlPlaneClient throwing = rig.clientOver(transport, false);
    for (const NamedCall& call : everyCall()) EXPECT_EQ(call.call(throwing), c.failure) << c.what << ": " << call.name;
    // Ten calls with one send each give 10; a single retry anywhere would make it 11.
    EXPECT_EQ(transport->sends.load(), 10) << c.what << ": one send each";
  }
}

// A bug below a call is no unreachable control plane: it leaves the call as
// it was thrown.
TEST_F(SupportCallsTests, AProgrammingErrorOnTheWayLeavesTheCall) {
  // at(1) on an empty vector throws std::out_of_range, a logic error. It must pass through
  // unchanged, unlike the std::runtime_error of the test above, which becomes unreachable.
  const auto transport = std::make_shared<ThrowingSupportTransport>([] { (void)std::vector<int>{}.at(1); });
  const ControlPlaneClient throwing = rig.clientOver(transport, false);
  for (const NamedCall& call : everyCall()) EXPECT_THROW((void)call.call(throwing), std::out_of_range) << call.name;
  // Shows that each exception came from the transport, and that no call tried again after it.
  EXPECT_EQ(transport->sends.load(), 10);
}

TEST_F(SupportCallsTests, NothingIsSentWhenNoRequestCanBeMade) {
  // A std::runtime_error would not do here: the calls turn it into unreachable, the very value
  // expected below, and so would hide a send. The count at the end is the final check.
  const auto transport = std::make_shared<ThrowingSupportTransport>([] { throw std::logic_error("nothing may be sent"); });

  // With an empty host no request URL can be formed, so each call has to stop before it reaches
  // the transport.
  const ControlPlaneClient hostless(ControlPlaneOrigin::development("https", ""), ControlPlanePins(plane.pins()),
                                    transport, nullptr, rig.clock);
  for (const NamedCall& call : everyCall()) {
    EXPECT_EQ(call.call(hostless), SupportFailure::unreachable()) << call.name << ": an origin that forms no URL";
  }

  const ControlPlaneClient c = rig.clientOver(transport, false);
  // 0xC3 opens a two-byte UTF-8 sequence and nothing follows it, so the text can't be written as
  // JSON. It is tried as a subject, as a contact body and as a reply.
  const std::string invalidUTF8 = "caf\xc3";
  EXPECT_EQ(failureOf(submitAnonymousContact(c, SupportContactRequest(SupportTicketKind::question, invalidUTF8, "b", "a@b.c"))),
            SupportFailure::unreachable());
  EXPECT_EQ(failureOf(submitContact(c, SupportContactRequest(SupportTicketKind::question, "s", invalidUTF8), bearer, key, "",
                          now())),
            SupportFailure::unreachable());
  EXPECT_EQ(failureOf(replyToSupportTicket(c, "t1", invalidUTF8, bearer, key, "", now())),
            SupportFailure::unreachable());
  EXPECT_EQ(transport->sends.load(), 0);
}

// A ticket id is one path segment whatever it holds: it reaches the stand-in
// as that one ticket, escaped once, and the signature covers the path sent.
TEST_F(SupportCallsTests, ATicketIdIsEscapedOnceAsOneSegmentAndSignedAsSent) {
  // Each id is paired with the path segment it must become. "%41" turns into "%2541" because its
  // percent sign is escaped like any other, so it can't be taken for "A". "." and ".." are written
  // as %2E, which keeps them from being read as steps in a path. The last row lists characters
  // that stay as they are.
  const struct {
    std::string id;
    const char* segment;
  } cases[] = {
      {"a b?c", "a%20b%3Fc"},
      {"a/b", "a%2Fb"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"a;b", "a%3Bb"},
      {"%41", "%2541"},
      {"a#b", "a%23b"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {"read", "read"},
      {"t_01.v2~!$&'()*+,-:=@", "t_01.v2~!$&'()*+,-:=@"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = "/v1/me/support/tickets/" + std::string(c.segment);
    EXPECT_EQ(supportTicketPath(c.id), path);
    support.addTicket(c.id, ticket(c.id));

    const auto thread = supportTicket(client(), c.id, bearer, key, nonce(), now());
    ASSERT_TRUE(thread) << thread.error();
    EXPECT_EQ(thread->subject, c.id);
    EXPECT_EQ(plane.requests().back().target, path);

    ASSERT_TRUE(markSupportTicketRead(client(), c.id, bearer, key, nonce(), now()));
    // The action is added after the escaped segment, so the id "read" gives a path ending in
    // /read/read and is not mistaken for the action.
    EXPECT_EQ(plane.requests().back().target, path + "/read");
    EXPECT_EQ(support.ticket(c.id)->unread, 0);
  }
  // Every suffixed call with one awkward id.
  const std::string id = "x/../y?z;w";
  support.addTicket(id, ticket(id));
  for (const NamedCall& call : signedCalls(id)) {
    // These two calls take no ticket id, so their paths could not match the prefix checked below.
    // Six calls remain.
    if (call.name == "submitContact" || call.name == "supportTickets") continue;
    EXPECT_EQ(call.call(client()), std::nullopt) << call.name;
    // rfind with position 0 tests for a prefix; what follows it differs from call to call.
    EXPECT_EQ(plane.requests().back().target.rfind("/v1/me/support/tickets/x%2F..%2Fy%3Fz%3Bw", 0), 0u)
        << call.name << ": " << plane.requests().back().target;
  }
  EXPECT_EQ(support.attachments().at(0).ticketID, id);
  // The skipped calls don't count here, since a nonce is issued only when a call runs.
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "every signature verified";
}

TEST_F(SupportCallsTests, AnEmptyTicketIdNamesNoTicketAndNothingIsSent) {
  for (const NamedCall& call : signedCalls("")) {
    // Both would go through without an id and put requests on the plane's record, which has to
    // stay empty.
    if (call.name == "submitContact" || call.name == "supportTickets") continue;
    EXPECT_EQ(call.call(client()), SupportFailure::refused(SupportErrorToken::invalidTicketID)) << call.name;
  }
  // The nonces handed out above don't appear here: issuing one through the fixture is not a
  // request.
  EXPECT_TRUE(plane.requests().empty());
}

// Tests the limit from both sides: exactly the limit goes out whole, and one more byte is refused
// before sending.
TEST_F(SupportCallsTests, AnImageOfTheLimitIsSentAndOneByteMoreIsRefusedUnsent) {
  const platform::Bytes largest = image(SupportLimits::attachmentBytes);
  // Pins the limit to 3 * 1024 * 1024 = 3145728 bytes, so a change to the constant is noticed
  // here.
  ASSERT_EQ(largest.size(), 3145728u);
  const auto sent = uploadSupportAttachment(client(), "t1", largest, "big.jpg", "image/jpeg", bearer, key, nonce(), now());
  ASSERT_TRUE(sent) << sent.error();
  ASSERT_EQ(support.attachments().size(), 1u);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print two strings of three megabytes.
  EXPECT_TRUE(support.attachments()[0].part.data == text(largest));

  // The accepted upload is already on record, so the refusals are measured against this count and
  // not against zero.
  const std::size_t before = plane.requests().size();
  const platform::Bytes over = image(SupportLimits::attachmentBytes + 1);
  EXPECT_EQ(failureOf(uploadSupportAttachment(client(), "t1", over, "big.jpg", "image/jpeg", bearer, key, nonce(), now())),
            SupportFailure::refused(SupportErrorToken::attachmentTooLarge));
  // The checks come in a fixed order: size, then the id, then the MIME type.
  EXPECT_EQ(failureOf(uploadSupportAttachment(client(), "", over, "a", "image/png\r\n", bearer, key, "", now())),
            SupportFailure::refused(SupportErrorToken::attachmentTooLarge));
  // `largest` just fits, so the size check passes and the empty id is the next thing refused,
  // ahead of the MIME type with its line break.
  EXPECT_EQ(failureOf(uploadSupportAttachment(client(), "", largest, "a", "image/png\r\n", bearer, key, "", now())),
            SupportFailure::refused(SupportErrorToken::invalidTicketID));
  EXPECT_EQ(plane.requests().size(), before);
}

TEST_F(SupportCallsTests, TheUploadBodyIsOneFilePartUnderAFreshBoundaryNamedInTheHeader) {
  // Holds a NUL, line breaks, two dashes and a byte above 0x7F, so a body handled as text, or cut
  // at a NUL, would not match.
  const platform::Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0x00, '-', '-', 0xff};
  ASSERT_TRUE(uploadSupportAttachment(client(), "t1", png, "shot.png", "image/png", bearer, key, nonce(), now()));
  // The same upload again, so that any difference between the two requests comes from the boundary
  // alone.
  ASSERT_TRUE(uploadSupportAttachment(client(), "t1", png, "shot.png", "image/png", bearer, key, nonce(), now()));

  const auto arrived = plane.requests();
  ASSERT_EQ(arrived.size(), 2u);
  std::vector<std::string> boundaries;
  for (const auto& request : arrived) {
    const std::string contentType = request.header("Content-Type").value_or("");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(contentType.rfind(prefix, 0), 0u) << contentType;
    const std::string boundary = contentType.substr(prefix.size());
    // 12 characters of prefix and 36 of UUID make 48; substr(12) below relies on that split.
    EXPECT_EQ(boundary.size(), 48u);
    EXPECT_EQ(boundary.rfind("VeskSupport-", 0), 0u);
    const std::optional<platform::UUID> uuid = platform::UUID::parse(boundary.substr(12));
    ASSERT_TRUE(uuid) << boundary;
    // Parsing and printing again must give the same text, which holds only if the boundary already
    // used the printed form.
    EXPECT_EQ(uuid->uuidString(), boundary.substr(12)) << "upper case";
    // The version is the high half of byte 6, and the variant the top two bits of byte 8, binary
    // 10, hence 2.
    EXPECT_EQ(uuid->bytes()[6] >> 4, 4) << "version 4";
    EXPECT_EQ(uuid->bytes()[8] >> 6, 2) << "RFC 4122 variant";
    // Compares the whole body, since each line break counts: an empty line ends the part's
    // headers, and the closing delimiter is the boundary with two more dashes after it.
    EXPECT_EQ(request.body, "--" + boundary + "\r\n" +
                                "Content-Disposition: form-data; name=\"file\"; filename=\"shot.png\"\r\n" +
                                "Content-Type: image/png\r\n" + "\r\n" + text(png) + "\r\n--" + boundary + "--\r\n");
    boundaries.push_back(boundary);
  }
  EXPECT_NE(boundaries[0], boundaries[1]);
}

TEST_F(SupportCallsTests, FilenamesLoseOnlyQuotesBackslashesNULsAndLineBreaks) {
  // The characters are removed, not replaced or escaped: a"b, CR, c, LF, d.png becomes abcd.png.
  // Without its quotes, a name that tries to add a parameter stays inside the quoted filename. The
  // NUL row gives its length, 9, because a plain literal would end at the first NUL.
  const struct {
    std::string filename;
    std::string sent;
  } cases[] = {
      {"a\"b\rc\nd.png", "abcd.png"},
      {"\"\r\n\"\n", ""},
      {"evil\\", "evil"},
      {"a\\\"; name=\"x.png", "a; name=x.png"},
      {std::string("nul\0.png\0", 9), "nul.png"},
      {"Снимок экрана é.png", "Снимок экрана é.png"},
      {"a;b=c%20 'd'.png", "a;b=c%20 'd'.png"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(uploadSupportAttachment(client(), "t1", image(3), c.filename, "image/png", bearer, key, nonce(), now()))
        << c.sent;
    const auto part = support.attachments().back().part;
    EXPECT_EQ(part.filename, c.sent);
    EXPECT_EQ(part.header("Content-Disposition"), "form-data; name=\"file\"; filename=\"" + c.sent + "\"");
    // Two headers, the disposition and the type: nothing in a filename may add a third.
    EXPECT_EQ(part.headers.size(), 2u);
  }
}

// Unlike a filename, a MIME type is never cleaned up: it is either refused or sent exactly as
// given.
TEST_F(SupportCallsTests, AMimeTypeWithALineBreakOrNULIsRefusedUnsentAndAnyOtherIsSentAsGiven) {
  // The lengths keep the embedded NULs: 9 characters and a NUL make 10, and 13 more after it make
  // 23.
  const std::string refused[] = {"image/png\r\nX-Injected: 1", "image/png\nContent-Type: text/html", "image/png\r",
                                 std::string("image/png\0", 10), std::string("image/png\0X-Injected: 1", 23)};
  for (const std::string& mimeType : refused) {
    EXPECT_EQ(failureOf(uploadSupportAttachment(client(), "t1", image(3), "a.png", mimeType, bearer, key, nonce(), now())),
              SupportFailure::refused(SupportErrorToken::invalidAttachmentType))
        << mimeType;
  }
  // Has to come before the accepted uploads below, which do reach the plane.
  EXPECT_TRUE(plane.requests().empty());

  // The type is not checked for form or against a list: parameters with quotes pass, and so does
  // an empty type.
  for (const char* mimeType : {"image/gif", "application/octet-stream; x=\"y\"", ""}) {
    ASSERT_TRUE(uploadSupportAttachment(client(), "t1", image(3), "a", mimeType, bearer, key, nonce(), now()))
        << mimeType;
    EXPECT_EQ(support.attachments().back().part.header("Content-Type"), mimeType);
  }
}

}  // namespace
}  // namespace vesk
