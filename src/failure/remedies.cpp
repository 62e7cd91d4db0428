#include "failure/remedies.h"

#include <string>

#include "platform/platform.h"

namespace quarveld {

namespace {

// `path` as one word for a POSIX shell: as it is when it holds nothing the
// shell reads otherwise, else in single quotes.
std::string shell_word(std::string_view path) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+,:@%";
  if (!path.empty() && path.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(path);
  }
  std::string word = "'";
  for (char c : path) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// `path` as one word for the Windows command prompt (cmd.exe): in double
// quotes when it holds a blank or a character that the prompt reads
// otherwise.
std::string prompt_word(std::string_view path) {
  if (!path.empty() && path.find_first_of(" &|<>^()%!,;=") == std::string_view::npos) {
    return std::string(path);
  }
  std::string word(1, '"');
  word.append(path);
  word.push_back('"');
  return word;
}

// The one sed expression for line ends: every line ends in exactly one CR
// before its LF, whatever it ended in (LF alone, CR LF, CR CR LF, any mix of
// them in one file), so it is safe on any file and changes nothing when run
// again.
constexpr std::string_view kOneCrLfPerLine = "s/\\r*$/\\r/";

// sed one-liners, for a POSIX shell.
Remedy posix_remedy(TextFault fault, std::string_view path) {
  // A configured "\\" is a folder separator here, as the opens take it.
  std::string named(path);
  for (char& c : named) {
    if (c == '\\') c = '/';
  }
  std::string file = shell_word(named);
  switch (fault) {
    case TextFault::kLfLineEnds:
    case TextFault::kDoubledCr:
      return {"make them CR LF with", "sed -i '" + std::string(kOneCrLfPerLine) + "' " + file};
    case TextFault::kUtf8Mark:
      return {"remove it with", "sed -i '1s/^\\xEF\\xBB\\xBF//' " + file};
    case TextFault::kEarlyCtrlZ:
      // Every Ctrl-Z goes, a closing one too, which a run does without.
      return {"remove the Ctrl-Z with", "sed -i 's/\\x1a//g' " + file};
  }
  return {};
}

// The command prompt and Notepad, for Windows: never a POSIX tool.
Remedy prompt_remedy(TextFault fault, std::string_view path) {
  switch (fault) {
    case TextFault::kLfLineEnds: {
      // MORE writes every line it reads with CR LF, whether it ended in LF
      // alone or in CR LF, so any mix of the two comes out CR LF and a
      // second run changes nothing; it copies the bytes of the PC's
      // character set as they are.
      std::string file = prompt_word(path);
      std::string copy = prompt_word(std::string(path) + ".NEW");
      return {"make them CR LF at the command prompt with",
              "type " + file + " | more /p > " + copy + " && move /y " + copy + " " + file};
    }
    case TextFault::kDoubledCr:
      // A new Notepad file ends its lines with CR LF.
      return {
          "make them CR LF: copy its settings into a new Notepad file, without the empty "
          "lines between them, and save that over it",
          ""};
    case TextFault::kUtf8Mark:
      return {"remove it: open it in Notepad and save it with Save As, encoding ANSI", ""};
    case TextFault::kEarlyCtrlZ:
      // TYPE and MORE stop at a Ctrl-Z, COPY without /B too: words only.
      return {"remove the Ctrl-Z in an editor that changes no other byte", ""};
  }
  return {};
}

}  // namespace

Remedy remedy_for(TextFault fault, std::string_view path, CommandShell shell) {
  return shell == CommandShell::kCommandPrompt ? prompt_remedy(fault, path)
                                               : posix_remedy(fault, path);
}

Remedy remedy_for(TextFault fault, std::string_view path) {
  return remedy_for(fault, path, system_command_shell());
}

}  // namespace quarveld
