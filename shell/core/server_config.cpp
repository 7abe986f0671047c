// A config starts from the settings table's defaults.
#include "shell/core/server_config.hpp"

#include "shell/core/settings_file.hpp"

namespace vantor::shell {

ServerConfig::ServerConfig() { apply_defaults(*this); }

ServerConfig::ServerConfig(std::string database_in, http::ServerSettings http_in, db::DatabaseSettings db_in) {
  apply_defaults(*this);
  database = std::move(database_in);
  http = std::move(http_in);
  db = std::move(db_in);
}

}  // namespace vantor::shell
