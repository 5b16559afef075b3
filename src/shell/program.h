// The program's entry as the hosts call it.
#pragma once

#include <string>

namespace pobo {

class Machine;

struct ProgramConfig {
    // The two personal forenames; by default those fixed when the toy was built.
    std::string forename_1;
    std::string forename_2;
    static ProgramConfig built_in();
};

// Runs the toy on the machine from start-up until it exits, and gives the
// exit status. The machine must have its host attached. Exceptions other
// than the program's own exit (for example the headless host ending a run)
// pass through.
int run_program(Machine& machine, const ProgramConfig& config);

}  // namespace pobo
