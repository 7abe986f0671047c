// Naming a thread from inside it: the name is set before its body runs.
#include "db/named_thread.hpp"

#include <pthread.h>

#include <algorithm>
#include <string>

namespace vantor::db {
namespace {

constexpr std::size_t kNameBound = 15;

}  // namespace

std::thread start_thread(std::string_view kind, std::function<void()> body) {
  std::string name(kind.substr(0, kNameBound));
  return std::thread([name = std::move(name), body = std::move(body)] {
    pthread_setname_np(pthread_self(), name.c_str());
    body();
  });
}

std::thread start_thread(std::string_view kind, std::size_t number, std::function<void()> body) {
  // "kind-number" within the bound: the kind gives way to the number
  const std::string digits = std::to_string(number);
  const std::size_t suffix_size = std::min(digits.size() + 1, kNameBound);
  std::string name(kind.substr(0, kNameBound - suffix_size));
  name += '-';
  name += digits;
  return start_thread(name, std::move(body));
}

}  // namespace vantor::db
