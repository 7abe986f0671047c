// Device keys, the credentials a request carries and the idempotency keys' rules: the
// keys file's lines, the trailing "key=" and "rid=" taken off before a route reads its
// parameters, the header forms.
#include <gtest/gtest.h>

#include <set>

#include "http/devices/device_keys.hpp"
#include "http/devices/request_credentials.hpp"
#include "http/message/header_lists.hpp"
#include "http/message/http_request.hpp"
#include "http/message/param_list.hpp"
#include "http/writes/keyed_write.hpp"

namespace vantor::http {
namespace {

// kTillLine is a keys-file line for device "till-1" with write scope, built from the plain
// kTillKey; most cases below are built on it, and later tests look the same key up.
const std::string kTillKey = "till-key-0123456789abcdef";
const std::string kTillLine = key_line("till-1", Scope::Write, kTillKey);

// A case with no problem must parse to exactly one device. Any other case must throw
// std::invalid_argument, and its message must contain the problem text. Only that fragment is
// checked, so the wording around it, such as the line number, may change.
TEST(DeviceKeys, TheFileNamesEachDeviceOnceWithItsScopeAndHash) {
  struct Case {
    const char* id;
    std::string text;
    const char* problem;  // nullptr: read
  } cases[] = {
      {"one line", kTillLine + "\n", nullptr},
      {"comments, blanks, no last break", "# tills\n\n  " + kTillLine, nullptr},
      {"two words", "till-1 write\n", "line 1: not NAME SCOPE SHA256"},
      {"scope", "till-1 owner " + std::string(64, 'a') + "\n", "'owner' is not read, write or adhoc"},
      {"hash", "till-1 read " + std::string(63, 'a') + "\n", "not 64 lower-case hex digits"},
      {"name", "till/1 read " + std::string(64, 'a') + "\n", "a device name has"},
      {"twice", kTillLine + "\n" + key_line("till-1", Scope::Read, "other-key-0123456789") + "\n",
       "line 2: device till-1 is named twice"},
      {"a key for two", kTillLine + "\n" + key_line("till-2", Scope::Read, kTillKey) + "\n",
       "the same key is given to two devices"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.problem == nullptr) {
      EXPECT_EQ(DeviceKeys::parse(c.text).size(), 1u);
      continue;
    }
    // If parse returns, the case fails with "read". The catch takes only std::invalid_argument, so
    // any other exception escapes and fails the whole test.
    try {
      DeviceKeys::parse(c.text);
      ADD_FAILURE() << "read";
    } catch (const std::invalid_argument& problem) {
      EXPECT_NE(std::string(problem.what()).find(c.problem), std::string::npos) << problem.what();
    }
  }
}

// find is given the plain key and matches it through the stored hash, so the key with one more
// character finds nothing, and neither does the empty key. scope_covers(a, b) holds when scope a
// allows what b allows: Adhoc covers Write, Write covers Read, and never the reverse.
TEST(DeviceKeys, AKeyIsFoundByItsHashAndScopesNest) {
  const DeviceKeys keys = DeviceKeys::parse(kTillLine + "\n" + key_line("shelf", Scope::Read, "shelf-key-0123456789"));
  ASSERT_NE(keys.find(kTillKey), nullptr);
  EXPECT_EQ(keys.find(kTillKey)->name, "till-1");
  EXPECT_EQ(keys.find(kTillKey)->scope, Scope::Write);
  EXPECT_EQ(keys.find(kTillKey + "x"), nullptr);
  EXPECT_EQ(keys.find(""), nullptr);
  // This is the standard SHA-256 test vector for "abc", which pins sha256_hex to lower-case hex of
  // SHA-256.
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(scope_covers(Scope::Adhoc, Scope::Write));
  EXPECT_TRUE(scope_covers(Scope::Write, Scope::Read));
  EXPECT_FALSE(scope_covers(Scope::Write, Scope::Adhoc));
  EXPECT_FALSE(scope_covers(Scope::Read, Scope::Write));
}

// 32 characters from the 64-symbol URL-safe alphabet carry 6 bits each, so 32 × 6 = 192 bits. A
// hundred distinct keys show that no value repeats in the sample.
TEST(DeviceKeys, NewKeysAreLongRandomAndUrlSafe) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string key = new_device_key();
    EXPECT_EQ(key.size(), 32u);  // 192 bits
    EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 100u);
}

// Each case gives what is sent, whether keys and rid are taken, and what the route must see
// afterwards. Keys are taken from any position, their names matched case-insensitively and after
// percent-decoding. Body keys come before query keys, as in "form body and query". A rid is taken
// only behind the other parameters. A key or rid with no value yields "", which is not the same as
// none found.
TEST(RequestCredentials, DeviceKeysAreTakenWhereverTheyStandAndRidWhenLast) {
  struct Case {
    const char* id;
    std::string target;
    std::string body;
    bool take_keys, take_rid;
    std::string target_after, body_after;
    std::vector<std::string> keys;
    std::optional<std::string> rid;
  } cases[] = {
      {"key last", "/price?x=123&key=K1", "", true, false, "/price?x=123", "", {"K1"}, std::nullopt},
      {"key alone", "/price?key=K1", "", true, false, "/price", "", {"K1"}, std::nullopt},
      {"key first, a base URL with the client's own parameters behind it",
       "/price?key=K1&code=6200&wh=all",
       "",
       true,
       false,
       "/price?code=6200&wh=all",
       "",
       {"K1"},
       std::nullopt},
      {"key in the middle",
       "/price?code=6200&key=K1&wh=all",
       "",
       true,
       false,
       "/price?code=6200&wh=all",
       "",
       {"K1"},
       std::nullopt},
      {"name in another case", "/price?x=1&Key=K1", "", true, false, "/price?x=1", "", {"K1"}, std::nullopt},
      {"name percent-encoded", "/price?k%65y=K%2F1&x=1", "", true, false, "/price?x=1", "", {"K/1"}, std::nullopt},
      {"twice", "/price?key=K1&x=1&key=K2", "", true, false, "/price?x=1", "", {"K1", "K2"}, std::nullopt},
      {"no value", "/price?x=1&key", "", true, false, "/price?x=1", "", {""}, std::nullopt},
      {"rid then key", "/inventory?a=1&rid=R%2B1&key=K1", "", true, true, "/inventory?a=1", "", {"K1"}, "R+1"},
      {"key then rid", "/inventory?a=1&key=K1&rid=R1", "", true, true, "/inventory?a=1", "", {"K1"}, "R1"},
      {"an empty rid", "/inventory?a=1&rid=", "", true, true, "/inventory?a=1", "", {}, ""},
      {"rid not last stays", "/inventory?rid=R1&a=1", "", true, true, "/inventory?rid=R1&a=1", "", {}, std::nullopt},
      {"keys off: key= is a parameter",
       "/price?x=1&key=K1",
       "",
       false,
       false,
       "/price?x=1&key=K1",
       "",
       {},
       std::nullopt},
      {"rid only where taken", "/price?x=1&rid=R1", "", true, false, "/price?x=1&rid=R1", "", {}, std::nullopt},
      {"names that only contain key",
       "/price?x=1&monkey=K1&keys=2&ke=3",
       "",
       true,
       false,
       "/price?x=1&monkey=K1&keys=2&ke=3",
       "",
       {},
       std::nullopt},
      {"a trailing & stays", "/price?x=1&key=K1&", "", true, false, "/price?x=1&", "", {"K1"}, std::nullopt},
      {"form body", "/invoiceinsert", "ref=7&key=K1", true, true, "/invoiceinsert", "ref=7", {"K1"}, std::nullopt},
      {"form body and query",
       "/invoiceinsert?KEY=K2&b=1",
       "key=K1&ref=7",
       true,
       true,
       "/invoiceinsert?b=1",
       "ref=7",
       {"K1", "K2"},
       std::nullopt},
      {"a form body of keys alone",
       "/inventory?deviceid=T1&barcode=6221",
       "key=K1&",
       true,
       true,
       "/inventory?deviceid=T1&barcode=6221",
       "",
       {"K1"},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HttpRequest request;
    request.target = c.target;
    request.body = c.body;
    // The content type is set only when there is a body, so build_param_list reads the body as a
    // form.
    if (!c.body.empty()) request.content_type = "application/x-www-form-urlencoded";
    // This is the list the route would build had the client sent the stripped target and body
    // itself.
    const std::vector<std::string> sent_without_keys =
        build_param_list(c.target_after, request.content_type, c.body_after);
    const TakenCredentials taken = take_credentials(request, c.take_keys, c.take_rid);
    // The check is skipped when taking the keys emptied the body. An emptied body makes the
    // query's parameters the ones read, which the lines below check on their own.
    if (c.body_after.empty() == c.body.empty()) {  // the route reads what it read without the keys
      EXPECT_EQ(build_param_list(request), sent_without_keys);
    }
    EXPECT_EQ(request.target, c.target_after);
    EXPECT_EQ(request.body, c.body_after);
    EXPECT_EQ(taken.keys, c.keys);
    EXPECT_EQ(taken.request_id, c.rid);
  }
  // a form body that held nothing but a key leaves the query's parameters where they were
  HttpRequest request;
  request.target = "/inventory?deviceid=T1&barcode=6221";
  request.content_type = "application/x-www-form-urlencoded";
  // Unlike the case above, this body has no trailing "&", so the key alone empties it.
  request.body = "key=K1";
  take_credentials(request, true, true);
  EXPECT_EQ(build_param_list(request), (std::vector<std::string>{"deviceid=T1", "barcode=6221"}));
}

// bearer_token matches the scheme in any case, skips extra spaces and trims the token. Another
// scheme or a missing token gives "". idempotency_key_of drops surrounding quotes and spaces.
TEST(RequestCredentials, HeaderForms) {
  EXPECT_EQ(bearer_token("Bearer abc"), "abc");
  EXPECT_EQ(bearer_token("bearer   abc "), "abc");
  EXPECT_EQ(bearer_token("Basic abc"), "");
  EXPECT_EQ(bearer_token("Bearer "), "");
  EXPECT_EQ(idempotency_key_of("\"8e03978e-40d5-43e8-bc93-6894a57f9324\""), "8e03978e-40d5-43e8-bc93-6894a57f9324");
  EXPECT_EQ(idempotency_key_of(" scanner-7-000123456 "), "scanner-7-000123456");
}

// write_key_fault returns nullopt for a usable key and a message otherwise. It rejects 15
// characters and accepts 200 while rejecting 201. It rejects a newline and spaces at either end,
// but spaces inside a key are allowed.
TEST(WriteKeys, AKeyHasSixteenToTwoHundredPrintableCharacters) {
  EXPECT_EQ(write_key_fault("scanner-7-000001"), std::nullopt);
  EXPECT_NE(write_key_fault("0123456789abcde"), std::nullopt);
  EXPECT_EQ(write_key_fault(std::string(200, 'k')), std::nullopt);
  EXPECT_NE(write_key_fault(std::string(201, 'k')), std::nullopt);
  EXPECT_NE(write_key_fault("scanner-7-00000\n1"), std::nullopt);
  EXPECT_NE(write_key_fault(""), std::nullopt);
  EXPECT_NE(write_key_fault("scanner-7-000001 "), std::nullopt);  // would meet "scanner-7-000001"
  EXPECT_NE(write_key_fault(" scanner-7-000001"), std::nullopt);
  EXPECT_EQ(write_key_fault("scanner 7 000001"), std::nullopt);
  EXPECT_EQ(write_key_fault(std::string(kShortestKey, 'k')), std::nullopt);
  EXPECT_NE(write_key_fault(std::string(kShortestKey - 1, 'k')), std::nullopt);
  // the limits the message names are the ones that hold
  EXPECT_NE(write_key_fault("short")->find(std::to_string(kShortestKey) + " to " + std::to_string(kLongestKey)),
            std::string::npos);
  // The hash is the same for equal lists and keeps the lists' boundaries: {"a=1", "b=2"} and
  // {"a=1b=2"} join to the same text but hash apart.
  EXPECT_EQ(params_hash({"a=1", "b=2"}), params_hash({"a=1", "b=2"}));
  EXPECT_NE(params_hash({"a=1", "b=2"}), params_hash({"a=1b=2"}));
}

}  // namespace
}  // namespace vantor::http
