// Running a pipeline: redirections, pipes, built-ins in the processor itself,
// batch files in this session, the layer's programs through DosExecPgm (they
// receive the arguments as written) and host programs with an argument vector
// whose drive paths are host paths.
#pragma once

#include "cmd_session.h"
#include "cmd_syntax.h"

namespace cmd {

int RunPipeline(Session& session, const cmdsyntax::Pipeline& pipeline);

// Installs the handlers that pass a termination on to the programs started
// in process groups of their own, so that ending the processor's tree ends
// them too.
void InstallSignalForwarding();

}  // namespace cmd
