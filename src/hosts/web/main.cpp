// The toy in a web page: the same program as on the desktop, on the
// browser host. The page starts it once the child has pressed a first key
// (which lets the page play sound), and is told when it ends. Its one
// argument, when the page gives one, is the child's names ("ANNA,BEN").
#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "hosts/web/names.h"
#include "hosts/web/page.h"
#include "hosts/web/web_host.h"
#include "platform/machine.h"
#include "shell/program.h"

// The page checks the names before the child starts the toy, to say on its
// start card why they are not used: "" when they are fine, else the reason.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pobo_check_names(const char* text) {
    static std::string error;
    pobo::ProgramConfig checked{};
    error.clear();
    pobo::web::names_from_page(text, checked, error);
    return error.c_str();
}

int main(int argc, char** argv) {
    pobo::ProgramConfig config = pobo::ProgramConfig::built_in();
    if (argc > 1) {
        // Names the page could not use leave the built-in ones.
        std::string error;
        pobo::web::names_from_page(argv[1], config, error);
    }
    // The machine holds the whole framebuffer: on the heap, not the stack.
    auto machine = std::make_unique<pobo::Machine>();
    machine->start_time_s = pobo_page_start_time_s();
    int status = 1;
    {
        pobo::web::WebHost host(*machine);
        machine->attach(&host);
        try {
            status = pobo::run_program(*machine, config);
        } catch (const pobo::ProgramExit& exit) {
            status = exit.status;
        }
        host.finish();
        machine->attach(nullptr);
    }
    pobo_page_ended(status);
    return 0;
}
