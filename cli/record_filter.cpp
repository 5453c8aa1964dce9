/*
 * Sets the --where condition as the cursor's filter, and on request tells how the engine will
 * answer it. The condition goes to the cursor first; the plan is then fetched from it and put into
 * words, from the way of evaluation through the set of records to the single index ranges. These
 * notices go to standard error, so they do not mix with data on standard output. After reading, a
 * last check asks the same cursor for records whose condition could not be evaluated.
 */
#include "record_filter.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "orval/expression.h"
#include "report.h"

namespace cli {
namespace {

// Only 1 takes the singular: 0 gives "0 records".
std::string Plural(uint32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A range as "tag NAME of FILE: keys >= 'B' and < 'C'"; text bounds shorter than the keys
// compare their beginnings ("keys beginning 'B'").
std::string RangeText(const orval::FilterRange& r) {
  const std::string file = std::filesystem::path(r.indexPath).filename().string();
  std::string text = (r.tag.empty() ? "index " + file : "tag " + r.tag + " of " + file) + ": keys ";
  auto bound = [&](const std::string& b) { return r.textKeys ? "'" + b + "'" : b; };
  // Two equal inclusive bounds are one value: low and high "B" read "keys = 'B'", or "keys
  // beginning 'B'" when beginnings are compared.
  if (r.hasLow && r.hasHigh && r.lowInclusive && r.highInclusive && r.low == r.high)
    return text + (r.prefix ? "beginning " : "= ") + bound(r.low);
  // From here one bound may be absent; "and" appears only between two.
  if (r.hasLow) text += std::string(r.lowInclusive ? ">= " : "> ") + bound(r.low);
  if (r.hasLow && r.hasHigh) text += " and ";
  if (r.hasHigh) text += std::string(r.highInclusive ? "<= " : "< ") + bound(r.high);
  if (r.prefix) text += " (comparing their beginnings)";
  return text;
}

// The ranges: positive ones each on a line, a negated group on one line as what is taken out.
void ExplainRanges(const char* command, const orval::FilterPlan& plan) {
  std::string group;
  for (const orval::FilterRange& r : plan.ranges) {
    if (!r.negated) {
      std::fprintf(stderr, "orval %s:     %s\n", command, RangeText(r).c_str());
      continue;
    }
    // The ranges of a negated group pile up until the one marked endOfGroup, so two of them print
    // as "leaving out A, and B".
    group += (group.empty() ? "" : ", and ") + RangeText(r);
    if (!r.endOfGroup) continue;
    std::fprintf(stderr, "orval %s:     leaving out %s\n", command, group.c_str());
    group.clear();
  }
  // Prints a group whose end mark did not come before the list ran out.
  if (!group.empty()) std::fprintf(stderr, "orval %s:     leaving out %s\n", command, group.c_str());
  // The plan may list fewer ranges than it counts: 10 listed of rangeCount 12 gives "and 2 ranges
  // more".
  if (plan.ranges.size() < plan.rangeCount)
    std::fprintf(stderr, "orval %s:     and %zu ranges more\n", command, plan.rangeCount - plan.ranges.size());
}

void Explain(const char* command, const std::string& condition, const orval::FilterPlan& plan) {
  std::fprintf(stderr, "orval %s: where %s\n", command, condition.c_str());
  std::fprintf(stderr, "orval %s:   evaluated by %s\n", command,
               plan.filterCode ? "the engine's filter code" : "the expression evaluator");
  using Records = orval::FilterPlan::Records;
  // Without a set of records there is neither a size nor a range to describe, so the explanation
  // ends here.
  if (plan.records == Records::None) {
    std::fprintf(stderr, "orval %s:   no index range answers it: every record is evaluated\n", command);
    return;
  }
  const std::string set = Plural(plan.setRecords, "record", "records");
  // A set can exist without index ranges, so this case is told apart before exact and superset,
  // whose wording names the number of ranges.
  if (plan.rangeCount == 0) {
    std::fprintf(stderr, "orval %s:   no index range answers it: a set of all %s, each evaluated\n", command,
                 set.c_str());
  } else if (plan.records == Records::Exact) {
    std::fprintf(stderr, "orval %s:   %s filled an exact set of %s: only they are read and evaluated\n", command,
                 Plural(plan.rangeCount, "index range", "index ranges").c_str(), set.c_str());
  } else {
    std::fprintf(stderr, "orval %s:   %s filled a superset of %s: only they are read and evaluated\n", command,
                 Plural(plan.rangeCount, "index range", "index ranges").c_str(), set.c_str());
  }
  ExplainRanges(command, plan);
}

}  // namespace

std::vector<OptionSpec> RecordFilterSpecs() {
  return {
      {"where", "CONDITION", "only the records for which the xBase CONDITION is true"},
      {"explain", nullptr, "tell on standard error how the --where condition is answered"},
  };
}

bool ApplyRecordFilter(const char* command, const Options& o, orval::Cursor& cursor) {
  const auto condition = o.Value("where");
  if (!condition) {
    // --explain alone is no error: the cursor is left as it is and the command goes on.
    if (o.Has("explain")) std::fprintf(stderr, "orval %s: no --where condition: every record is read\n", command);
    return true;
  }
  orval::Status s = cursor.SetFilter(*condition);
  orval::FilterPlan plan;
  // The plan belongs to the filter just set, so it is asked for only after SetFilter succeeded,
  // and only when it will be shown. A failure of either call ends in the same report below.
  if (s.ok() && o.Has("explain")) s = cursor.GetFilterPlan(&plan);
  if (!s.ok()) {
    ReportFailure(command, s);
    return false;
  }
  if (o.Has("explain")) Explain(command, *condition, plan);
  return true;
}

// Reports the failures the cursor has counted up to this call, so it belongs after the reading.
// False tells the caller that records were left out, though the reading itself went through.
bool RecordFilterComplete(const char* command, const orval::Cursor& cursor) {
  const uint32_t failures = cursor.filterFailures();
  if (failures == 0) return true;
  std::fprintf(stderr,
               "orval %s: %s: the --where condition could not be evaluated for %s (the first is record %u); "
               "they are left out\n",
               command, cursor.properties().path.c_str(), Plural(failures, "record", "records").c_str(),
               cursor.firstFilterFailure());
  return false;
}

}  // namespace cli
