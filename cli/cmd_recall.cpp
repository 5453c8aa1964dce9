// orval recall: takes the deletion mark away from records.
#include "command.h"
#include "table_write.h"

namespace cli {
namespace {

constexpr char kName[] = "recall";

int Main(const std::vector<std::string>& args) {
  return MarkRecords(kName, args, false,
                     "Takes the deletion mark away from the records numbered (a record that is not\n"
                     "deleted stays so).");
}

const Command kCommand(kName, "take the deletion mark away from records", Main);

}  // namespace
}  // namespace cli
