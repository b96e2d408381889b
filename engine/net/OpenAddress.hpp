#pragma once

#include <string>
#include <string_view>

namespace engine {

// True for an http:// or https:// address with a host and no white space or control characters.
bool isWebAddress(std::string_view address);

// Opens a web address in the user's browser (or the store application that claims it) through
// xdg-open, started with an argument list and no shell, so nothing in the address is ever run. Does not
// wait for it. Any other address, or a failure to start the program, is logged and does nothing;
// the result says whether the program was started.
bool openAddress(const std::string& address);

} // namespace engine
