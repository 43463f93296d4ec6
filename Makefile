# ZANTO: thin wrapper over CMake/Ninja.
#   make deps   install missing Debian packages
#   make        build into build/
#   make test   deps + build + every test (unit, in-process, e2e, sanitizers, short fuzz runs)
#   make run    build and start zanto on the simulated VMS host
#   make bench  run the benchmarks
#   make fuzz   long fuzz runs (FUZZ_SECONDS each target, default 1800)

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 1800
SHORT_FUZZ_SECONDS ?= 20

DEB_PACKAGES = cmake ninja-build g++ clang libclang-rt-14-dev pkg-config \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libncurses-dev libvterm-dev libsdl2-dev libsdl2-ttf-dev libpng-dev fonts-dejavu-core \
  tmux ckermit socat vttest gnuplot-nox xvfb xdotool python3 util-linux

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps build test run bench fuzz asan fuzz-build clean

all: build

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

asan:
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZANTO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

fuzz-build:
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTO_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

test: deps build asan fuzz-build
	cd $(ASAN_BUILD) && ZANTO_FUZZ_SECONDS=$(SHORT_FUZZ_SECONDS) ctest -L unit --output-on-failure -j $(JOBS)
	cd $(FUZZ_BUILD) && ZANTO_FUZZ_SECONDS=$(SHORT_FUZZ_SECONDS) ctest -L fuzz --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@./tools/run-demo.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

fuzz: fuzz-build
	cd $(FUZZ_BUILD) && ZANTO_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest -L fuzz --output-on-failure

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
