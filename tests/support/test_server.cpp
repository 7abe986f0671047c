// In-process server for HTTP tests.
#include "tests/support/test_server.hpp"
#include "shell/core/settings_file.hpp"

#include <stdexcept>

namespace vantor::test {

// The lock orders publish() against blocks() and last(), so the server's threads can publish while
// a test reads.
void RecordingLog::publish(http::LogBlock block) {
  std::lock_guard lock(mutex_);
  blocks_.push_back(std::move(block));
}

// Returns a copy taken under the lock, so the test can go through it while more blocks arrive.
std::vector<http::LogBlock> RecordingLog::blocks() const {
  std::lock_guard lock(mutex_);
  return blocks_;
}

std::vector<std::string> RecordingLog::last() const {
  std::lock_guard lock(mutex_);
  // Empty while nothing has been published yet.
  return blocks_.empty() ? std::vector<std::string>{} : blocks_.back().entries;
}

// Titles, errors and status messages all go into the one list in the order they come, with nothing
// to tell which call made a line.
void RecordingFront::set_title(const std::string& title) {
  std::lock_guard lock(mutex_);
  lines_.push_back(title);
}

void RecordingFront::show_error(const std::string& message) {
  std::lock_guard lock(mutex_);
  lines_.push_back(message);
}

void RecordingFront::show_status(const std::string& message) {
  std::lock_guard lock(mutex_);
  lines_.push_back(message);
}

std::vector<std::string> RecordingFront::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

http::ServerSettings TestServer::fast_settings() {
  http::ServerSettings settings;
  // Port 0 lets the system pick an ephemeral port; port() reads the one chosen back from the
  // application.
  settings.port = 0;
  settings.backlog = 1024;
  settings.workers = 2;
  settings.event_loops = 2;  // connections dealt to more than one loop, as on the machines served
  return settings;
}

TestServer::TestServer(Template source, http::ServerSettings settings, db::DatabaseSettings db_settings)
    : database_(std::make_unique<TestDatabase>(source)) {
  start(shell::default_config(database_->connection_string(), settings, db_settings));
}

TestServer::TestServer(Template source, const std::function<void(shell::ServerConfig&)>& change)
    : database_(std::make_unique<TestDatabase>(source)) {
  shell::ServerConfig config = shell::default_config(database_->connection_string(), fast_settings(), {});
  // change edits the config before start(), so what it sets holds from the first connection on.
  change(config);
  start(std::move(config));
}

// database_ stays null here, so database() must not be called on a server built this way.
TestServer::TestServer(std::string database, http::ServerSettings settings, db::DatabaseSettings db_settings) {
  start(shell::default_config(std::move(database), settings, db_settings));
}

TestServer::TestServer(shell::ServerConfig config) { start(std::move(config)); }

std::string TestServer::ready() const {
  if (application_->admin() == nullptr) throw std::runtime_error("the test server has no admin listener");
  const auto response = http_get(application_->admin()->port(), "/ready");
  if (!response) return "no answer";
  // A status line such as "HTTP/1.1 200 OK" has the code in the three characters from offset 9, so
  // this gives "200 " followed by the body.
  return response->status_line.substr(9, 3) + " " + response->body;
}

void TestServer::start(shell::ServerConfig config) {
  application_ = std::make_unique<shell::Application>(front_, log_, std::move(config));
  // A server that does not listen throws here, so the test fails at construction rather than at
  // its first request.
  application_->FormCreate();
  if (!application_->serving()) throw std::runtime_error("the test server does not listen");
}

// Members are destroyed after this in reverse order, so application_ goes before front_ and log_,
// which it was given.
TestServer::~TestServer() { application_->FormCloseQuery(); }

RawResponse TestServer::get(std::string_view target) const {
  auto response = http_get(port(), target);
  // No answer is an exception here, where http_get gives an empty result.
  if (!response) throw std::runtime_error("no answer to " + std::string(target));
  return *response;
}

}  // namespace vantor::test
