// The program's entry: start-up, then one turn per key for ever, each key
// bound to its picture, tune or activity through the key map.
#include <array>

#include "activities/activities.h"
#include "common/draw_helpers.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "forenames.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "shell/program.h"
#include "shell/screens.h"

namespace pobo {

namespace {

using Procedure = void (*)();

// What one key runs, in order: the spelling game with its three characters
// when it has them, then one or two procedures.
struct KeyEntry {
    const char* spelling = nullptr;
    std::array<Procedure, 2> runs{};  // a null entry runs nothing
};

KeyEntry run(Procedure first, Procedure second = nullptr) {
    return KeyEntry{nullptr, {first, second}};
}

KeyEntry spell_then(const char* spelling, Procedure first, Procedure second = nullptr) {
    return KeyEntry{spelling, {first, second}};
}

void run_entry(const KeyEntry& entry) {
    // Esc ends the spelling game early; the picture follows all the same.
    if (entry.spelling != nullptr) {
        spell_three(entry.spelling[0], entry.spelling[1], entry.spelling[2]);
    }
    for (const Procedure procedure : entry.runs) {
        if (procedure != nullptr) procedure();
    }
}

void quit_sequence() {
    if (quit_prompt()) {
        bye_screen();
        setbkcolor(0);
        closegraph();
        nosound();
        exit(1);
    }
    delay(200);
}

// '#': the codes of the next eleven bytes, in hexadecimal, side by side.
void code_echo() {
    char text[6] = {};
    for (std::int16_t x = 100; x <= 300; x = static_cast<std::int16_t>(x + 20)) {
        const std::int8_t byte = read_key();
        itoa(byte, text, 16);
        outtextxy(x, 200, text);
    }
}

// The key map, indexed by key code 13 to 122; an empty entry runs nothing.
// A letter's capital and small form share their entry.
std::array<KeyEntry, 123> make_key_map() {
    std::array<KeyEntry, 123> map{};
    map[13] = run(twinkling_sky);
    map[27] = run(quit_sequence);
    map[35] = run(code_echo);
    map['/'] = run(number_pad, locomotive_picture);
    map['\\'] = run(number_pad, locomotive_picture);
    map['0'] = run(scatter_picture);
    map['1'] = run(polygon_picture);
    map['2'] = run([] { tune_falling_glide(5); });
    map['3'] = run([] { tune_rising_glide(5); });
    map['4'] = run([] { tune_fanfare(5); });
    map['5'] = run(tune_falling_chords);
    map['6'] = run([] { tune_falling_whistle(5); });
    map['7'] = run([] { tune_chirps(3, 1); });
    map['8'] = run([] { tune_twitter(9); });
    map['9'] = run([] { tune_rising_steps(4); });
    const std::array<std::pair<char, KeyEntry>, 26> letters = {{
        {'A', run(ant_activity, [] { tune_rising_glide(5); })},
        {'B', run(shrinking_rings)},
        {'C', run(chase_activity)},
        {'D', run(draw_activity)},
        {'E', run(ellipse_chain)},
        {'F', spell_then("ABC", star_scatter)},
        {'G', spell_then("BRM", car_picture, engine_noise)},
        {'H', run(helicopter_picture, rotor_noise)},
        {'I', run(ball_arc)},
        {'J', spell_then("BIK", bicycle_picture, [] { tune_fanfare(5); })},
        {'K', run(ring_bursts, arrow_trails)},
        {'L', run(random_discs)},
        {'M', run(arrow_spiral_picture)},
        {'N', run(line_spiral_picture)},
        {'O', run(star_picture)},
        {'P', run(piano_activity)},
        {'Q', run(random_low_tones)},
        {'R', run(rocket_activity)},
        {'S', run(twinkling_sky, saucer_flight)},
        {'T', run(telephone_picture, telephone_ring)},
        {'U', spell_then("BAL", ball_picture)},
        {'V', run(name_picture)},
        {'W', run(write_activity)},
        {'X', spell_then("123", ship_picture, rising_sweeps)},
        {'Y', run(jumping_figure)},
        {'Z', run([] { play_melody(45); })},
    }};
    for (const auto& [letter, entry] : letters) {
        map[static_cast<std::size_t>(letter)] = entry;
        map[static_cast<std::size_t>(letter - 'A' + 'a')] = entry;
    }
    return map;
}

const std::array<KeyEntry, 123> kKeyMap = make_key_map();

void dispatch(std::int8_t key) {
    if (key < 13 || key > 122) return;  // bytes 128-255 are negative here
    run_entry(kKeyMap[static_cast<std::size_t>(key)]);
}

[[noreturn]] void key_loop() {
    start_graphics();
    logo_screen();
    std::int8_t current_key = info_screen();
    start_graphics();
    build_note_table();
    bool first_turn = true;
    for (;;) {
        if (first_turn) {
            first_turn = false;
        } else {
            hello_screen();
            current_key = wait_new_key(current_key);
        }
        show_big_key(static_cast<std::int16_t>(screen_max_x / 2),
                     static_cast<std::int16_t>(screen_max_y / 2), current_key);
        setlinestyle(0, 0, 1);
        dispatch(current_key);
    }
}

}  // namespace

ProgramConfig ProgramConfig::built_in() {
    return ProgramConfig{kBuiltForename1, kBuiltForename2};
}

int run_program(Machine& m, const ProgramConfig& config) {
    MachineScope scope(m);
    reset_program_globals(config.forename_1, config.forename_2);
    try {
        key_loop();
    } catch (const ProgramExit& e) {
        return e.status;
    }
}

}  // namespace pobo
