/*
 * Builds the texts one interrupt stop prints: a stderr line, and a --json failure object with
 * outcome interrupted and kExitInterrupted, each ending in a newline.
 */
#include "process_texts.h"

#include <nlohmann/json.hpp>

#include "commands.h"
#include "json_text.h"
#include "ntb/link/link_outcome.h"

namespace ntb::cli {

StopTexts MakeStopTexts(std::string_view message) {
  nlohmann::ordered_json j;
  j["ok"] = false;
  j["outcome"] = OutcomeName(LinkOutcome::Interrupted);
  j["message"] = message;
  j["statusText"] = nullptr;
  j["exitCode"] = kExitInterrupted;
  return {"\nntbctl: " + std::string(message) + "\n", JsonText(j) + "\n"};
}

}  // namespace ntb::cli
