// What writing the target meets in a pass, decided once for the run, which
// acts on it, and for the check, which only reports it.
//
// It asks the disk what the writing open asks (what is there, whether it
// may be written, whether it may be cut as the pass would cut it) without
// opening anything for writing.  A target that is the board's QUARVELD.CFG
// itself, by any name or link that reaches the same file, is refused with
// 75: writing it would leave the next run without its configuration.
#pragma once

#include <optional>

#include "base/run_config.h"
#include "base/whole.h"
#include "services/text_files.h"

namespace quarveld {

struct TargetPlan {
  TextFiles::WritePlan write;
  bool is_configuration = false;  // the target is QUARVELD.CFG's own file
  int error() const { return write.error; }
};

// How pass `pass` opens the target: the first pass rewrites it unless
// always_append is 1, every other pass appends.
TextFiles::WriteStart target_start(const RunConfig& config, Whole pass);

// `configuration_id` holds QUARVELD.CFG's identity once it was looked up:
// the caller keeps it for the run, so that it is looked up once.
TargetPlan plan_target(TextFiles& files, const Text& target, TextFiles::WriteStart start,
                       std::optional<FileId>& configuration_id);

}  // namespace quarveld
