#pragma once

// Text bound for a terminal, made harmless: nothing in a file name or a file's content may reach
// the terminal as a control sequence (set its title, clear the screen, forge lines).

#include <string>
#include <string_view>

// A name or path for stderr and the progress line: each C0 byte, DEL, each C1 character
// (U+0080-U+009F) and each byte that is not part of valid UTF-8 written as \xHH (two lower-case hex
// digits per byte), the rest as it is.
std::string escapedForTerminal(std::string_view bytes);

// Decrypted text (valid UTF-8) for a terminal: C0 characters other than tab, line feed and carriage
// return, DEL and the C1 characters shown as U+FFFD; line structure and everything printable kept.
std::string controlsReplaced(std::string_view utf8);
