// The command line: playing, the settings and games tools, and the level check.
#pragma once

/// Parses the command line and runs what it asks for; returns the process's exit code.
int RunCommandLine(int argc, char** argv);
