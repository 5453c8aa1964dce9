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

// The pieces of it: the question and its choices on standard error, the 1-based choice whose
// keyword (letter case ignored) or number answer is (0 for none), and a choice asked for at the
// terminal (0 when input ends).
void ShowRequest(const char* command, const orval::InputRequest& request);
int ChoiceByKeyword(const orval::InputRequest& request, const std::string& answer);
int AskAtTerminal(const char* command, const orval::InputRequest& request);

}  // namespace cli
