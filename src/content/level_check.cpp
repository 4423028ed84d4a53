#include "content/level_check.h"

int VerifyLevels(std::optional<int>, std::optional<std::string>, std::ostream& out) {
    out << "no levels yet\n";
    return 1;
}
