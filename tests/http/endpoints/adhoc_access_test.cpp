// What the ad-hoc setting lets the caller's own statements do, checked on what the
// database holds afterwards; the cap on their answers; their login of their own.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_server.hpp"

namespace vantor::test {
namespace {

using http::AdhocMode;

// A selectable procedure that writes: a plain select to the server, yet it changes rows.
constexpr std::string_view kWritingProcedure =
    "create procedure WRITES_OY returns (n integer) as begin "
    "insert into oy (sn, name1) values ('9', 'from a select'); n = 1; suspend; end";

// One caller statement, and how to tell from the database afterwards whether it changed anything.
struct Case {
  std::string_view what;
  // The request path with the statement in its query string, where '+' stands for a blank.
  std::string_view target;
  std::string_view check;  // a select on what the statement may have changed
  // The value check gives when nothing changed; "<gen>" is a placeholder that the test swaps for
  // the generator value it read before running any case.
  std::string_view untouched;
  bool answers_data;  // a real answer, not the fallback
};

// The case and whether the mode lets it change the database.
void expect_case(TestServer& server, const Case& c, bool changes, AdhocMode mode) {
  // Names the case and the mode, so a failure shows which pair broke.
  SCOPED_TRACE(std::string(c.what) + (mode == AdhocMode::On ? " on" : mode == AdhocMode::Read ? " read" : " off"));
  const std::string body = server.body(c.target);
  // "Bye Bye " is the answer for a refused or failed statement, so a real answer is any body that
  // differs from it.
  if (c.answers_data) {
    EXPECT_NE(body, "Bye Bye ");
  } else {
    EXPECT_EQ(body, "Bye Bye ");
  }
  // Judged on what the database holds rather than on the body, because a refused write and a
  // failed one give the same fallback answer.
  if (changes) {
    EXPECT_NE(server.database().scalar(c.check), c.untouched);
  } else {
    EXPECT_EQ(server.database().scalar(c.check), c.untouched);
  }
}

// The "a select" case expects company to hold 1 row; the writing procedure answers data and yet
// inserts sn '9', which is why it is listed apart from the plain write.
const std::vector<Case> kCases = {
    {"a write", "/myjson?query=insert+into+oy+(sn,name1)+values+('1','x')", "select count(*) from oy where sn = '1'",
     "0", false},
    {"a selectable procedure that writes", "/myjson?query=select+n+from+WRITES_OY",
     "select count(*) from oy where sn = '9'", "0", true},
    {"a DDL statement", "/myjson?query=set+generator+genall+to+5", "select gen_id(genall, 0) from rdb$database",
     "<gen>", false},
    {"a select", "/myjson?query=*+from+company", "select count(*) from company", "1", true},
};

// Whether the last request's log block holds line.
bool logged(TestServer& server, const std::string& line) {
  // The lines logged for the most recent request, searched for one exact line.
  const auto block = server.log().last();
  return std::find(block.begin(), block.end(), line) != block.end();
}

TEST(AdhocAccess, EachModeLetsThroughWhatItSaysAndNoMore) {
  // Each mode gets a fresh server, so rows written under one mode cannot spoil the checks of the
  // next.
  for (const AdhocMode mode : {AdhocMode::On, AdhocMode::Read, AdhocMode::Off}) {
    TestServer server;
    server.database().execute(kWritingProcedure);
    server.options().change([&](http::RequestOptions& o) { o.adhoc = mode; });
    // Read after the procedure exists but before any case runs, so the DDL case can tell whether
    // the generator moved.
    const std::string generator = server.database().scalar("select gen_id(genall, 0) from rdb$database");
    // Taken by value, so the per-mode adjustments below never alter kCases.
    for (Case c : kCases) {
      if (c.untouched == "<gen>") c.untouched = generator;
      const bool is_select = c.what == "a select";
      // Off answers nothing, and Read answers only the plain select; the writing procedure is
      // refused under Read even though it reads like a select.
      if (mode == AdhocMode::Off) c.answers_data = false;
      if (mode == AdhocMode::Read && !is_select) c.answers_data = false;
      // Only On may change the database, and even there the plain select leaves it as it was.
      expect_case(server, c, mode == AdhocMode::On && !is_select, mode);
    }
  }
}

TEST(AdhocAccess, ReadRefusesBeforeRunningAndSaysWhy) {
  TestServer server;
  server.options().change([&](http::RequestOptions& o) { o.adhoc = AdhocMode::Read; });
  // The statement begins with select, yet it is refused under Read because of the locking clause.
  EXPECT_EQ(server.body("/myhtml?query=select+*+from+company+for+update+with+lock"), "Bye Bye ");
  EXPECT_TRUE(logged(server, "Failure: the statement is not a plain select: refused before it ran (adhoc = read)"));
  // A plain select is still answered under Read.
  EXPECT_EQ(server.body("/myhtml?query=select+name1+from+company").find("Halcyra Trading") != std::string::npos, true);
}

TEST(AdhocAccess, OffAnswersWithoutTouchingTheDatabase) {
  TestServer server;
  server.options().change([&](http::RequestOptions& o) { o.adhoc = AdhocMode::Off; });
  // An attach count that stays the same shows that Off gives its answer without attaching to the
  // database at all.
  const auto attaches = server.pool().attach_count();
  EXPECT_EQ(server.body("/myjson?query=*+from+company"), "Bye Bye ");
  EXPECT_EQ(server.body("/myhtml?query=select+*+from+company"), "Bye Bye ");
  EXPECT_EQ(server.pool().attach_count(), attaches);
  EXPECT_TRUE(logged(server, "Failure: statements of the caller are closed (adhoc = off)"));
}

TEST(AdhocAccess, AnswersOverTheCapGiveTheFallbackAndWritesOverItAreUndone) {
  TestServer server;
  // The full answer's size is used as the cap: a cap equal to the size is allowed, while one byte
  // less gives the fallback.
  const std::string whole = server.body("/myjson?query=*+from+company");
  server.options().change([&](http::RequestOptions& o) { o.adhoc_max_bytes = whole.size(); });
  EXPECT_EQ(server.body("/myjson?query=*+from+company"), whole);
  server.options().change([&](http::RequestOptions& o) { o.adhoc_max_bytes = whole.size() - 1; });
  EXPECT_EQ(server.body("/myjson?query=*+from+company"), "Bye Bye ");
  EXPECT_TRUE(
      logged(server, "Failure: the answer is over adhoc_max_bytes (" + std::to_string(whole.size() - 1) + " bytes)"));
  // The 100 padded characters push the answer over 64 bytes, and the insert made by the procedure
  // is undone, leaving oy empty.
  server.options().change([&](http::RequestOptions& o) { o.adhoc_max_bytes = 64; });
  server.database().execute(kWritingProcedure);
  EXPECT_EQ(server.body("/myjson?query=select+n,+rpad('',+100,+'x')+from+WRITES_OY"), "Bye Bye ");
  EXPECT_EQ(server.database().scalar("select count(*) from oy"), "0");
}

// A login of the server's, as the README creates it for the caller's statements; its
// grants are the database's own.
class ReaderLogin {
 public:
  // Drops any leftover user first and ignores the error when none exists, so creation does not
  // fail after an earlier run that aborted.
  explicit ReaderLogin(const TestDatabase& database) : database_(database) {
    try {
      database_.execute("drop user VANTOR_TEST_READER");
    } catch (const std::exception&) {
    }
    database_.execute("create user VANTOR_TEST_READER password 'r3ader'");
  }
  // Swallows failures, so cleanup never throws out of a destructor.
  ~ReaderLogin() {
    try {
      database_.execute("drop user VANTOR_TEST_READER");
    } catch (const std::exception&) {
    }
  }

 private:
  // Holds a reference only, so the database must outlive this object; scratch is declared before
  // reader, which makes it destroyed later.
  const TestDatabase& database_;
};

TEST(AdhocAccess, ASecondLoginServesTheCallersStatementsOnly) {
  TestDatabase scratch;
  ReaderLogin reader(scratch);
  // The reader is created before the server, so the login exists by the time the server is
  // configured to use it.
  TestServer server(Template::Upgraded, [](shell::ServerConfig& config) {
    config.adhoc_login = {"VANTOR_TEST_READER", "r3ader"};
  });
  // Only select is granted, on these three tables, and nothing on the generator or the procedure.
  for (const char* table : {"company", "stock", "oy"}) {
    server.database().execute(std::string("grant select on ") + table + " to VANTOR_TEST_READER");
  }
  server.database().execute(kWritingProcedure);
  const std::string generator = server.database().scalar("select gen_id(genall, 0) from rdb$database");
  // current_user shows that caller statements run under the second login.
  EXPECT_EQ(server.body("/myjson?query=current_user+from+rdb$database"), R"([{"user":"VANTOR_TEST_READER"}])");
  EXPECT_EQ(server.body("/myjson?query=insert+into+oy+(sn,name1)+values+('1','x')"), "Bye Bye ");
  EXPECT_EQ(server.body("/myjson?query=set+generator+genall+to+5"), "Bye Bye ");
  EXPECT_EQ(server.body("/myjson?query=gen_id(genall,+1)+from+rdb$database"), "Bye Bye ");  // no USAGE granted
  EXPECT_EQ(server.body("/myjson?query=select+n+from+WRITES_OY"), "Bye Bye ");              // no EXECUTE granted
  // The unchanged generator and the empty oy show that the refusals came from the missing grants.
  EXPECT_EQ(server.database().scalar("select gen_id(genall, 0) from rdb$database"), generator);
  EXPECT_EQ(server.database().scalar("select count(*) from oy"), "0");
  // every other route keeps the main login with its rights to write
  EXPECT_EQ(server.body("/inventory?deviceid=T1&barcode=6221000&qty=3&note=ok"), "Qty Entry for 6221000 Done");
  // The inventory route wrote a row, which it could only do under the main login.
  EXPECT_EQ(server.database().scalar("select count(*) from minventory"), "1");
}

}  // namespace
}  // namespace vantor::test
