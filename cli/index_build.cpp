// orval index add, drop and rebuild: an MDX tag of the table's production index or an NDX file
// added and filled from the table's records, removed, or built again. The table is opened
// exclusively. While an index is built a progress bar runs on a terminal, and Ctrl-C cancels
// the build at its next progress report, leaving every index as it was; a second Ctrl-C ends
// the program at once.
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "index_commands.h"
#include "key_order.h"
#include "orval/callbacks.h"
#include "orval/expression.h"
#include "orval/table_spec.h"
#include "progress_bar.h"
#include "report.h"

namespace cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// The progress reports of the builds of one command drawn as a bar, answered with a
// cancellation once Ctrl-C was pressed.
class BuildProgress {
 public:
  BuildProgress(orval::Engine* engine, orval::Cursor& cursor) : engine_(engine) {
    uint32_t records = 0;
    if (!cursor.RecordCount(&records).ok()) records = 0;
    records_ = records;
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
    engine_->SetCallback(orval::CallbackKind::Progress, [this](orval::CallbackCall& call) -> uint16_t {
      orval::Progress p;
      if (orval::Progress::Decode(call.data, &p) && p.percent >= 0 && bar_)
        bar_->Update(static_cast<uint64_t>(records_) * static_cast<uint64_t>(p.percent) / 100);
      return g_interrupted ? orval::kAnswerCancel : 0;
    });
  }
  ~BuildProgress() {
    engine_->SetCallback(orval::CallbackKind::Progress, nullptr);
    sigaction(SIGINT, &previous_, nullptr);
  }
  BuildProgress(const BuildProgress&) = delete;
  BuildProgress& operator=(const BuildProgress&) = delete;

  // A bar for the next build, labelled with what it builds.
  void Begin(const std::string& label) {
    bar_.reset();
    bar_ = std::make_unique<ProgressBar>(label, records_);
  }
  void End() { bar_.reset(); }
  bool interrupted() const { return g_interrupted != 0; }

 private:
  orval::Engine* engine_;
  uint64_t records_ = 0;
  std::unique_ptr<ProgressBar> bar_;
  struct sigaction previous_ {};
};

// The index a command names: --tag NAME (a tag of the production index) or --ndx FILE (relative
// to the current directory).
bool NamedIndex(const char* command, const Options& o, bool required, orval::TagSpec* index, std::string* label) {
  const bool tag = o.Has("tag"), ndx = o.Has("ndx");
  if (tag && ndx) {
    UsageError(command, "give --tag or --ndx, not both");
    return false;
  }
  if (required && !tag && !ndx) {
    UsageError(command, "give --tag NAME or --ndx FILE");
    return false;
  }
  if (tag) {
    index->name = *o.Value("tag");
    *label = index->name;
  } else if (ndx) {
    index->indexFile = IndexFilePath(*o.Value("ndx"));
    *label = std::filesystem::path(index->indexFile).filename().string();
  }
  return true;
}

// How a build ended; a cancellation is reported as such, with what it left.
int Finish(const char* command, const orval::Status& s, const BuildProgress& progress, const std::string& label,
           const char* done, const char* cancelled) {
  if (s.ok()) {
    std::fprintf(stderr, "orval %s: %s %s\n", command, label.c_str(), done);
    if (progress.interrupted())
      std::fprintf(stderr, "orval %s: interrupted too late to cancel: the build was complete\n", command);
    return kExitOk;
  }
  if (progress.interrupted() && s.Is(orval::Code::Inconsistent)) {
    std::fprintf(stderr, "orval %s: cancelled: %s %s\n", command, label.c_str(), cancelled);
    return kExitFailed;
  }
  ReportFailure(command, s);
  return kExitFailed;
}

std::vector<OptionSpec> WithTableOptions(std::vector<OptionSpec> specs) {
  for (const OptionSpec& s : TableOptionSpecs()) specs.push_back(s);
  return specs;
}

// kExitOk, or the exit status of a failed open.
int OpenForBuild(const char* command, const Options& o, OpenedTable* t) {
  return OpenTableArgument(command, o, o.positional()[0], TableText::NotShown, t, true, true, true);
}

// A build's failure told in the user's terms. The driver refuses a key or FOR text that does
// not compile, or gives the wrong type, only as an index description it cannot use: the
// expression engine's own error says what is wrong with the text and where. A table that lacks records its header
// counts is named with both counts, as the commands that read records name it.
orval::Status WhyRefused(const orval::Status& s, orval::Cursor& cursor, const orval::TagSpec& index) {
  if (s.Is(orval::Code::FileCorrupt)) {
    orval::Status held = cursor.CheckRecordCount();
    return held.ok() ? s : held;
  }
  if (!s.Is(orval::Code::BadIndexDesc)) return s;
  for (const std::string* text : {&index.expression, &index.forCondition}) {
    if (text->empty()) continue;
    std::unique_ptr<orval::Expression> compiled;
    orval::Status c = orval::Expression::Compile(cursor, *text, orval::NumberKeys::Decimal, &compiled);
    if (c.Is(orval::Code::NotSupported)) return c;
    if (!c.ok()) continue;
    const bool logical = compiled->keyType() == orval::KeyType::Boolean;
    if (text == &index.expression && logical)
      return orval::Status(orval::Code::InvalidType, "the key is a logical value: keys are text, numbers or dates",
                           s.path());
    if (text == &index.forCondition && !logical)
      return orval::Status(orval::Code::InvalidType, "the FOR condition is not a logical expression", s.path());
  }
  return s;
}

}  // namespace

int IndexAdd(const std::vector<std::string>& args) {
  constexpr char kName[] = "index add";
  const std::vector<OptionSpec> specs = WithTableOptions({
      {"tag", "NAME", "add a tag of this name to the table's production index (MDX)"},
      {"ndx", "FILE", "add an NDX file (relative to the current directory)"},
      {"for", "COND", "key only the records for which COND holds (tags only)"},
      {"unique", nullptr, "keep one record of each key: the first"},
      {"descending", nullptr, "keys from the highest to the lowest (tags only)"},
  });
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "(--tag NAME | --ndx FILE) [OPTIONS] TABLE EXPR",
              "Adds an index on the key expression EXPR (a field's name or an xBase expression) to\n"
              "the table and fills it with the keys of its records, deleted ones included. Ctrl-C\n"
              "cancels the build at its next progress report; the table keeps the indexes it had.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 2) return UsageError(kName, "give TABLE and EXPR");
  orval::TagSpec index;
  std::string label;
  if (!NamedIndex(kName, o, true, &index, &label)) return kExitUsage;
  if (!index.indexFile.empty() && (o.Has("for") || o.Has("descending")))
    return UsageError(kName, "--for and --descending are for tags only");
  index.expression = o.positional()[1];
  index.forCondition = o.Value("for").value_or("");
  index.unique = o.Has("unique");
  index.descending = o.Has("descending");
  OpenedTable t;
  if (int e = OpenForBuild(kName, o, &t)) return e;
  BuildProgress progress(t.engine.get(), *t.cursor);
  progress.Begin("building " + label);
  const orval::Status s = WhyRefused(t.cursor->AddIndex(index), *t.cursor, index);
  progress.End();
  return Finish(kName, s, progress, label, "added", "was not added; the table keeps the indexes it had");
}

int IndexDrop(const std::vector<std::string>& args) {
  constexpr char kName[] = "index drop";
  const std::vector<OptionSpec> specs = WithTableOptions({
      {"tag", "NAME", "the tag of the table's production index to remove"},
      {"ndx", "FILE", "the NDX file to remove (relative to the current directory)"},
  });
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "(--tag NAME | --ndx FILE) [OPTIONS] TABLE",
              "Removes an index of the table: a tag of its production index (the file goes with its\n"
              "last tag, and the table's header no longer names it) or an NDX file.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  orval::TagSpec index;
  std::string label;
  if (!NamedIndex(kName, o, true, &index, &label)) return kExitUsage;
  OpenedTable t;
  if (int e = OpenForBuild(kName, o, &t)) return e;
  const orval::Status s = t.cursor->DropIndex(index);
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  std::fprintf(stderr, "orval %s: %s removed\n", kName, label.c_str());
  return kExitOk;
}

int IndexRebuild(const std::vector<std::string>& args) {
  constexpr char kName[] = "index rebuild";
  const std::vector<OptionSpec> specs = WithTableOptions({
      {"tag", "NAME", "rebuild only this tag of the table's production index"},
      {"ndx", "FILE", "rebuild only this NDX file (relative to the current directory)"},
  });
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[--tag NAME | --ndx FILE] [OPTIONS] TABLE",
              "Builds the indexes of the table again from their own definitions and the table's\n"
              "records: every tag of its production index, or the one tag or NDX file named.\n"
              "Ctrl-C cancels at the next progress report: the index being built, and those not\n"
              "built yet, are as they were.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  orval::TagSpec index;
  std::string label;
  if (!NamedIndex(kName, o, false, &index, &label)) return kExitUsage;
  OpenedTable t;
  if (int e = OpenForBuild(kName, o, &t)) return e;
  const bool all = label.empty();
  if (all) {
    orval::TableHeader header;
    orval::Status h = t.cursor->ReadHeader(&header);
    if (h.ok() && !header.productionIndex)
      h = orval::Status(orval::Code::IndexNotFound, "the table has no production index");
    if (!h.ok()) {
      ReportFailure(kName, h);
      return kExitFailed;
    }
    label = "the production index";
  }
  BuildProgress progress(t.engine.get(), *t.cursor);
  progress.Begin("rebuilding " + label);
  const orval::Status s =
      WhyRefused(all ? t.cursor->RebuildIndexes() : t.cursor->RebuildIndex(index), *t.cursor, index);
  progress.End();
  return Finish(kName, s, progress, label, "rebuilt",
                all ? "is rebuilt up to the tag being built; that tag and the rest are as they were" : "is as it was");
}

}  // namespace cli
