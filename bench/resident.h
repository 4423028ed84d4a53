// The resident memory of the process, as the window benchmarks' children report it.
#pragma once

#include <fstream>
#include <string>

/// What one child process reported: its resident memory at the end and at its peak, in kB.
struct Resident {
    long rssKb = 0, peakKb = 0;
};

/// The resident memory of this process, from /proc.
inline Resident OwnResident() {
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) r.rssKb = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0) r.peakKb = std::stol(line.substr(6));
    }
    return r;
}

