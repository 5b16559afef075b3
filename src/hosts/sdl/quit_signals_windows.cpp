// Windows' requests to end, as quit requests: the console the toy was
// started from is closed, the user logs off, the system shuts down.
//
// - The console's events come to a handler that Windows runs on a thread
//   of its own (SetConsoleCtrlHandler). For close, log-off and shutdown
//   Windows ends the process as soon as the handler returns, so the handler
//   waits until the toy has ended (the owner is being destroyed) or
//   kEndingWait has passed. Once the toy has ended the handler does not
//   return at all: the process then ends the ordinary way, with the toy's
//   own exit status, rather than with the one Windows gives a process it
//   ends.
// - A program without a console hears of log-off and shutdown through its
//   top-level windows (WM_QUERYENDSESSION, then WM_ENDSESSION). SDL's own
//   window does not act on them, so the watcher thread keeps a hidden
//   window of its own and answers them the same way: WM_ENDSESSION waits,
//   like the console handler, until the toy has ended.
//
// The watcher thread also keeps the system awake while the toy runs:
// SDL_DisableScreenSaver keeps only the display on (ES_DISPLAY_REQUIRED, on
// the thread that calls it); Windows combines every thread's state, and
// this one adds ES_SYSTEM_REQUIRED, so the machine does not go to sleep
// under a playing child either.
#include <windows.h>

#include <cstdlib>

#include "hosts/sdl/quit_signals.h"

namespace pobo::sdl {

namespace {

// Windows allows a program about 5 s to end after a console close, log-off
// or shutdown event before it ends it itself (SetConsoleCtrlHandler's
// documentation); the toy ends within a fraction of a second of a quit
// request.
constexpr auto kEndingWait = std::chrono::milliseconds(4000);
constexpr const wchar_t* kWindowClass = L"PoboKlimpaSession";

// What the handlers, which Windows calls without a pointer to the owner,
// share with it. Never destroyed: a handler may still wait in it while the
// process exits.
struct Session {
    std::mutex mutex;
    std::condition_variable changed;
    HWND window = nullptr;
    bool window_ready = false;
    // A handler waits for the end: the watcher does not come back.
    bool ending = false;
    // The owner is going (the toy has ended): a handler no longer waits.
    bool closing = false;
    std::function<void()> request;  // the owner's request(), while it lives
};

Session& session() {
    static Session& the_session = *new Session;
    return the_session;
}

void take_request_and_wait(bool wait) {
    // Under the lock, so that the owner cannot go meanwhile.
    std::unique_lock<std::mutex> lock(session().mutex);
    if (session().request) session().request();
    if (!wait || session().closing) return;
    session().ending = true;
    if (!session().changed.wait_for(lock, kEndingWait, [] { return session().closing; })) return;
    // Ended: main returns and the process exits with the toy's status, this
    // thread still waiting.
    for (;;) session().changed.wait(lock);
}

BOOL WINAPI on_console_event(DWORD event) {
    // Ctrl-C and Ctrl-Break in the console are requests too; only the
    // others end the process when the handler returns.
    take_request_and_wait(event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT);
    return TRUE;
}

LRESULT CALLBACK on_session_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            // The toy keeps nothing that could be lost: it may end.
            return TRUE;
        case WM_ENDSESSION:
            if (wparam != FALSE) take_request_and_wait(true);
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

QuitSignals::QuitSignals() {
    {
        std::lock_guard<std::mutex> lock(session().mutex);
        session().request = [this] { request(); };
    }
    SetConsoleCtrlHandler(on_console_event, TRUE);
    watcher_ = std::thread([this] { watch(); });
    // The destructor closes the watcher's window: it must exist by then.
    std::unique_lock<std::mutex> lock(session().mutex);
    session().changed.wait(lock, [] { return session().window_ready; });
}

QuitSignals::~QuitSignals() {
    stopping_ = true;
    SetConsoleCtrlHandler(on_console_event, FALSE);
    HWND window = nullptr;
    bool ending = false;
    {
        std::lock_guard<std::mutex> lock(session().mutex);
        window = session().window;
        ending = session().ending;
        session().closing = true;
        session().request = nullptr;
    }
    // A handler waiting for the end stops counting the time: see
    // take_request_and_wait.
    session().changed.notify_all();
    if (ending) {
        // The watcher (or a console handler) waits in its handler until
        // the process exits.
        watcher_.detach();
        return;
    }
    if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
    watcher_.join();
}

void QuitSignals::watch() {
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = on_session_message;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kWindowClass;
    RegisterClassW(&window_class);
    // A top-level window that is never shown: a message-only window would
    // not be told of the session's end.
    HWND window = CreateWindowExW(0, kWindowClass, L"Pobo Klimpa session", WS_OVERLAPPED, 0, 0, 0,
                                  0, nullptr, nullptr, window_class.hInstance, nullptr);
    {
        std::lock_guard<std::mutex> lock(session().mutex);
        session().window = window;
        session().window_ready = true;
    }
    session().changed.notify_all();
    if (window != nullptr) {
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }
    std::lock_guard<std::mutex> lock(session().mutex);
    session().window = nullptr;
    session().window_ready = false;
}

}  // namespace pobo::sdl
