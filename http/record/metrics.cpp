// Counting requests and writing the counts out.
#include "http/record/metrics.hpp"

#include <cstdio>

#include "http/routes/route_table.hpp"

namespace vantor::http {

Metrics::Metrics() {
  for (const Route& route : route_table()) requests_.emplace(std::string(route.label), std::make_unique<Counts>());
  requests_.emplace(std::string(find_route("").label), std::make_unique<Counts>());
}

void Metrics::count_codings_named(const std::vector<std::string>& codings) {
  constexpr std::size_t other = kNamedCodings.size() - 1;
  bool names_other = false;
  for (const std::string& coding : codings) {
    std::size_t at = 0;
    while (at < other && kNamedCodings[at] != std::string_view(coding)) ++at;
    if (at == other) {
      names_other = true;
    } else {
      ++codings_named_[at];
    }
  }
  if (names_other) ++codings_named_[other];
}

void Metrics::count(std::string_view route_label, Outcome outcome, std::chrono::steady_clock::duration latency) {
  const auto found = requests_.find(route_label);
  if (found == requests_.end()) return;
  Counts& counts = *found->second;
  ++counts.outcomes[static_cast<std::size_t>(outcome)];
  const double seconds = std::chrono::duration<double>(latency).count();
  std::size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  ++counts.buckets[bucket];
  counts.latency_micros +=
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(latency).count());
  ++counts.latency_count;
}

std::vector<Metrics::RouteTotals> Metrics::totals() const {
  std::vector<RouteTotals> totals;
  totals.reserve(requests_.size());
  for (const auto& [label, counts] : requests_) {
    RouteTotals& route = totals.emplace_back();
    route.route = label;
    for (std::size_t i = 0; i < route.outcomes.size(); ++i) route.outcomes[i] = counts->outcomes[i];
    for (std::size_t i = 0; i < route.buckets.size(); ++i) route.buckets[i] = counts->buckets[i];
  }
  return totals;
}

void Metrics::write(PrometheusText& out) const {
  out.family("vantor_requests_total", "Requests by route and by what the client got.", "counter");
  for (const auto& [label, counts] : requests_) {
    for (std::size_t outcome = 0; outcome < counts->outcomes.size(); ++outcome) {
      out.sample("vantor_requests_total", {{"route", label}, {"outcome", outcome_name(static_cast<Outcome>(outcome))}},
                 counts->outcomes[outcome].load());
    }
  }
  out.family("vantor_request_duration_seconds", "Time from the request's arrival to its answer, by route.",
             "histogram");
  for (const auto& [label, counts] : requests_) {
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
      cumulative += counts->buckets[i];
      char bound[32];
      std::snprintf(bound, sizeof(bound), "%g", kBuckets[i]);
      out.sample("vantor_request_duration_seconds_bucket", {{"route", label}, {"le", bound}}, cumulative);
    }
    cumulative += counts->buckets[kBuckets.size()];
    out.sample("vantor_request_duration_seconds_bucket", {{"route", label}, {"le", "+Inf"}}, cumulative);
    out.sample("vantor_request_duration_seconds_sum", {{"route", label}},
               static_cast<double>(counts->latency_micros) / 1e6);
    out.sample("vantor_request_duration_seconds_count", {{"route", label}}, counts->latency_count.load());
  }
  out.counter("vantor_lock_timeouts_total", "Requests that ended on a row lock held elsewhere.", lock_timeouts_);
  out.counter("vantor_refused_total", "Connections and requests closed unanswered: their address is not allowed.",
              refused_);
  out.family("vantor_requests_by_coding_total",
             "Requests by the content coding their Accept-Encoding asks for (what a big answer would get with "
             "compression on).",
             "counter");
  for (const auto coding : {encode::Coding::Identity, encode::Coding::Gzip, encode::Coding::Zstd}) {
    out.sample("vantor_requests_by_coding_total", {{"coding", std::string(encode::coding_name(coding))}},
               codings_asked_[static_cast<std::size_t>(coding)].load());
  }
  out.family("vantor_codings_asked_total",
             "Requests by each content coding their Accept-Encoding names with a q above 0, whatever they are "
             "sent (other: a request that names some other coding).",
             "counter");
  for (std::size_t at = 0; at < kNamedCodings.size(); ++at) {
    out.sample("vantor_codings_asked_total", {{"coding", kNamedCodings[at]}}, codings_named_[at].load());
  }
  out.family("vantor_coded_answers_total", "Coded answers: found coded before (hit) or coded anew (miss).", "counter");
  out.sample("vantor_coded_answers_total", {{"cache", "hit"}}, coded_cache_hits_.load());
  out.sample("vantor_coded_answers_total", {{"cache", "miss"}}, coded_cache_misses_.load());
}

}  // namespace vantor::http
