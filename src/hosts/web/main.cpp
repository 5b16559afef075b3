// The toy in a web page: the same program as on the desktop, on the
// browser host. The page starts it once the child has pressed a first key
// (which lets the page play sound), and is told when it ends.
#include <memory>

#include "hosts/web/page.h"
#include "hosts/web/web_host.h"
#include "platform/machine.h"
#include "shell/program.h"

int main() {
    // The machine holds the whole framebuffer: on the heap, not the stack.
    auto machine = std::make_unique<pobo::Machine>();
    machine->start_time_s = pobo_page_start_time_s();
    int status = 1;
    {
        pobo::web::WebHost host(*machine);
        machine->attach(&host);
        try {
            status = pobo::run_program(*machine, pobo::ProgramConfig::built_in());
        } catch (const pobo::ProgramExit& exit) {
            status = exit.status;
        }
        host.finish();
        machine->attach(nullptr);
    }
    pobo_page_ended(status);
    return 0;
}
