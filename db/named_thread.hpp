// Every thread of the server starts here, named after its kind ("loop-0", "worker-2",
// "probe"), so that top -H, perf and a debugger tell who is who, and so that one search
// finds every place a thread is made.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <thread>

namespace vantor::db {

// kind: 15 characters at most (the kernel's bound), with its number when it has one.
std::thread start_thread(std::string_view kind, std::function<void()> body);
std::thread start_thread(std::string_view kind, std::size_t number, std::function<void()> body);

}  // namespace vantor::db
