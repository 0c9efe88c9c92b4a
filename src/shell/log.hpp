// The program's log: one line per message on standard error.
#pragma once

#include <string_view>

namespace zelvo::shell {

void log(std::string_view message);

}  // namespace zelvo::shell
