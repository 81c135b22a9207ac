// Splitting command lines into words and quoting words back.
#include "tools/edit/command_words.h"

// Turns a command line into words and turns words back into text. Splitting skips blanks, stops at
// a '#' that begins a word, and reads either a quoted or a plain word; the refusals name the
// offending word through the same quoting that commands use in their messages.
bool SplitCommandWords(const std::string& line, std::vector<std::string>& words, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  words.clear();
  const size_t size = line.size();
  size_t at = 0;
  for (;;) {
    while (at < size && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r' || line[at] == '\n' ||
                         line[at] == '\v' || line[at] == '\f')) {
      ++at;
    }
    if (at == size || line[at] == '#') break;
    std::string w;
    if (line[at] == '"') {
      // A quoted word: \" and \\ stand for themselves, \n for a line break (a caption's).
      ++at;
      bool closed = false;
      while (at < size) {
        char c = line[at++];
        if (c == '"') {
          closed = true;
          break;
        }
        // Another escaped character stands for itself, so \t gives 't'. A backslash that ends the
        // line is kept, and the quote is then reported as unclosed.
        if (c == '\\' && at < size) {
          c = line[at++];
          if (c == 'n') c = '\n';
        }
        w.push_back(c);
      }
      if (!closed) return fail("the quote before " + QuotedWord(w) + " is never closed");
    } else {
      while (at < size && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' && line[at] != '\n' &&
             line[at] != '\v' && line[at] != '\f') {
        w.push_back(line[at++]);
      }
    }
    // Refused here because code that takes the word as a C string would silently stop at the NUL.
    const size_t nul = w.find('\0');
    if (nul != std::string::npos) {
      return fail("the word " + QuotedWord(w.substr(0, nul)) + " is followed by a NUL byte");
    }
    words.push_back(w);
  }
  return true;
}

std::string QuotedWord(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '\n') {
      out += "\\n";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "\"";
}

std::string QuoteArgument(const std::string& word) {
  // An empty word needs its quotes, or it would vanish from the line.
  if (!word.empty() && word.find_first_of(" \t\n\"#\\") == std::string::npos) return word;
  return QuotedWord(word);
}
