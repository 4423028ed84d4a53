// `make curve`: flies every level and the marathon's first minute many times with the human-like
// pilot, in worker processes, and writes the table (difficulty.md) and its picture (difficulty.png).
//
//   skyrocket_curve [--flights N] [--marathons N] [--jobs N] [--levels FIRST-LAST] [--out DIR]
#include "content/difficulty_curve.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "content/sprites.h"
#include "content/ui_kit.h"
#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/store/settings.h"

namespace fs = std::filesystem;

namespace {

// One row's worth of flights. main fills it with braces in the order level, stage, easy, flights,
// so the fields must keep that order.
struct Job {
    int level = 0;  // 0: a marathon of `stage`
    int stage = 1;
    bool easy = true;
    int flights = 0;
};

// Picture takes the last character of a marathon's name as its stage, so the number must stay at
// the end and have one digit.
std::string Name(const Job& job) {
    return job.level > 0 ? "level " + std::to_string(job.level) : "marathon " + std::to_string(job.stage);
}

// Flies the job one flight after another and lets Count add each result to the row. Level 0 picks
// the marathon, which is cut off at kMarathonSeconds.
CurveRow Fly(const Job& job) {
    CurveRow row;
    row.name = Name(job);
    row.level = job.level;
    row.easy = job.easy;
    for (int i = 0; i < job.flights; ++i) {
        // The seed rests on level, stage and flight number alone, so it is the same in every run,
        // for both difficulties and for any number of workers. The third flight of level 2 in
        // stage 1 gets 200006 + 1009 + 14 + 1 = 201030.
        const std::uint64_t seed =
            static_cast<std::uint64_t>(job.level * 100003 + job.stage * 1009 + i * 7 + 1);
        Count(row, job.level > 0 ? FlyLevelAsAPlayer(job.level, job.easy, seed)
                                 : FlyMarathonAsAPlayer(job.stage, job.easy, seed, kMarathonSeconds));
    }
    return row;
}

// One row as text for the pipe, ended by a newline because FlyAll splits on it. The name goes last
// since it contains a space. Parse reads the fields in this same order, so the two must change
// together.
std::string Line(const CurveRow& row) {
    std::ostringstream out;
    out << row.level << ' ' << row.easy << ' ' << row.flights << ' ' << row.won << ' ' << row.earlyCrashes
        << ' ' << row.seconds << ' ' << row.metres << ' ' << row.name << '\n';
    return out.str();
}

bool Parse(const std::string& text, CurveRow& row) {
    std::istringstream in(text);
    in >> row.level >> row.easy >> row.flights >> row.won >> row.earlyCrashes >> row.seconds >> row.metres;
    // Skips the space after the numbers, then takes the remainder as the name, inner space
    // included.
    std::getline(in >> std::ws, row.name);
    return !in.fail() || !row.name.empty();
}

/// Flies the jobs in `workers` processes, each writing its rows on a pipe; the rows in job order.
std::vector<CurveRow> FlyAll(const std::vector<Job>& jobs, int workers) {
    struct Worker {
        pid_t pid;
        int fd;
    };
    // The parent's list of children, with the read end of each one's pipe.
    std::vector<Worker> running;
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        if (pipe(fds) != 0) break;
        const pid_t pid = fork();
        // The child has its own copy of the jobs from the fork, so only results need to travel.
        // Worker w takes jobs w, w + workers and so on: with 4 workers, worker 1 flies 1, 5, 9.
        // This spreads neighbouring levels over the processes.
        if (pid == 0) {
            close(fds[0]);
            for (std::size_t j = static_cast<std::size_t>(w); j < jobs.size();
                 j += static_cast<std::size_t>(workers)) {
                // The job's index leads the line, as the parent needs it to put the row back in
                // its place.
                const std::string line = std::to_string(j) + ' ' + Line(Fly(jobs[j]));
                if (write(fds[1], line.data(), line.size()) < 0) _exit(1);
            }
            // Leaves without running the parent's exit handlers or flushing its copied stream
            // buffers a second time, and keeps the child out of the code below.
            _exit(0);
        }
        // The parent must drop its write end, or read would never report the end of the data.
        // Doing so before the next fork also keeps later children from holding it open.
        close(fds[1]);
        running.push_back({pid, fds[0]});
    }
    // Sized in advance, so each row can be stored by index whatever order the workers finish in.
    std::vector<CurveRow> rows(jobs.size());
    for (const Worker& worker : running) {
        std::string text;
        char buffer[4096];
        // Reads until the child closes its end, and only then waits for it. The other way round, a
        // child blocked on a full pipe would never exit and the wait would never return.
        for (ssize_t n; (n = read(worker.fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(worker.fd);
        waitpid(worker.pid, nullptr, 0);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            std::size_t index = 0;
            in >> index;
            std::string rest;
            std::getline(in >> std::ws, rest);
            // An index outside the job list is dropped rather than written past the end.
            if (index < rows.size()) Parse(rest, rows[index]);
        }
    }
    return rows;
}

/// The picture: a bar a level for its success rate, coloured by stage, its expected attempts at its
/// end; the marathon's bars below. Drawn as the game draws its screens.
bool Picture(const std::vector<CurveRow>& rows, const fs::path& file) {
    using namespace UiKit;
    std::unique_ptr<SettingsStore> store = MakeMemorySettings();
    UseSettings(store.get());
    bool ok = false;
    {
        // The inner block destroys the engine before the settings are withdrawn and their store is
        // freed.
        Engine engine;
        // The rows are captured by reference, which holds because the engine does not outlive this
        // function.
        engine.RegisterScene("curve", [&rows](Engine& e) {
            AddSprites(e.Widgets());
            MakePanel(e, nullptr, "back", {0, 0, kCanvasWidth, kCanvasHeight}, {0.05f, 0.07f, 0.18f, 1});
            SceneObject& root =
                MakePanel(e, nullptr, "chart", {0, 0, kCanvasWidth, kCanvasHeight}, {0, 0, 0, 0}, 1);
            MakeLabel(e, root, "title", {20, 14, 680, 44}, "How often a new player wins each level", 30,
                      {1, 0.85f, 0.35f, 1});
            MakeLabel(
                e, root, "sub", {20, 54, 680, 30},
                "bar: flights won, EASY above, NORMAL below; number: attempts it takes at EASY / NORMAL", 18,
                {0.8f, 0.85f, 1, 1});
            const Color stage[3] = {{0.3f, 0.8f, 0.45f, 1}, {0.95f, 0.65f, 0.2f, 1}, {0.9f, 0.3f, 0.3f, 1}};
            constexpr float kLeft = 110, kWidth = 470, kRow = 20;
            float y = 92;
            // The lines for 0, 50 and 100 % stand at x 110, 345 and 580. Each label is 80 wide and
            // starts 40 to the left, which centres it under its line.
            for (float tick : {0.0f, 0.5f, 1.0f}) {
                MakePanel(e, &root, "tick", {kLeft + kWidth * tick, y, 1, 48 * kRow + 6}, {1, 1, 1, 0.25f},
                          2);
                MakeLabel(e, root, "tickLabel", {kLeft + kWidth * tick - 40, y + 48 * kRow + 6, 80, 24},
                          std::to_string(static_cast<int>(tick * 100)) + " %", 18, {1, 1, 1, 0.7f});
            }
            // With no win there is no finite expectation, so the flights made serve as a lower
            // bound: 100 lost flights read ">100".
            auto attempts = [](const CurveRow& row) {
                char value[16];
                if (row.won > 0)
                    std::snprintf(value, sizeof value, "%.1f", row.ExpectedAttempts());
                else
                    std::snprintf(value, sizeof value, ">%d", row.flights);
                return std::string(value);
            };
            // Indexed by level number, so slot 0 stays empty.
            std::vector<std::string> tries(49);
            for (const CurveRow& row : rows) {
                if (row.level == 0) continue;
                const float top = y + static_cast<float>(row.level - 1) * kRow;
                // Sixteen levels share a colour: level 16 gives 15 / 16 = 0, level 17 gives 16 /
                // 16 = 1.
                const Color c = stage[(row.level - 1) / 16];
                // Success of 25 % is 117.5 wide; the minimum of 1 keeps a level nobody won
                // visible.
                const float w = std::max(1.0f, kWidth * static_cast<float>(row.SuccessRate()));
                // Both bars fit in one row of 20: EASY covers 2 to 12 from its top, NORMAL 13 to
                // 18. The level's name is written with the EASY row only, so it appears once.
                if (row.easy) {
                    Label& name = MakeLabel(e, root, "name", {10, top, 90, kRow},
                                            "level " + std::to_string(row.level), 16);
                    name.align = TextAlign::Right;
                    MakePanel(e, &root, "bar", {kLeft, top + 2, w, 10}, c, 3);
                } else {
                    MakePanel(e, &root, "bar", {kLeft, top + 13, w, 5},
                              {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, 1}, 3);
                }
                // EASY is put in front and NORMAL behind whichever row comes first, so 1.5 and 3.0
                // always read "1.5 / 3.0".
                std::string& text = tries[static_cast<std::size_t>(row.level)];
                text = row.easy ? attempts(row) + (text.empty() ? "" : " / " + text)
                                : (text.empty() ? attempts(row) : text + " / " + attempts(row));
            }
            for (int level = 1; level <= 48; ++level) {
                // Levels left out by --levels have no text and get no label.
                if (tries[static_cast<std::size_t>(level)].empty()) continue;
                Label& value =
                    MakeLabel(e, root, "tries",
                              {kLeft + kWidth + 10, y + static_cast<float>(level - 1) * kRow, 130, kRow},
                              tries[static_cast<std::size_t>(level)], 16);
                value.align = TextAlign::Left;
            }
            // From 92 this moves to 1094, below the tick labels, which end at 92 + 960 + 6 + 24 =
            // 1082.
            y += 48 * kRow + 42;
            MakeLabel(e, root, "marathonTitle", {20, y, 680, 30},
                      "Marathon, first minute: flew it whole; crashed within 3 s", 20, {1, 0.85f, 0.35f, 1});
            y += 34;
            for (const CurveRow& row : rows) {
                if (row.level != 0) continue;
                Label& name =
                    MakeLabel(e, root, "name", {0, y, 100, kRow},
                              "stage " + row.name.substr(row.name.size() - 1) + (row.easy ? " E" : " N"), 16);
                name.align = TextAlign::Right;
                MakePanel(
                    e, &root, "bar",
                    {kLeft, y + 3, std::max(1.0f, kWidth * static_cast<float>(row.SuccessRate())), kRow - 6},
                    {0.5f, 0.7f, 1, 1}, 3);
                // The early crashes are a thin strip along the lower edge of the row, on the same
                // scale as the success bar, so the two lengths can be compared.
                MakePanel(e, &root, "early",
                          {kLeft, y + kRow - 5,
                           std::max(1.0f, kWidth * static_cast<float>(row.EarlyCrashRate())), 4},
                          {1, 0.35f, 0.35f, 1}, 4);
                char value[48];
                std::snprintf(value, sizeof value, "%.0f %% / %.0f %%", row.SuccessRate() * 100,
                              row.EarlyCrashRate() * 100);
                Label& v = MakeLabel(e, root, "value", {kLeft + kWidth + 10, y, 120, kRow}, value, 16);
                v.align = TextAlign::Left;
                y += kRow + 4;
            }
        });
        engine.Launch();
        engine.RunFrame();
        ok = SaveScreenshot(engine, file);
    }
    UseSettings(nullptr);
    return ok;
}

// A missing text, a non-number, zero or a negative number all give the fallback, so "--jobs 0"
// keeps 4. FlyAll relies on this, as its stride through the jobs must be at least 1.
int Number(const char* text, int fallback) {
    if (!text) return fallback;
    const int n = std::atoi(text);
    return n > 0 ? n : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    int flights = 100, marathons = 100, jobs = 4, first = 1, last = 48;
    fs::path out = "docs";
    // Options come in pairs, and the condition makes sure a value follows the name. "--levels
    // 17-32" sets both ends, while "--levels 17" sets the first and leaves the last at 48.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--flights")
            flights = Number(argv[i + 1], flights);
        else if (option == "--marathons")
            marathons = Number(argv[i + 1], marathons);
        else if (option == "--jobs")
            jobs = Number(argv[i + 1], jobs);
        else if (option == "--out")
            out = argv[i + 1];
        else if (option == "--levels")
            std::sscanf(argv[i + 1], "%d-%d", &first, &last);
        else {
            std::cerr << "skyrocket_curve: unknown option " << option << "\n";
            return 2;
        }
    }
    std::vector<Job> work;
    // By default this makes 2 x 48 = 96 level jobs, EASY first, and the four marathons bring it to
    // 100. The stage follows from the level: 17 gives 16 / 16 + 1 = 2.
    for (bool easy : {true, false})
        for (int level = first; level <= last; ++level)
            work.push_back({level, (level - 1) / 16 + 1, easy, flights});
    // A new player's marathon is stage 1, at either difficulty; stages 2 and 3 are flown at NORMAL.
    work.push_back({0, 1, true, marathons});
    work.push_back({0, 1, false, marathons});
    work.push_back({0, 2, false, marathons});
    work.push_back({0, 3, false, marathons});
    const std::vector<CurveRow> rows = FlyAll(work, jobs);
    const HumanTraits traits;
    // Opening an output stream does not create directories, so this has to come first.
    fs::create_directories(out);
    std::ofstream(out / "difficulty.md") << CurveMarkdown(rows, traits);
    // The table is already on disk here, so a failed picture costs only the picture and the
    // printed copy.
    if (!Picture(rows, out / "difficulty.png")) {
        std::cerr << "skyrocket_curve: cannot write " << (out / "difficulty.png").string() << "\n";
        return 1;
    }
    std::cout << CurveMarkdown(rows, traits);
    return 0;
}
