// orval unprotect: a protected table made plain again.
#include <cstdio>

#include "command.h"
#include "engine_start.h"
#include "report.h"
#include "security_admin.h"
#include "table_open.h"

namespace cli {
namespace {

constexpr char kName[] = "unprotect";

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = EngineOptionSpecs();
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "TABLE",
              "Makes a protected table plain again: its records and header are deciphered and\n"
              "anyone may open it. Needs the administrator's password of the security file\n"
              "DBSYSTEM.DB in the table's directory (from ORVAL_ADMIN_PASSWORD, else asked at the\n"
              "terminal); the table's key is found among its users' groups. Its memo file and\n"
              "production index become plain with it. A table that is not protected is left as it\n"
              "is.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  const std::string table = o.positional()[0];
  std::string dir, name;
  // The directory part selects the security file to open, while Unprotect below still gets the
  // path as it was typed.
  SplitTablePath(table, &dir, &name);
  SecurityAdmin admin;
  // A false result needs no report here; the command just ends with the failure status.
  if (!OpenSecurityAdmin(kName, o, dir, &admin)) return kExitFailed;
  orval::Status s = admin.file->Unprotect(table);
  // Close has a status of its own, so success is claimed only after it too went well. It is
  // skipped when Unprotect failed, which leaves the first error in s to be reported.
  if (s.ok()) s = admin.file->Close();
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  return kExitOk;
}

const Command kCommand(kName, "make a protected table plain again", Main);

}  // namespace
}  // namespace cli
