// Answers the driver's input requests (a choice it cannot make alone, such as what to do about
// a production index that cannot be used): at the terminal when standard input is one, else
// by the keyword or number --answer gives; without either the request is cancelled, and the operation
// fails with the driver's result code.
#pragma once
#include <optional>
#include <string>

#include "orval/engine.h"

namespace cli {

// command names the orval command in what is shown; it must outlive the engine, as must
// cancelled, which is set when a request ends in its Cancel choice or without a choice.
void AnswerInputRequests(const char* command, orval::Engine* engine, std::optional<std::string> answer,
                         bool* cancelled = nullptr);

}  // namespace cli
