// Reading vantor.conf.
#include "shell/core/settings_file.hpp"

#include <cctype>
#include <cstdlib>
#include <string>

#include "shell/core/config_files.hpp"
#include "shell/core/settings_table.hpp"
#include "text/ascii.hpp"

namespace vantor::shell {
namespace {

// --help's form of a text the README writes with backticks.
std::string plain(std::string_view text) {
  // Backticks mark code in the table's help text; --help drops them and keeps every other
  // character.
  std::string out;
  for (char c : text) {
    if (c != '`') out += c;
  }
  return out;
}

// Words of text after a first column of width, wrapped to width + the rest of the line.
std::string wrapped(const std::string& first_column, const std::string& text) {
  // Help text starts at column 26 and lines stop at 92 characters, the indent included.
  constexpr std::size_t kColumn = 26;
  constexpr std::size_t kLine = 92;
  std::string out = first_column;
  std::size_t line_start = 0;
  auto new_line = [&] {
    out += "\n";
    // line_start marks the new line's first character, so the width test below counts from there.
    line_start = out.size();
    out.append(kColumn, ' ');
  };
  // A first column of 26 characters or more gets its text on the next line. A shorter one, like "
  // lock_timeout = 10" (19 characters), is padded with 7 blanks.
  if (out.size() + 1 > kColumn) {
    new_line();
  } else {
    out.append(kColumn - out.size(), ' ');
  }
  std::size_t at = 0;
  bool first_word = true;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // The first word is placed even when it alone is too long. Each later word wraps when a space
    // plus the word would pass 92 characters.
    if (!first_word && out.size() - line_start + 1 + word.size() > kLine) {
      new_line();
    } else if (!first_word) {
      out += ' ';
    }
    out += word;
    first_word = false;
    // This skips the single space after the word, so two spaces in a row yield an empty word.
    at = end + 1;
  }
  return out + "\n";
}

}  // namespace

void apply_defaults(ServerConfig& config) {
  for (const Setting& setting : settings_table()) {
    // Keys with an empty default are left as ServerConfig builds them. The empty folder leaves a
    // relative default such as "dictionaries" relative.
    if (!setting.default_value.empty()) setting.apply(setting.default_value, {}, config);
  }
}

ServerConfig default_config() {
  ServerConfig config;
  apply_defaults(config);
  return config;
}

ServerConfig default_config(std::string database, http::ServerSettings http, db::DatabaseSettings db) {
  // The three arguments replace whole members, so the defaults the table wrote into db and http
  // (lock_timeout, answer_budget and so on) give way to what the caller passes.
  ServerConfig config = default_config();
  config.database = std::move(database);
  config.http = std::move(http);
  config.db = std::move(db);
  return config;
}

namespace {

// Applies one value and notes where it came from; a bad one is a problem.
void apply_one(const Setting& setting, std::string_view value, const std::string& source,
               const std::filesystem::path& folder, ServerConfig& config, std::vector<std::string>* problems) {
  try {
    setting.apply(value, folder, config);
    // values and sources are recorded only for a value that applied, and a later value for the
    // same key overwrites both.
    config.values[std::string(setting.key)] = std::string(value);
    config.sources[std::string(setting.key)] = source;
  } catch (const std::exception& failure) {
    const std::string problem = source + ": " + std::string(setting.key) + ": " + failure.what();
    // Without a problems list, the first problem ends reading with a SettingsError.
    if (problems == nullptr) throw SettingsError(problem);
    problems->push_back(problem);
  }
}

void note(std::string problem, std::vector<std::string>* problems) {
  if (problems == nullptr) throw SettingsError(problem);
  problems->push_back(std::move(problem));
}

}  // namespace

void apply_settings(std::string_view lines, const std::filesystem::path& folder, ServerConfig& config,
                    std::vector<std::string>* problems) {
  // Every line counts, blank and comment lines too, so the number matches the line in the file.
  std::size_t number = 0;
  while (!lines.empty()) {
    ++number;
    const auto end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view{} : lines.substr(end + 1);
    // A '#' anywhere ends the line, so no value can hold one.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = text::trim_blanks(line);
    if (line.empty()) continue;
    const std::string where = "vantor.conf line " + std::to_string(number);
    // Only the first '=' splits, so a value may itself contain '='.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      note(where + ": expected key = value", problems);
      continue;
    }
    const std::string_view key = text::trim_blanks(line.substr(0, equals));
    const std::string_view value = text::trim_blanks(line.substr(equals + 1));
    const Setting* setting = find_setting(key);
    if (setting == nullptr) {
      note(where + ": unknown key '" + std::string(key) + "'", problems);
      continue;
    }
    apply_one(*setting, value, where, folder, config, problems);
  }
}

void apply_environment(const std::filesystem::path& folder, ServerConfig& config, std::vector<std::string>& problems) {
  for (const Setting& setting : settings_table()) {
    std::string name = "VANTOR_";
    // For example, "answer_budget" becomes VANTOR_ANSWER_BUDGET.
    for (const char c : setting.key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) continue;
    // Problems always go to the list here, so the environment never throws.
    apply_one(setting, text::trim_blanks(value), "environment " + name, folder, config, &problems);
  }
}

std::string settings_help() {
  std::string text;
  for (const Setting& setting : settings_table()) {
    // A key without a default shows its placeholder, as in "  event_loops = CORES".
    const std::string_view value = setting.default_value.empty() ? setting.placeholder : setting.default_value;
    text += wrapped("  " + std::string(setting.key) + " = " + std::string(value), plain(setting.help));
  }
  return text;
}

}  // namespace vantor::shell
