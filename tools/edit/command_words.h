// The words of an editor command line, and words written back into lines and messages. The window, the batch
// and every refusal use these, so a word reads and prints the same everywhere.
#pragma once

#include <string>
#include <vector>

// Splits a line into words ("# comment" ends it). Words are separated by blanks; a word in double quotes may
// hold them, with \" for a quote, \\ for a backslash and \n for a line break. False, with a one-line reason in
// *error, for a quote that is never closed or a NUL byte in a word.
bool SplitCommandWords(const std::string& line, std::vector<std::string>& words, std::string* error);

// A word as a command line must hold it: as it is, or in double quotes when it has blanks, quotes, line
// breaks or '#'.
std::string QuoteArgument(const std::string& word);

// A word as a message names it: always in double quotes, escaped as QuoteArgument escapes it, so a message
// stays one line whatever the word holds.
std::string QuotedWord(const std::string& word);
