// The server's own log: one line a message on standard error, "TIME LEVEL TEXT". It never
// carries a secret, a token or a link code.
#pragma once

#include <string_view>

namespace ServerLog {
void Info(std::string_view text);
void Error(std::string_view text);
}  // namespace ServerLog
