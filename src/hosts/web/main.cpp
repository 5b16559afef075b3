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

namespace {

// The machine (it holds the whole framebuffer: on the heap, not the stack)
// and its host, made by pobo_prepare while the page waits for its first
// key. Writing their 2 MB for the first time took 30-170 ms in a freshly
// started browser, which the first key then waited for.
std::unique_ptr<pobo::Machine> g_machine;
std::unique_ptr<pobo::web::WebHost> g_host;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void pobo_prepare() {
    if (g_machine) return;
    g_machine = std::make_unique<pobo::Machine>();
    g_host = std::make_unique<pobo::web::WebHost>(*g_machine);
}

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
    pobo_prepare();
    const std::unique_ptr<pobo::Machine> machine = std::move(g_machine);
    const std::unique_ptr<pobo::web::WebHost> host = std::move(g_host);
    machine->start_time_s = pobo_page_start_time_s();
    int status = 1;
    host->begin();
    machine->attach(host.get());
    try {
        status = pobo::run_program(*machine, config);
    } catch (const pobo::ProgramExit& exit) {
        status = exit.status;
    }
    host->finish();
    machine->attach(nullptr);
    pobo_page_ended(status);
    return 0;
}
