// orval repair: opens a table for writing and answers the driver's questions about it as the
// options say (or asks at the terminal): a memo file that is missing or another program's FPT
// file, a production index that cannot be used. Says what it found and what was done, opens a
// changed table again to see that it opens without a question, and checks its production index;
// one that the check finds damaged is built again, tag by tag, from its own definitions.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "engine_start.h"
#include "input_request.h"
#include "orval/database.h"
#include "orval/index.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

constexpr char kName[] = "repair";
constexpr uint16_t kRequestProductionIndex = 1;
constexpr uint16_t kRequestMemoFile = 4;

// An option value, the choice of the driver's question it picks (by keyword) and what taking it
// does.
struct Remedy {
  const char* value;
  const char* keyword;
  const char* done;
  bool changes;  // the table's files change
};

const Remedy kMemoRemedies[] = {
    {"open", "Use the FPT file", "the FPT memo file is used as it is", false},
    {"convert", "Convert to DBT", "the FPT memo file was converted into a DBT memo file", true},
    {"empty", "Create empty memo", "a new, empty memo file was made and every memo reference blanked", true},
    {"none", "Open without memo", "the table was opened without memo data; nothing was changed", false},
};
const Remedy kIndexRemedies[] = {
    {"rebuild", "Rebuild index", "the production index was rebuilt from its own tag definitions", true},
    {"rebuild", "Rebuild from CDX", "the production index was rebuilt from the tag definitions of the CDX file", true},
    {"drop", "Open without index", "the table's production-index mark was cleared", true},
};

const char kMemoValues[] = "open|convert|empty|none";
const char kIndexValues[] = "rebuild|drop";

template <size_t N>
bool KnownValue(const Remedy (&remedies)[N], const std::string& value) {
  for (const Remedy& r : remedies)
    if (value == r.value) return true;
  return false;
}

// A question the driver asked and what became of it.
struct Question {
  std::string found;
  bool memo = false;               // the memo question, else the production index's
  const Remedy* remedy = nullptr;  // null: not answered, or cancelled
};

// What a question says about the table: the memo question by the choices it offers (a missing
// file can be opened without memo data, an FPT file used as it is), the index question by its
// message.
std::string Found(const orval::InputRequest& r) {
  if (r.requestId != kRequestMemoFile) return r.message;
  if (ChoiceByKeyword(r, kMemoRemedies[0].keyword)) return "the memo file is another program's FPT file";
  return "the memo file is missing";
}

struct Answers {
  std::optional<std::string> memo, index;
  std::vector<Question> asked;
  bool cancelled = false;
};

template <size_t N>
int ChoiceFor(const orval::InputRequest& r, const Remedy (&remedies)[N], const std::string& value,
              const Remedy** remedy) {
  for (const Remedy& x : remedies) {
    if (value != x.value) continue;
    if (int choice = ChoiceByKeyword(r, x.keyword)) {
      *remedy = &x;
      return choice;
    }
  }
  return 0;
}

template <size_t N>
const Remedy* RemedyOf(const Remedy (&remedies)[N], const std::string& keyword) {
  for (const Remedy& x : remedies)
    if (strcasecmp(keyword.c_str(), x.keyword) == 0) return &x;
  return nullptr;
}

uint16_t Answer(Answers* a, orval::CallbackCall& call) {
  orval::InputRequest r;
  if (!orval::InputRequest::Decode(call.data, &r)) return orval::kAnswerCancel;
  const bool memo = r.requestId == kRequestMemoFile;
  if (!memo && r.requestId != kRequestProductionIndex) return orval::kAnswerCancel;
  const std::optional<std::string>& given = memo ? a->memo : a->index;
  const char* option = memo ? "--memo" : "--index";
  Question q{Found(r), memo};
  int choice = 0;
  if (given) {
    choice = memo ? ChoiceFor(r, kMemoRemedies, *given, &q.remedy) : ChoiceFor(r, kIndexRemedies, *given, &q.remedy);
    if (!choice) {
      ShowRequest(kName, r);
      std::fprintf(stderr, "orval %s: %s %s is none of these choices\n", kName, option, given->c_str());
    }
  } else if (isatty(STDIN_FILENO)) {
    choice = AskAtTerminal(kName, r);
    if (choice)
      q.remedy =
          memo ? RemedyOf(kMemoRemedies, r.keywords[choice - 1]) : RemedyOf(kIndexRemedies, r.keywords[choice - 1]);
  } else {
    ShowRequest(kName, r);
    std::fprintf(stderr, "orval %s: answer with %s %s\n", kName, option, memo ? kMemoValues : kIndexValues);
  }
  a->asked.push_back(q);
  if (!q.remedy) {
    a->cancelled = true;
    return orval::kAnswerCancel;
  }
  r.selected = static_cast<uint16_t>(choice);
  r.remember = false;
  r.WriteAnswer(call.data);
  return orval::kAnswerFilledIn;
}

// Says which answers were given for a question the driver never asked.
void NoteUnusedAnswers(const Answers& a) {
  bool memoAsked = false, indexAsked = false;
  for (const Question& q : a.asked) (q.memo ? memoAsked : indexAsked) = true;
  if (a.memo && !memoAsked)
    std::fprintf(stderr, "orval %s: --memo %s was not needed: nothing was asked about the memo file\n", kName,
                 a.memo->c_str());
  if (a.index && !indexAsked)
    std::fprintf(stderr, "orval %s: --index %s was not needed: nothing was asked about the production index\n", kName,
                 a.index->c_str());
}

struct Opened {
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::Database> database;
  std::unique_ptr<orval::Cursor> cursor;
  void Close() {
    cursor.reset();
    database.reset();
    engine.reset();
  }
  ~Opened() { Close(); }
};

orval::Status OpenTable(const std::string& dir, const std::string& name, bool readOnly, Opened* t) {
  orval::Status s = orval::Database::Open(t->engine.get(), dir, &t->database);
  if (s.ok()) s = t->database->OpenTable(name, orval::OpenOptions{readOnly, false}, &t->cursor);
  return s;
}

// What the check of the production index found.
enum class IndexState { Sound, Damaged, Failed };

// The production index, when the table has one, checked as orval index check does, with what
// it found on standard error. A file that has faults, or whose tags cannot be read, is Damaged
// and *damage says how.
IndexState CheckProductionIndex(orval::Cursor& cursor, std::string* damage) {
  orval::TableHeader header;
  if (orval::Status s = cursor.ReadHeader(&header); !s.ok()) {
    ReportFailure(kName, s);
    return IndexState::Failed;
  }
  if (!header.productionIndex) {
    std::fprintf(stderr, "orval %s: the table has no production index\n", kName);
    return IndexState::Sound;
  }
  std::unique_ptr<orval::Index> index;
  orval::IndexCheck report;
  orval::Status s = orval::Index::Open(cursor, "", &index);
  if (s.ok()) s = index->Check(&report);
  if (!s.ok()) {
    *damage = "the production index cannot be read: " + s.ToString();
    return IndexState::Damaged;
  }
  for (size_t i = 0; i < index->tags().size(); ++i) {
    const orval::TagCheck& c = report.tags[i];
    std::fprintf(stderr, "orval %s: production index tag %s: %u keys: %s\n", kName, index->tags()[i].name.c_str(),
                 c.keys, c.faults ? (std::to_string(c.faults) + " faults").c_str() : "sound");
  }
  for (const std::string& f : report.findings) std::fprintf(stderr, "orval %s: fault: %s\n", kName, f.c_str());
  if (report.faults()) {
    *damage = "the production index has " + std::to_string(report.faults()) + " faults";
    return IndexState::Damaged;
  }
  return IndexState::Sound;
}

// Whether a production index found damaged after the open is to be rebuilt: --index rebuild
// says so, --index drop cannot answer it, and at a terminal the user is asked.
bool RebuildWanted(Answers* a, const std::string& damage) {
  if (a->index) {
    if (*a->index == "rebuild") return true;
    std::fprintf(stderr, "orval %s: --index %s does not answer a damaged production index: give --index rebuild\n",
                 kName, a->index->c_str());
    return false;
  }
  orval::InputRequest r;
  r.choiceCount = 2;
  r.selected = 1;
  r.message = damage;
  r.keywords[0] = kIndexRemedies[0].keyword;
  r.help[0] = "build every tag again from its own definition and the table's records";
  r.keywords[1] = "Cancel";
  r.help[1] = "leave the table as it is";
  if (isatty(STDIN_FILENO)) return AskAtTerminal(kName, r) == 1;
  ShowRequest(kName, r);
  std::fprintf(stderr, "orval %s: answer with --index rebuild\n", kName);
  return false;
}

// Builds every tag of the production index again from its own definition, the table held
// exclusively; on success t holds the table opened read-only again.
bool RebuildInPlace(const Options& o, const std::string& dir, const std::string& name, Opened* t) {
  t->Close();
  if (!StartEngine(kName, o, &t->engine)) return false;
  orval::Status s = orval::Database::Open(t->engine.get(), dir, &t->database);
  if (s.ok()) s = t->database->OpenTable(name, orval::OpenOptions{false, true}, &t->cursor);
  if (s.ok()) s = t->cursor->RebuildIndexes();
  if (!s.ok()) {
    ReportFailure(kName, orval::Status(s.code(), "the production index was not rebuilt: " + s.message(), s.path()));
    return false;
  }
  std::fprintf(stderr, "orval %s: done: %s\n", kName, kIndexRemedies[0].done);
  t->Close();
  if (!StartEngine(kName, o, &t->engine)) return false;
  s = OpenTable(dir, name, true, t);
  if (!s.ok()) ReportFailure(kName, s);
  return s.ok();
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = {
      {"memo", "ANSWER",
       "the answer about a missing or foreign memo file: open (the FPT file as it is), convert (it into a DBT "
       "file), empty (a new, empty memo file: the old values are lost) or none (open without memo data)"},
      {"index", "ANSWER",
       "the answer about a production index that cannot be used: rebuild (from its tag definitions, or those "
       "of the CDX file beside the table; also one the check finds damaged) or drop (clear the table's "
       "production-index mark)"},
  };
  for (const OptionSpec& s : EngineOptionSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Opens the table for writing and answers the questions the driver asks about it as\n"
              "--memo and --index say (at a terminal, without them, it asks): a memo file that is\n"
              "missing or another program's FPT file, a production index that is missing or\n"
              "damaged. Says what it found and what was done, opens a changed table again to see\n"
              "that it asks nothing more, and checks the production index: one the check finds\n"
              "damaged is rebuilt from its own tag definitions when --index rebuild says so. A\n"
              "sound table is left as it is. Exits 1 when a question stays unanswered or the\n"
              "repair failed.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  Answers answers;
  answers.memo = o.Value("memo");
  answers.index = o.Value("index");
  if (answers.memo && !KnownValue(kMemoRemedies, *answers.memo))
    return UsageError(kName, "--memo takes one of " + std::string(kMemoValues));
  if (answers.index && !KnownValue(kIndexRemedies, *answers.index))
    return UsageError(kName, "--index takes one of " + std::string(kIndexValues));
  std::string dir, name;
  SplitTablePath(o.positional()[0], &dir, &name);

  Answers none;  // of the open again after a change, which must ask nothing
  Opened t;
  if (!StartEngine(kName, o, &t.engine)) return kExitFailed;
  t.engine->SetCallback(orval::CallbackKind::InputRequest,
                        [&answers](orval::CallbackCall& call) { return Answer(&answers, call); });
  orval::Status s = OpenTable(dir, name, false, &t);
  bool changed = false;
  for (const Question& q : answers.asked) {
    std::fprintf(stderr, "orval %s: found: %s\n", kName, q.found.c_str());
    if (q.remedy && s.ok()) {
      std::fprintf(stderr, "orval %s: done: %s\n", kName, q.remedy->done);
      changed = changed || q.remedy->changes;
    }
  }
  if (!s.ok()) {
    if (answers.cancelled) s = orval::Status(s.code(), "the table was not repaired: " + s.message(), s.path());
    ReportFailure(kName, s);
    return kExitFailed;
  }
  if (changed) {
    // A new engine reads the files afresh: the table must open without a question now.
    t.Close();
    if (!StartEngine(kName, o, &t.engine)) return kExitFailed;
    t.engine->SetCallback(orval::CallbackKind::InputRequest,
                          [&none](orval::CallbackCall& call) { return Answer(&none, call); });
    s = OpenTable(dir, name, true, &t);
    if (!s.ok() || !none.asked.empty()) {
      if (s.ok()) s = orval::Status(orval::Code::Inconsistent, "the repaired table still asks a question", "");
      ReportFailure(kName, s);
      return kExitFailed;
    }
    std::fprintf(stderr, "orval %s: the table opens again without a question\n", kName);
  }
  std::string damage;
  IndexState state = CheckProductionIndex(*t.cursor, &damage);
  if (state == IndexState::Damaged) {
    std::fprintf(stderr, "orval %s: found: %s\n", kName, damage.c_str());
    answers.asked.push_back(Question{damage, false, nullptr});
    if (!RebuildWanted(&answers, damage) || !RebuildInPlace(o, dir, name, &t)) return kExitFailed;
    state = CheckProductionIndex(*t.cursor, &damage);
    if (state == IndexState::Damaged) ReportFailure(kName, orval::Status(orval::Code::Inconsistent, damage, ""));
  }
  if (answers.asked.empty()) std::fprintf(stderr, "orval %s: nothing to repair: the table opens as it is\n", kName);
  NoteUnusedAnswers(answers);
  return state == IndexState::Sound ? kExitOk : kExitFailed;
}

const Command kCommand{kName, "answer the questions about a damaged table and repair it", Main};

}  // namespace
}  // namespace cli
