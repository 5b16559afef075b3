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

using KeyEntry = void (*)();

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

void slash_keys() {
    number_pad();
    locomotive_picture();
}
void ant_then_glide() {
    ant_activity();
    tune_rising_glide(5);
}
void spell_abc_stars() {
    spell_three('A', 'B', 'C');
    star_scatter();
}
void spell_brm_car() {
    spell_three('B', 'R', 'M');
    car_picture();
    engine_noise();
}
void helicopter_with_rotor() {
    helicopter_picture();
    rotor_noise();
}
void spell_bik_bicycle() {
    spell_three('B', 'I', 'K');
    bicycle_picture();
    tune_fanfare(5);
}
void bursts_then_trails() {
    ring_bursts();
    arrow_trails();
}
void sky_with_saucer() {
    twinkling_sky();
    saucer_flight();
}
void telephone_with_ring() {
    telephone_picture();
    telephone_ring();
}
void spell_bal_ball() {
    spell_three('B', 'A', 'L');
    ball_picture();
}
void spell_123_ship() {
    spell_three('1', '2', '3');
    ship_picture();
    rising_sweeps();
}

// The key map, indexed by key code 13 to 122; a null entry runs nothing.
// A letter's capital and small form share their entry.
std::array<KeyEntry, 123> make_key_map() {
    std::array<KeyEntry, 123> map{};
    map[13] = twinkling_sky;
    map[27] = quit_sequence;
    map[35] = code_echo;
    map['/'] = slash_keys;
    map['\\'] = slash_keys;
    map['0'] = scatter_picture;
    map['1'] = polygon_picture;
    map['2'] = [] { tune_falling_glide(5); };
    map['3'] = [] { tune_rising_glide(5); };
    map['4'] = [] { tune_fanfare(5); };
    map['5'] = tune_falling_chords;
    map['6'] = [] { tune_falling_whistle(5); };
    map['7'] = [] { tune_chirps(3, 1); };
    map['8'] = [] { tune_twitter(9); };
    map['9'] = [] { tune_rising_steps(4); };
    const std::array<std::pair<char, KeyEntry>, 26> letters = {{
        {'A', ant_then_glide},     {'B', shrinking_rings},    {'C', chase_activity},
        {'D', draw_activity},      {'E', ellipse_chain},      {'F', spell_abc_stars},
        {'G', spell_brm_car},      {'H', helicopter_with_rotor}, {'I', ball_arc},
        {'J', spell_bik_bicycle},  {'K', bursts_then_trails}, {'L', random_discs},
        {'M', arrow_spiral_picture}, {'N', line_spiral_picture}, {'O', star_picture},
        {'P', piano_activity},     {'Q', random_low_tones},   {'R', rocket_activity},
        {'S', sky_with_saucer},    {'T', telephone_with_ring}, {'U', spell_bal_ball},
        {'V', name_picture},       {'W', write_activity},     {'X', spell_123_ship},
        {'Y', jumping_figure},     {'Z', [] { play_melody(45); }},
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
    const KeyEntry entry = kKeyMap[static_cast<std::size_t>(key)];
    if (entry != nullptr) entry();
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

ProgramConfig ProgramConfig::built_in() { return ProgramConfig{kBuiltForename1, kBuiltForename2}; }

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
