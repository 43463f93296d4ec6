/*
 * Finds the demo tree on disk and copies it into a newly made temporary directory, whose path
 * becomes the volume's root. MakeDemoRoot runs the steps in order: FindDemoTree picks the first
 * candidate that is a directory, mkdtemp makes the target, and CopyTree fills it recursively
 * through CopyFile. A failure at any of these steps gives an empty path and a message in `error`.
 */
#include "demo_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace vmshost {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The tree beside the program (installed, or in the sources above its build directory),
// else in the sources it was built from.
std::string FindDemoTree(const char* argv0) {
  std::vector<std::string> candidates;
  char self[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length; argv0
  // serves only when the link cannot be read.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv0);
  // For /opt/bin/prog the two Parent calls give /opt, hence /opt/share/zanto/demo-host.
  candidates.push_back(Parent(Parent(exe)) + "/share/zanto/demo-host");
  candidates.push_back(Parent(Parent(exe)) + "/data/demo-host");
  candidates.push_back(Parent(Parent(Parent(__FILE__))) + "/data/demo-host");
  for (const std::string& candidate : candidates)
    if (IsDirectory(candidate)) return candidate;
  return "";
}

bool CopyFile(const std::string& from, const std::string& to, const struct stat& info) {
  int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  // O_EXCL makes an existing target an error, so nothing is overwritten.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  char buffer[65536];
  while (ok) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = write(out, buffer, static_cast<size_t>(got)) == got;
  }
  close(in);
  if (out >= 0) {
    // The times are set after the last write, which would otherwise replace the modification time
    // with the present.
    timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(out, times);  // the listing's dates are the tree's
    if (close(out) != 0) ok = false;
  }
  return ok;
}

bool CopyTree(const std::string& from, const std::string& to) {
  DIR* dir = opendir(from.c_str());
  if (!dir) return false;
  bool ok = true;
  // After a failure the loop still runs, but `ok` stops further copying. Symbolic links and
  // special files are left out, since lstat shows them as neither directory nor regular file.
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string source = from + "/" + name, target = to + "/" + name;
    struct stat info;
    if (lstat(source.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode))
      ok = ok && mkdir(target.c_str(), 0755) == 0 && CopyTree(source, target);
    else if (S_ISREG(info.st_mode))
      ok = ok && CopyFile(source, target, info);
  }
  closedir(dir);
  return ok;
}

}  // namespace

std::string MakeDemoRoot(const char* argv0, std::string& error) {
  std::string tree = FindDemoTree(argv0);
  if (tree.empty()) {
    error = "the demo tree data/demo-host was not found; give the volume with --root DIR";
    return "";
  }
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zanto-vmshost-XXXXXX";
  // mkdtemp replaces the X characters in place and so needs a writable, zero-terminated buffer.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (!mkdtemp(path.data())) {
    error = std::string("cannot make a temporary directory: ") + std::strerror(errno);
    return "";
  }
  if (!CopyTree(tree, path.data())) {
    error = "cannot copy the demo tree " + tree + " to " + path.data();
    return "";
  }
  return path.data();
}

}  // namespace vmshost
