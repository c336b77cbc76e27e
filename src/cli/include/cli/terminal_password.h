#pragma once

#include "io/result.h"

#include <string>

// Asks for a password on the terminal `fd` (open for reading and writing) with its echo turned off,
// as passwd and ssh ask: the prompt "Password: ", and with `confirm` "Password again: " as well,
// the two answers having to match. The terminal's settings come back on every way out: a signal
// that ends the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM) gets them back before it takes
// its course, and a stop (Ctrl+Z) gets them back until the program goes on, when the question is
// asked anew. The answer without its line break; a message for the user when there is none.
Result<std::string, std::string> askPasswordOnTerminal(int fd, bool confirm);
