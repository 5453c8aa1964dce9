// orval delete: marks records deleted.
#include "command.h"
#include "table_write.h"

namespace cli {
namespace {

// Hands its arguments and help text to MarkRecords, with true to set the deleted mark, and returns
// the exit status of that call as its own.
constexpr char kName[] = "delete";

int Main(const std::vector<std::string>& args) {
  return MarkRecords(kName, args, true,
                     "Marks the records numbered deleted (a record deleted already stays so). They\n"
                     "keep their values and their place until the table is packed, and orval recall\n"
                     "takes the mark away again.");
}

const Command kCommand(kName, "mark records deleted", Main);

}  // namespace
}  // namespace cli
