// The game's fixed strings and numbers: scene names, tags, settings keys, difficulty words, thrusts.
#pragma once

/// Names the game's constants; holds no state and cannot be instantiated.
struct GameConstants {
    GameConstants() = delete;

    static constexpr const char* SCENE_LOAD = "loadMain";
    static constexpr const char* SCENE_MAIN = "MainMenu";
    static constexpr const char* SCENE_GAME = "DizodaRuzide";
    static constexpr const char* TAG_ROCKET = "Rocket";
    static constexpr const char* TAG_ENEMY = "Enemy";
    static constexpr const char* PREF_ATTEMPTS = "attempts";
    static constexpr const char* PREF_TIMESPENT = "timeSpent";
    static constexpr const char* PREF_DIFFICULTY = "tq_difficulty";
    static constexpr const char* PREF_AUDIO = "tq_audio";
    static constexpr const char* PREF_MUSIC = "tq_music";
    static constexpr const char* PREF_FIRST_RUN = "tq_firstrun_1";
    static constexpr const char* PREF_DIFFICULTY_FIX = "tq_game_difficulty_fix";
    static constexpr const char* NORMAL_DIFFICULTY = "NORMAL";
    static constexpr const char* EASY_DIFFICULTY = "EASY";
    static constexpr float THRUST_EASY = 0.6f;
    static constexpr float THRUST_NORMAL = 0.9f;
};
