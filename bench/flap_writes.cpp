// Writes sent without a key while the server's link to the database flaps: a relay between
// vantor-server and the Firebird server cuts every connection every CUT_MS. Each write is
// told apart by its device and note; at the end the database says which were stored, and
// each is held against what its client was answered. A write answered empty that is in
// fact stored is the fault this looks for: its client sends it again and it counts twice.
//
// flap_writes SERVER_PROGRAM DATABASE_PATH [SECONDS] [CUT_MS] [CLIENTS]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_client.hpp"
#include "tests/support/tcp_relay.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using vantor::test::RawClient;

// The port written to port.txt for the server, and the port every request goes to.
constexpr std::uint16_t kPort = 8097;

// confirmed, empty, error and none count the answers by kind; the three after them count the
// answers that the database contradicts at the end.
struct Tally {
  long confirmed = 0, empty = 0, error = 0, none = 0;
  long empty_stored = 0, confirmed_lost = 0, error_stored = 0;
};

// Opens one connection per request and asks the server to close it, then waits up to 30 s for the
// response; no response in that time gives "(no answer)", and exceptions from the client pass to
// the caller.
std::string answer_of(const std::string& target) {
  RawClient client(kPort);
  client.send("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const auto response = client.read(true, 30s);
  return response ? response->body : std::string("(no answer)");
}

// The child sends stdout and stderr to server.log in folder, whose lines main counts at the end,
// and reads stdin from /dev/null.
pid_t start_server(const std::string& program, const std::filesystem::path& folder) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int log = ::open((folder / "server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::dup2(nothing, 0);
    ::execl(program.c_str(), program.c_str(), "--config-dir", folder.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _Exit skips the atexit handlers and stdio buffers copied from
    // the parent.
    std::_Exit(127);
  }
  // Polls up to 200 times at 50 ms, about 10 s, until an unknown path answers "Bye Bye "; failures
  // while the server is still starting are swallowed.
  for (int i = 0; i < 200; ++i) {
    try {
      if (answer_of("/nothing") == "Bye Bye ") return pid;
    } catch (const std::exception&) {
    }
    std::this_thread::sleep_for(50ms);
  }
  throw std::runtime_error("the server did not start");
}

// Every (device, note) the database holds, read through the server once the link holds.
std::set<std::string> stored_writes() {
  // Asks for deviceid and note of every row whose device starts with 'F', the prefix every
  // client's device carries.
  const std::string rows =
      answer_of("/myjson?query=select%20deviceid,note%20from%20minventory%20where%20deviceid%20starting%20%27F%27");
  std::set<std::string> stored;
  // Scans the JSON text by hand: 12 is the length of "deviceid":" and 8 that of "note":", so each
  // offset lands on the value's first character; each entry is device/note, the same form answers
  // is keyed by.
  for (std::size_t at = 0; (at = rows.find("\"deviceid\":\"", at)) != std::string::npos;) {
    at += 12;
    const std::string device = rows.substr(at, rows.find('"', at) - at);
    const std::size_t note_at = rows.find("\"note\":\"", at) + 8;
    stored.insert(device + "/" + rows.substr(note_at, rows.find('"', note_at) - note_at));
  }
  return stored;
}

// Counts the lines that contain text, not the times it occurs; a file that cannot be opened gives
// 0.
long count_lines(const std::filesystem::path& file, const std::string& text) {
  std::ifstream in(file);
  long count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: flap_writes SERVER_PROGRAM DATABASE_PATH [SECONDS] [CUT_MS] [CLIENTS]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string database = argv[2];
  // Defaults are 120 s, a cut every 140 ms and 4 clients; std::stoi throws on an argument that is
  // not a number.
  const auto seconds = std::chrono::seconds(argc > 3 ? std::stoi(argv[3]) : 120);
  const auto cut_every = std::chrono::milliseconds(argc > 4 ? std::stoi(argv[4]) : 140);
  const int clients = argc > 5 ? std::stoi(argv[5]) : 4;

  vantor::test::TcpRelay relay;
  const auto folder = std::filesystem::temp_directory_path() / ("vantor-flap-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The server reaches the database only through the relay, so relay.cut() drops the server's
  // links.
  std::ofstream(folder / "ip.txt") << relay.connection_string(database) << "\n";
  std::ofstream(folder / "port.txt") << kPort << "\n";
  std::ofstream(folder / "vantor.conf") << "probe_interval = 300ms\nprobe_timeout = 2s\nlock_timeout = 5\n";
  const pid_t server = start_server(program, folder);

  std::atomic<bool> running{true};
  std::mutex mutex;
  std::map<std::string, std::string> answers;  // device/note -> answer
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    // Client c writes as device F<c> and numbers its notes from 0, so each device/note names
    // exactly one write; answers keeps that write's answer.
    threads.emplace_back([&, c] {
      for (long n = 0; running; ++n) {
        std::string device(1, 'F');  // built by append: GCC 12 warns wrongly on "F" + text (PR 105329)
        device += std::to_string(c);
        const std::string note = std::to_string(n);
        std::string answer;
        try {
          answer = answer_of("/inventory?deviceid=" + device + "&barcode=6221000&qty=1&note=" + note);
        } catch (const std::exception&) {
          answer = "(no answer)";
        }
        // The lock guards only answers; the request runs unlocked, so the clients overlap.
        std::lock_guard lock(mutex);
        answers[device + "/" + note] = answer;
      }
    });
  }
  const auto until = Clock::now() + seconds;
  long cuts = 0;
  // One cut per cut_every until the run time is over; cuts is counted for the report.
  while (Clock::now() < until) {
    std::this_thread::sleep_for(cut_every);
    relay.cut();
    ++cuts;
  }
  running = false;
  for (auto& thread : threads) thread.join();
  std::this_thread::sleep_for(3s);  // the link holds again: the server's reads settle
  const std::set<std::string> stored = stored_writes();

  Tally tally;
  for (const auto& [write, answer] : answers) {
    const bool there = stored.count(write) > 0;
    // Answers are sorted in this order: a body starting "Qty Entry" is a confirmed write, an empty
    // body is the case the run looks for, "(no answer)" is a request that failed or timed out, and
    // anything else is an error.
    if (answer.rfind("Qty Entry", 0) == 0) {
      ++tally.confirmed;
      tally.confirmed_lost += there ? 0 : 1;
    } else if (answer.empty()) {
      ++tally.empty;
      tally.empty_stored += there ? 1 : 0;
    } else if (answer == "(no answer)") {
      ++tally.none;
    } else {
      ++tally.error;
      tally.error_stored += there ? 1 : 0;
    }
  }
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  std::printf(
      "| seconds | cut every | writes | confirmed | confirmed, not stored | empty | empty, stored | "
      "\"Some Error !!\" | error, stored | no answer | \"unknown outcome\" logged | settled stored | "
      "settled not stored |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::printf("| %lld | %lld ms (%ld cuts) | %zu | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld |\n",
              static_cast<long long>(seconds.count()), static_cast<long long>(cut_every.count()), cuts, answers.size(),
              tally.confirmed, tally.confirmed_lost, tally.empty, tally.empty_stored, tally.error, tally.error_stored,
              tally.none, count_lines(folder / "server.log", "outcome of the write is unknown"),
              count_lines(folder / "server.log", "its key is in the database: stored"),
              count_lines(folder / "server.log", "key is not in the database: not stored"));
  std::filesystem::remove_all(folder);
  // Exits 1 when any empty answer was in fact stored or any confirmed write is missing; stored
  // errors and no answers do not fail the run.
  return tally.empty_stored == 0 && tally.confirmed_lost == 0 ? 0 : 1;
}
