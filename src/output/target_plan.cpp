#include "output/target_plan.h"

#include "base/run_error.h"
#include "config/configuration.h"

namespace quarveld {

TextFiles::WriteStart target_start(const RunConfig& config, Whole pass) {
  return config.always_append == Whole(1) || pass >= Whole(2) ? TextFiles::WriteStart::kAppend
                                                              : TextFiles::WriteStart::kRewrite;
}

TargetPlan plan_target(TextFiles& files, const Text& target, TextFiles::WriteStart start,
                       std::optional<FileId>& configuration_id) {
  TargetPlan plan{files.plan_writing(target, start)};
  const PathFacts& facts = plan.write.facts;
  // QUARVELD.CFG is looked up as the loading opens it: by its name, in the
  // folder the run was started in.
  if (facts.id && !configuration_id) configuration_id = files.examine(Text(kConfigFileName)).id;
  if (facts.id && facts.id == configuration_id) {
    plan.is_configuration = true;
    plan.write.error = err::kPathFileAccessError;
  }
  return plan;
}

}  // namespace quarveld
