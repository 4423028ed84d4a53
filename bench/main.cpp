/*
 * Runs the registered benchmarks, or, when the first argument starts with the child option, only
 * the memory measurement it names.
 */
#include <benchmark/benchmark.h>

#include <string_view>

#include "memory_child.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]).starts_with(kMemoryChildOption)) {
        std::filesystem::path dataDir;
        // Skips the 11 characters of "--data-dir="; without that argument the path stays empty.
        if (argc >= 3 && std::string_view(argv[2]).starts_with("--data-dir=")) dataDir = argv[2] + 11;
        return RunMemoryChild(std::string_view(argv[1]).substr(kMemoryChildOption.size()), dataDir);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
