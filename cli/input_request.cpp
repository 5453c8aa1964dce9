/*
 * Hooks a callback into the engine that turns an input request into a choice number. The callback
 * decodes the request, takes the choice from the fixed answer or from the terminal, and writes it
 * back into the same call data. Both ways share one match of keywords and numbers, in which 0
 * stands for no choice and makes the callback answer with a cancel.
 */
#include "input_request.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>

namespace cli {
namespace {

// The keyword of the choice that gives the operation up.
constexpr char kCancelKeyword[] = "Cancel";

}  // namespace

void ShowRequest(const char* command, const orval::InputRequest& r) {
  std::fprintf(stderr, "orval %s: %s\n", command, r.message.c_str());
  for (int i = 0; i < r.choiceCount && i < orval::InputRequest::kMaxChoices; ++i)
    std::fprintf(stderr, "  %d. %s  %s\n", i + 1, r.keywords[i].c_str(), r.help[i].c_str());
}

// Keywords are tried first, so a keyword that is itself a digit wins over the choice's position.
int ChoiceByKeyword(const orval::InputRequest& r, const std::string& answer) {
  const int count = r.choiceCount < orval::InputRequest::kMaxChoices ? r.choiceCount : orval::InputRequest::kMaxChoices;
  for (int i = 0; i < count; ++i)
    if (strcasecmp(r.keywords[i].c_str(), answer.c_str()) == 0) return i + 1;
  // Just one digit is taken as a number: with 3 choices "3" gives 3, while "4" and "03" give 0.
  if (answer.size() == 1 && answer[0] >= '1' && answer[0] < '1' + count) return answer[0] - '0';
  return 0;
}

int AskAtTerminal(const char* command, const orval::InputRequest& r) {
  ShowRequest(command, r);
  char line[64];
  for (;;) {
    std::fputs("choice: ", stderr);
    if (!std::fgets(line, sizeof line, stdin)) return 0;
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (int k = ChoiceByKeyword(r, text)) return k;
  }
}

void AnswerInputRequests(const char* command, orval::Engine* engine, std::optional<std::string> answer,
                         bool* cancelled) {
  // The lambda is called after this function has returned, so it holds its own copy of answer, but
  // of command and cancelled only the pointers.
  engine->SetCallback(
      orval::CallbackKind::InputRequest, [command, answer, cancelled](orval::CallbackCall& call) -> uint16_t {
        orval::InputRequest r;
        if (!orval::InputRequest::Decode(call.data, &r)) return orval::kAnswerCancel;
        int choice = 0;
        if (answer) {
          choice = ChoiceByKeyword(r, *answer);
          if (!choice) {
            ShowRequest(command, r);
            std::fprintf(stderr, "orval %s: --answer %s is none of these choices\n", command, answer->c_str());
          }
        } else if (isatty(STDIN_FILENO)) {
          choice = AskAtTerminal(command, r);
        } else {
          ShowRequest(command, r);
          std::fprintf(stderr, "orval %s: give the choice with --answer KEYWORD or --answer NUMBER\n", command);
        }
        // The test of choice comes first because choice 0 would index keywords at -1. Picking
        // Cancel sets the flag too, yet it is still written back below like the other choices.
        if (cancelled) *cancelled = !choice || strcasecmp(r.keywords[choice - 1].c_str(), kCancelKeyword) == 0;
        if (!choice) return orval::kAnswerCancel;
        r.selected = static_cast<uint16_t>(choice);
        r.remember = false;
        r.WriteAnswer(call.data);
        return orval::kAnswerFilledIn;
      });
}

}  // namespace cli
