// Running the project's programs from tests: bin/NAME with arguments in the working directory, its exit code
// and what it wrote to standard output and standard error.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string ProgramPath(const std::string& name) { return std::string(TARSK_BIN_DIR) + "/" + name; }

// Runs bin/NAME with args in the working directory, without a display (so that the game, should it start
// after all, fails at once with exit code 1 instead of opening a window). stdout goes to outPath.
inline ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& args,
                             const std::string& outPath = "program.out") {
  const std::string program = ProgramPath(name);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ProgramRun run;
  pid_t pid = fork();
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("program.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (outPath != "/dev/full") run.out = ReadAll(outPath);
  run.err = ReadAll("program.err");
  return run;
}

// Runs a shell command line in the working directory, its standard output and error captured (through the
// files run.out and run.err there).
inline ProgramRun RunCommand(const std::string& command) {
  int status = std::system((command + " >run.out 2>run.err").c_str());
  ProgramRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll("run.out");
  r.err = ReadAll("run.err");
  return r;
}
