// Running a pipeline: redirections, pipes, built-ins in the processor itself,
// batch files in this session, the layer's programs through DosExecPgm (they
// receive the arguments as written) and host programs with an argument vector
// whose drive paths are host paths.
#pragma once

#include "cmd_session.h"
#include "cmd_syntax.h"

namespace cmd {

// With mayExec a pipeline of one external program is run in place of the
// processor (exec), which then never returns from here: one process start
// instead of two, and the processor's process id and group become the
// program's, so ending that tree ends it.
int RunPipeline(Session& session, const cmdsyntax::Pipeline& pipeline, bool mayExec = false);

// Installs the handlers that pass a termination on to the programs started
// in process groups of their own, so that ending the processor's tree ends
// them too.
void InstallSignalForwarding();

}  // namespace cmd
