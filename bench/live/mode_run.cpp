#include <random>

#include "live/figures.h"
#include "live/modes.h"

namespace pobo::live {

void run(Display* display, ScreenGrab& screen, const std::vector<std::string>& command, int keys,
         double seconds) {
    Keyboard keyboard(display);
    std::mt19937 random(20240613);
    const int width = screen.width();
    const int height = screen.height();
    std::printf("screen %dx%d, toy: %s\n", width, height, command.front().c_str());

    // The time one grab of the whole screen takes: the resolution of every
    // pixel timing below.
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < 20; ++i) screen.grab();
        std::printf("%-36s %6.2f ms\n", "one screen grab", ms_between(t0, Clock::now()) / 20);
    }

    WindowKeeper keeper(display);
    Toy toy(command);
    Session session{screen, toy, keeper};

    // --- start-up: the logo, then the information screen ------------------
    print_logo_shown(session);
    sleep_ms(10'000 - ms_between(toy.exec_time, Clock::now()));
    std::printf("%-36s %6.1f MB (VmRSS; VmHWM %.1f MB)   target <= 60 MB\n",
                "resident memory 10 s after exec", toy.status_kb("VmRSS:") / 1024.0,
                toy.status_kb("VmHWM:") / 1024.0);

    // The information screen takes a key without a picture; the greeting follows.
    keyboard.tap(XK_comma);
    wait_still(session, 1'500, 20'000);
    sleep_ms(2'000);  // the sound device rests after a quiet while
    print_cpu("idle CPU at the greeting", measure_cpu(toy, seconds), "< 0.5 %");

    // --- keys at the greeting ------------------------------------------------
    // Below the large character, clear of the greeting's box: background.
    const int background_x = width / 2;
    const int background_y = height * 9 / 10;
    std::vector<double> first_change_ms;
    std::vector<double> new_background_ms;
    std::uniform_real_distribution<double> jitter_ms(0, 50);
    for (int i = 0; i < keys; ++i) {
        const KeySym key = i % 2 == 0 ? XK_period : XK_comma;  // never the same key twice
        wait_still(session, 300, 10'000);
        sleep_ms(jitter_ms(random));  // any phase of the display's refresh
        screen.grab();
        const std::vector<char> before = screen.copy();
        const std::uint32_t old_background = screen.at(background_x, background_y);
        const auto pressed = keyboard.press(key);
        const auto changed =
            poll_until(session, 2'000, [&] { return screen.differs_from(before); });
        const auto recoloured = poll_until(session, 1'000, [&] {
            return screen.at(background_x, background_y) != old_background;
        });
        keyboard.release(key);
        if (!changed) fail("a key at the greeting changed nothing");
        first_change_ms.push_back(ms_between(pressed, *changed));
        if (recoloured) new_background_ms.push_back(ms_between(pressed, *recoloured));
    }
    if (new_background_ms.empty()) fail("the background below the large character never changed");
    std::printf(
        "%-36s median %.1f ms, 95th percentile %.1f ms, max %.1f ms over %d keys   "
        "targets 17 / 33 ms\n",
        "key to changed pixels", percentile(first_change_ms, 50), percentile(first_change_ms, 95),
        percentile(first_change_ms, 100), keys);
    std::printf("%-36s median %.1f ms, 95th percentile %.1f ms, max %.1f ms over %zu keys\n",
                "key to the new background", percentile(new_background_ms, 50),
                percentile(new_background_ms, 95), percentile(new_background_ms, 100),
                new_background_ms.size());

    // --- the twinkling sky -----------------------------------------------------
    wait_still(session, 300, 10'000);
    keyboard.tap(XK_Return);
    sleep_ms(1'000);
    expect_moving(session, "the twinkling sky");
    print_cpu("CPU while the sky twinkles", measure_cpu(toy, seconds), "< 10 %");
    keyboard.tap(XK_comma);  // ends the twinkling; the saucer flies, then the greeting
    wait_still(session, 1'500, 60'000);

    // --- the car ----------------------------------------------------------------
    keyboard.tap(XK_g);
    sleep_ms(800);
    // Each spelled letter plays its tune before the next is taken.
    for (const KeySym letter : {XK_b, XK_r, XK_m, XK_x}) {
        keyboard.tap(letter);
        sleep_ms(1'200);
    }
    // The body, then the two wheels and the two windows, one key each.
    for (int part = 0; part < 5; ++part) {
        keyboard.tap(XK_x);
        sleep_ms(600);
    }
    sleep_ms(1'000);
    expect_moving(session, "the car's wheels");
    print_cpu("CPU while the car's wheels turn", measure_cpu(toy, seconds), "< 10 %");
    keyboard.tap(XK_comma);  // stops the wheels; the engine roars, then the greeting
    sleep_ms(4'500);  // the roar, up to 4.06 s, shows nothing new: a still screen is not yet the
                      // greeting
    wait_still(session, 1'500, 60'000);

    // --- quitting ------------------------------------------------------------
    keyboard.tap(XK_Escape);
    wait_still(session, 500, 10'000);
    screen.grab();
    const std::vector<char> prompt = screen.copy();
    keyboard.press(XK_y);
    // The farewell clears the screen, then shows its white letters on black
    // for one second.
    if (!poll_until(session, 2'000, [&] { return screen.differs_from(prompt); })) {
        fail("y at the quit question changed nothing");
    }
    const auto farewell = poll_until(session, 2'000, [&] {
        return screen.at(background_x, background_y) == 0 &&
               screen.contains(kWhite, height / 2 - 2, height / 2 + 2);
    });
    keyboard.release(XK_y);
    if (!farewell) fail("the farewell never showed");
    const auto gone = toy.wait_gone(5'000);
    if (!gone) fail("the toy did not end after the farewell");
    std::printf(
        "%-36s %6.1f ms (farewell shown to gone %.1f ms, exit status %d)   target <= 300 ms\n",
        "exit after the farewell second", ms_between(*farewell, *gone) - 1000,
        ms_between(*farewell, *gone), toy.exit_status());
}

}  // namespace pobo::live
