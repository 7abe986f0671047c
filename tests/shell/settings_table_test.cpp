// The settings table is the one place for a key and its default: the README's table, the
// shipped vantor.conf, --help and the server's own defaults must all agree with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "shell/core/settings_file.hpp"
#include "shell/core/settings_table.hpp"

namespace vantor::shell {
namespace {

std::string source_file(const std::string& name) {
  const char* root = std::getenv("VANTOR_SOURCE_DIR");
  std::ifstream file(std::string(root != nullptr ? root : VANTOR_SOURCE_DIR_DEFAULT) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::map<std::string, std::string> table_defaults() {
  std::map<std::string, std::string> defaults;
  for (const Setting& setting : settings_table()) defaults[std::string(setting.key)] = setting.default_text;
  return defaults;
}

TEST(SettingsTable, TheReadmeTableNamesEveryKeyWithItsDefault) {
  // rows of the form | `key` | default | meaning |
  const std::regex row(R"(\n\| `([a-z_]+)` \| ([^|]*[^ |]) \| [^\n]*)");
  std::string readme = source_file("README.md");
  const auto section = readme.find("\n## Configuration");
  ASSERT_NE(section, std::string::npos);
  readme = readme.substr(section, readme.find("\n## ", section + 1) - section);
  std::map<std::string, std::string> documented;
  for (std::sregex_iterator it(readme.begin(), readme.end(), row), end; it != end; ++it) {
    documented[(*it)[1]] = (*it)[2];
  }
  EXPECT_EQ(documented, table_defaults());
}

TEST(SettingsTable, TheShippedFileShowsEveryKeyAndEveryDefaultValue) {
  const std::regex line(R"(\n# ([a-z_]+) = ([^ \n]+))");
  const std::string shipped = source_file("packaging/vantor.conf");
  std::map<std::string, std::string> shown;
  for (std::sregex_iterator it(shipped.begin(), shipped.end(), line), end; it != end; ++it) {
    shown[(*it)[1]] = (*it)[2];
  }
  for (const Setting& setting : settings_table()) {
    SCOPED_TRACE(std::string(setting.key));
    const auto found = shown.find(std::string(setting.key));
    ASSERT_NE(found, shown.end());
    if (!setting.default_value.empty()) {
      EXPECT_EQ(found->second, setting.default_value);
    }
    shown.erase(found);
  }
  EXPECT_TRUE(shown.empty()) << shown.begin()->first << " is not a key";
}

TEST(SettingsTable, HelpNamesEveryKeyWithItsDefault) {
  const std::string help = settings_help();
  for (const Setting& setting : settings_table()) {
    const std::string_view value = setting.default_value.empty() ? setting.placeholder : setting.default_value;
    EXPECT_NE(help.find("  " + std::string(setting.key) + " = " + std::string(value)), std::string::npos)
        << setting.key;
  }
}

// A config built directly (the tests do) starts from the table's defaults: there is no
// second copy of them in the struct.
TEST(SettingsTable, AConfigStartsFromTheTablesDefaults) {
  const ServerConfig built = default_config();
  ServerConfig applied = default_config();
  applied.db.lock_timeout = std::chrono::seconds(99);
  applied.options.echo = false;
  applied.options.adhoc_timeout = std::chrono::milliseconds(1);
  applied.http.port = 1;
  apply_defaults(applied);
  EXPECT_EQ(applied.db.lock_timeout, built.db.lock_timeout);
  EXPECT_EQ(applied.db.connect_timeout, built.db.connect_timeout);
  EXPECT_EQ(applied.db.probe_interval, built.db.probe_interval);
  EXPECT_EQ(applied.db.probe_timeout, built.db.probe_timeout);
  EXPECT_EQ(applied.db.idle_check, built.db.idle_check);
  EXPECT_EQ(applied.db.round_trip_silence, built.db.round_trip_silence);
  EXPECT_EQ(applied.db.user, built.db.user);
  EXPECT_EQ(applied.http.stop_grace, built.http.stop_grace);
  EXPECT_EQ(applied.http.answer_budget, built.http.answer_budget);
  EXPECT_EQ(applied.http.queue_bound, built.http.queue_bound);
  EXPECT_EQ(built.http.port, http::kDefaultPort);
  EXPECT_EQ(built.options.adhoc_timeout, std::chrono::seconds(30));
  EXPECT_TRUE(built.options.echo);
  EXPECT_EQ(applied.options.adhoc_timeout, built.options.adhoc_timeout);
  EXPECT_EQ(applied.options.echo, built.options.echo);
  EXPECT_EQ(applied.options.no_check_digit, built.options.no_check_digit);
  EXPECT_EQ(applied.options.access_log, built.options.access_log);
  EXPECT_EQ(applied.options.adhoc, built.options.adhoc);
  EXPECT_EQ(applied.options.adhoc_max_bytes, built.options.adhoc_max_bytes);
}

// The data layer's and the transport's settings keep defaults of their own for code below
// the shell that builds them directly (their tests): they must be the table's.
TEST(SettingsTable, TheLowerLayersDefaultsAreTheTables) {
  const ServerConfig table = default_config();
  const db::DatabaseSettings db;
  const http::ServerSettings http;
  EXPECT_EQ(db.lock_timeout, table.db.lock_timeout);
  EXPECT_EQ(db.connect_timeout, table.db.connect_timeout);
  EXPECT_EQ(db.probe_interval, table.db.probe_interval);
  EXPECT_EQ(db.probe_timeout, table.db.probe_timeout);
  EXPECT_EQ(db.idle_check, table.db.idle_check);
  EXPECT_EQ(db.round_trip_silence, table.db.round_trip_silence);
  EXPECT_EQ(db.user, table.db.user);
  EXPECT_EQ(http.port, table.http.port);
  EXPECT_EQ(http.stop_grace, table.http.stop_grace);
  EXPECT_EQ(http.answer_budget, table.http.answer_budget);
  EXPECT_EQ(http.body_budget, table.http.body_budget);
  EXPECT_EQ(http.queue_bound, table.http.queue_bound);
}

}  // namespace
}  // namespace vantor::shell
