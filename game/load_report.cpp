// One line per refused level file, for the terminal.
#include "game/load_report.h"

#include <cstdio>

void ReportRefusedLevel(EffectTable& requests, const LevelStaging& staging, const char* requested,
                        const LevelLoadError& error, const char* consequence) {
  const char* path = staging.path[0] != '\0' ? staging.path : requested;
  if (path == nullptr || path[0] == '\0') path = kLevelFileDefaultPath;
  char reason[256];
  char line[kEffectTextBytes];
  // A path too long to resolve is cut: the line names its start.
  std::snprintf(line, sizeof line, "level %.300s: %s (%s)", path,
                FormatLevelLoadError(error, reason, sizeof reason), consequence);
  PushEffect(requests, EffectKind::kProblemReport, line);
}
