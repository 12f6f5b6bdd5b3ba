#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "app/batchrun.h"
#include "operations/sequence.h"

// The one question a run over several nodes asks before it starts, naming its files and
// its nodes: "Write fw.hex and cal.eep to 2 nodes: Pump (17), Fan (18)?". Below it stands
// the warning of each file whose own evidence points at the other memory; such a question
// has No as its default answer.
struct RunQuestion {
  QString Text;
  // The warnings it carries, as the writes would ask them: answered by this question.
  std::vector<std::string> Warnings;
};

RunQuestion MakeRunQuestion(const std::vector<BatchRun::Node>& nodes,
                            const std::optional<SequenceSource>& flash,
                            const std::optional<SequenceSource>& eeprom);
