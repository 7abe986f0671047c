// vantor-server: the server with a console front. Commands on standard input, one per
// line: "update", "nocheck on", "nocheck off", "reload", "exit". SIGINT and SIGTERM shut
// it down in order, SIGHUP reloads the settings; the end of standard input does not stop
// it (it may run as a service). "vantor-server --update" runs the schema upgrade once and
// exits, --check-config checks the settings; --help says the rest.
#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "db/named_thread.hpp"
#include "schema/upgrade.hpp"
#include "shell/console_front.hpp"
#include "shell/core/api_description.hpp"
#include "shell/core/config_check.hpp"
#include "shell/core/config_files.hpp"
#include "shell/core/new_device_key.hpp"
#include "shell/core/settings_file.hpp"
#include "shell/core/socket_activation.hpp"
#include "shell/core/version.hpp"

namespace {

using namespace vantor;

// A blocking first-in, first-out queue of console commands. The standard-input reader and the
// signal waiter push to it from their own threads, and main's loop pops one command at a time.
// Commands from both sources are therefore run in the order they arrived, all on main's thread.
class CommandQueue {
 public:
  void push(std::string command) {
    {
      // The lock is released before notify_one, so the woken popper does not at once block again
      // on a mutex still held here.
      std::lock_guard lock(mutex_);
      commands_.push_back(std::move(command));
    }
    wake_.notify_one();
  }
  std::string pop() {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups. With nothing pushed, pop waits indefinitely,
    // so main's loop sleeps until a line or a signal arrives.
    wake_.wait(lock, [&] { return !commands_.empty(); });
    std::string command = std::move(commands_.front());
    commands_.pop_front();
    return command;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> commands_;
};

// Runs the schema upgrade once for the --update mode. Each progress line is printed to standard
// output as it comes. The closing message goes to standard output when the run finished and to
// standard error when it did not, and the exit status is 0 or 1 to match.
int update_once(const shell::ServerConfig& config) {
  const auto outcome = schema::SchemaUpgrade(config.database, config.db).run([](const std::string& line) {
    std::cout << line << std::endl;
  });
  (outcome.finished ? std::cout : std::cerr) << outcome.message << std::endl;
  return outcome.finished ? 0 : 1;
}

// Pushes every line as it is read, empty ones included; main's loop ignores the empty ones. At the
// end of standard input it returns without pushing anything, so only "exit" or a signal ends the
// server.
void read_commands(CommandQueue& queue) {
  std::string line;
  while (std::getline(std::cin, line)) {
    // A line sent with a CRLF ending, such as "exit\r", loses its carriage return so that it still
    // matches "exit".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    queue.push(line);
  }
}

// SIGUSR1 and SIGUSR2 are taken here too, and do nothing: by default they would end the
// process.
void wait_for_signals(CommandQueue& queue, sigset_t signals) {
  // sigwait takes the signals synchronously, which works because main blocks them in every thread
  // before any thread starts. Pushing to the queue under a mutex is allowed here, as it would not
  // be in a signal handler.
  int received = 0;
  while (sigwait(&signals, &received) == 0) {
    if (received == SIGHUP) queue.push("reload");
    // It returns after the first SIGINT or SIGTERM. A later one stays blocked and pending in every
    // thread, so it cannot cut into the orderly shutdown. SIGUSR1 and SIGUSR2 fall through both
    // tests.
    if (received == SIGINT || received == SIGTERM) {
      queue.push("exit");
      return;
    }
  }
}

// Printed as part of --help, and alone on standard error when an argument is wrong.
constexpr const char* kUsage =
    "usage: vantor-server [--config-dir DIR] [--update | --check-config [--files-only] | --openapi | "
    "--new-key NAME SCOPE] | --help | --version\n";

std::string help_text() {
  std::string text = "vantor-server " + shell::version_text() + ": publishes a Firebird ERP database over HTTP.\n\n" +
                     kUsage +
                     "\n"
                     "  --config-dir DIR  read port.txt, ip.txt and vantor.conf from DIR (default: the\n"
                     "                    program's folder; /etc/vantor when installed in /usr/bin);\n"
                     "                    relative paths in vantor.conf are read from it\n"
                     "  --update          install or refresh the server-side objects once, then exit\n"
                     "  --check-config    read the settings as the server would, report every problem\n"
                     "                    with its file and line, where each value comes from, and try\n"
                     "                    the database login; exit 0 when all is well, else 1\n"
                     "  --files-only      with --check-config: the files only, no login\n"
                     "  --openapi         print the API description (OpenAPI 3.1, JSON) and exit; the\n"
                     "                    answers' keys come from the database's columns\n"
                     "  --new-key NAME SCOPE  print a new key for device NAME (SCOPE: read, write or\n"
                     "                    adhoc) once and add its hash to keys_file; SIGHUP makes a\n"
                     "                    running server take it\n"
                     "  --help            this text\n"
                     "  --version         the version and the commit it was built from\n"
                     "\n"
                     "Settings files in the config folder:\n"
                     "  port.txt          the port (default " +
                     std::to_string(http::kDefaultPort) +
                     ")\n"
                     "  ip.txt            the database string; without it the demo database vantor.fdb\n"
                     "  vantor.conf       key = value lines, # comments; VANTOR_<KEY> in the\n"
                     "                    environment wins over the file:\n";
  // The list of settings keys goes inside the vantor.conf section of the text.
  text += shell::settings_help();
  text +=
      "\nConsole commands on standard input: update, nocheck on, nocheck off, reload, exit.\n"
      "SIGINT and SIGTERM stop the server in order; SIGHUP reloads the settings.\n";
  return text;
}

// Needs a database attachment to read the answers' columns. When that fails it writes one line to
// standard error and returns status 1.
int print_api_description(const shell::ServerConfig& config) {
  try {
    std::cout << shell::api_description(config.database, config.db);
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << "vantor-server: the API description reads the answers' columns from the database: " << failure.what()
              << std::endl;
    return 1;
  }
}

// main tests these flags in a fixed order: check_config, then new_key, then update, then openapi.
// When several are given, the first in that order runs and the others are ignored.
struct Arguments {
  std::filesystem::path folder = shell::default_config_folder();
  bool update = false;
  bool check_config = false;
  bool files_only = false;
  bool openapi = false;
  std::optional<std::pair<std::string, std::string>> new_key;  // name, scope
};

// The arguments, or the exit status when the program is done with them.
std::variant<Arguments, int> parse_arguments(int argc, char** argv) {
  // --help and --version end parsing as soon as they are met. Arguments after them are never
  // checked, but earlier ones are: "--bogus --help" gives the usage and 2, while "--help --bogus"
  // gives the help and 0.
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      std::cout << help_text();
      return 0;
    }
    if (argument == "--version") {
      std::cout << "vantor-server " << shell::version_text() << "\n";
      return 0;
    }
    if (argument == "--update") {
      arguments.update = true;
    } else if (argument == "--check-config") {
      arguments.check_config = true;
    } else if (argument == "--openapi") {
      arguments.openapi = true;
    } else if (argument == "--files-only") {
      arguments.files_only = true;
    } else if (argument == "--new-key" && i + 2 < argc) {
      arguments.new_key.emplace(argv[i + 1], argv[i + 2]);
      i += 2;
    } else if (argument == "--config-dir" && i + 1 < argc) {
      // The folder is made absolute at once, so later changes of the working directory do not move
      // it. A repeated --config-dir replaces the earlier one.
      arguments.folder = std::filesystem::absolute(argv[++i]);
    } else {
      std::cerr << kUsage;
      // Status 2 marks wrong usage, apart from the status 1 that the modes return on failure.
      return 2;
    }
  }
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = parse_arguments(argc, argv);
  // The int alternative means parsing already finished the run, with that status.
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Arguments& arguments = std::get<Arguments>(parsed);
  // --check-config and --new-key run before the settings are read, so they still work when the
  // settings cannot be loaded.
  if (arguments.check_config) return shell::check_config(arguments.folder, !arguments.files_only, std::cout);
  if (arguments.new_key) {
    return shell::add_device_key(arguments.folder, arguments.new_key->first, arguments.new_key->second, std::cout,
                                 std::cerr);
  }
  // config is declared outside the try block so that it outlives it. A failure to read the
  // settings or to take the passed sockets ends the program with status 1.
  shell::ServerConfig config = shell::default_config();
  try {
    config = shell::read_config(arguments.folder);
    shell::take_passed_sockets(config);
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << std::endl;
    return 1;
  }
  // --update and --openapi run after the settings are read but before signals are blocked or any
  // thread is started.
  if (arguments.update) return update_once(config);
  if (arguments.openapi) return print_api_description(config);

  // With SIGPIPE ignored, writing to a connection the peer has closed returns an error instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  // Because they are blocked, none of these five signals runs its default action. The signal
  // thread's sigwait is what collects them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // every thread from here on inherits it
  shell::raise_open_file_limit();
  shell::tune_memory_for_big_answers();

  shell::ConsoleOutput output;
  shell::ConsoleLog log(output);
  shell::ConsoleFront front(output);
  // Problems found while reading the settings are shown before the server starts.
  for (const auto& warning : config.warnings) front.show_error("warning: " + warning);
  log.set_access_file(config.access_log_file);
  // The reader of standard input and the signal waiter outlive main: the queue they
  // push to lives as long as the process.
  static CommandQueue& commands = *new CommandQueue;
  // The signal set is captured by value because the thread may outlive main's stack frame.
  db::start_thread("signals", [signals] { wait_for_signals(commands, signals); }).detach();
  db::start_thread("stdin", [] { read_commands(commands); }).detach();

  {
    // The block ends the application's life before main returns, also on the early return below.
    shell::Application application(front, log, config);
    application.FormCreate();
    // When listening fails, FormCreate has already shown the cause through the front; this message
    // adds the port and exits with status 1.
    if (!application.serving()) {
      std::cerr << "vantor-server: cannot listen on port " << config.http.port
                << (config.admin ? " or the admin port " + std::to_string(config.admin->port) : std::string())
                << ", stopping" << std::endl;
      return 1;
    }
    // Commands run one at a time on this thread. An update holds the loop until it ends, and
    // commands pushed meanwhile wait in the queue.
    for (;;) {
      const std::string command = commands.pop();
      if (command == "exit") break;
      if (command == "update") {
        application.RzBitBtn2Click();
      } else if (command == "reload") {
        // The settings are read again from the same folder. reload decides whether to apply them,
        // and the outcome's lines are shown either way.
        const auto reading = shell::read_config_checked(arguments.folder);
        const auto outcome = application.reload(reading);
        for (const auto& line : outcome.lines()) front.show_status(line);
        // the access file is opened anew at each reload, for a log rotator
        if (outcome.applied()) log.set_access_file(reading.config.access_log_file);
      } else if (command == "nocheck on" || command == "nocheck off") {
        application.set_no_check_digit(command == "nocheck on");
        // The status shows the value read back from the application, not the one asked for.
        front.show_status(std::string("No Check Digit ") + (application.no_check_digit() ? "on" : "off"));
      } else if (!command.empty()) {
        front.show_status("commands: update, nocheck on, nocheck off, reload, exit");
      }
    }
    // Stops the server in order before the application goes out of scope.
    application.FormCloseQuery();
  }
  return 0;
}
