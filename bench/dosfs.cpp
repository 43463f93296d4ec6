// dosfs in large directories: directories of 100, 1,000 and 10,000 long names (none of
// them 8.3, all from one family, as a program's output files are), listed through find
// first/next beside a plain readdir + stat of the same directory (the anchor), in the same
// run. The first listing of a directory in a run (every name gets its alias) is timed
// through a fresh symbolic link each time; one name looked up by its alias is timed beside
// a plain stat of its host path. Both listings count "." and "..".
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "localfiles/dosfs/dosfs.h"
#include "platform/platform_options.h"

namespace {

std::string root;

std::string DirName(int64_t count) { return "N" + std::to_string(count); }

// The host directory of count files, made once for the run.
std::string BigDirectory(int64_t count) {
  if (root.empty()) {
    char tmpl[] = "/tmp/zanto-bench-dosfs-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    mkdir((root + "/links").c_str(), 0755);
    platformOptions.drives = {{'D', root}};
    InitDosfs();
  }
  std::string dir = root + "/" + DirName(count);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    mkdir(dir.c_str(), 0755);
    for (int64_t i = 0; i < count; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/Measurement %05lld.data", static_cast<long long>(i));
      if (FILE* f = std::fopen((dir + name).c_str(), "w")) {
        std::fputs("x", f);
        std::fclose(f);
      }
    }
  }
  return dir;
}

size_t ListThroughDosfs(const std::string& mask) {
  DosSearch search;
  size_t found = 0;
  for (uint16_t e = DosFindFirst(ShortStr(mask), kAttrAnyFile, search); e == kDosOk;
       e = DosFindNext(search))
    ++found;
  return found;
}

void BM_ReaddirStat_Anchor(benchmark::State& state) {
  std::string dir = BigDirectory(state.range(0));
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
      struct stat st;
      if (stat((dir + "/" + e->d_name).c_str(), &st) == 0) ++found;
    }
    closedir(d);
    benchmark::DoNotOptimize(found);
  }
  state.counters["entries"] = double(found);
}

void BM_DosfsFindFirstNext(benchmark::State& state) {
  BigDirectory(state.range(0));
  std::string mask = "D:\\" + DirName(state.range(0)) + "\\*.*";
  size_t found = ListThroughDosfs(mask);
  for (auto _ : state) {
    found = ListThroughDosfs(mask);
    benchmark::DoNotOptimize(found);
  }
  if (found != size_t(state.range(0)) + 2) state.SkipWithError("not every entry was listed");
  state.counters["entries"] = double(found);
}

// The first listing in the run: a new host path, so that no alias of it is known yet.
void BM_DosfsFirstListing(benchmark::State& state) {
  std::string dir = BigDirectory(state.range(0));
  static int links = 0;
  size_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string link = "L" + std::to_string(++links);
    if (symlink(dir.c_str(), (root + "/links/" + link).c_str()) != 0) std::abort();
    state.ResumeTiming();
    found = ListThroughDosfs("D:\\LINKS\\" + link + "\\*.*");
    benchmark::DoNotOptimize(found);
  }
  if (found != size_t(state.range(0)) + 2) state.SkipWithError("not every entry was listed");
}

// The alias of the middle entry, as the listing shows it.
std::string MiddleAlias(int64_t count) {
  BigDirectory(count);
  DosSearch search;
  std::vector<std::string> names;
  for (uint16_t e = DosFindFirst(ShortStr("D:\\" + DirName(count) + "\\*.*"), 0, search);
       e == kDosOk; e = DosFindNext(search))
    names.push_back(search.entry.name.str());
  return names[names.size() / 2];
}

void BM_DosfsAttributesByAlias(benchmark::State& state) {
  ShortStr name("D:\\" + DirName(state.range(0)) + "\\" + MiddleAlias(state.range(0)));
  for (auto _ : state) {
    uint8_t attributes = 0;
    if (DosGetAttributes(name, attributes) != kDosOk) state.SkipWithError("alias not found");
    benchmark::DoNotOptimize(attributes);
  }
}

void BM_StatOne_Anchor(benchmark::State& state) {
  char name[64];
  std::snprintf(name, sizeof name, "/Measurement %05lld.data",
                static_cast<long long>(state.range(0) / 2));
  std::string path = BigDirectory(state.range(0)) + name;
  for (auto _ : state) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) state.SkipWithError("stat failed");
    benchmark::DoNotOptimize(st.st_mode);
  }
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000)->Arg(10000); }

}  // namespace

BENCHMARK(BM_ReaddirStat_Anchor)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DosfsFindFirstNext)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DosfsFirstListing)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatOne_Anchor)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DosfsAttributesByAlias)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The directories, a few seconds old as a user's directories are: dosfs reads again a
  // directory that changed as recently as its time stamps can tell.
  for (int64_t count : {100, 1000, 10000}) BigDirectory(count);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!root.empty()) {
    std::string cmd = "rm -rf '" + root + "'";
    if (std::system(cmd.c_str()) != 0) return 1;
  }
  return 0;
}
