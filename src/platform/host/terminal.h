// What the Linux program says on the terminal it was started from: one line per result on
// standard output, one line per problem on standard error, each after "wisplet: ".
#pragma once

#include <string>
#include <string_view>

namespace wisplet::host {

void Say(std::string_view text);
void Complain(std::string_view text);

// text with its control characters (line breaks, escape sequences) written as \xNN, so that a
// file name in a message keeps the message on one line and cannot talk to the terminal.
std::string OneLine(std::string_view text);

}  // namespace wisplet::host
