#pragma once

#include <string>

// Page text (titles, file names, reasons) made safe to print on one line of a terminal: line
// breaks and tabs become blanks, every other control character (C0, DEL, C1: the start of an
// escape sequence) becomes "?". Invalid UTF-8 is replaced too.
std::string PrintableText(const char* utf8);
