# ZANTO: thin wrapper over CMake/Ninja.
#   make deps   install missing Debian packages
#   make        build into build/
#   make test   deps + build + every test (unit, in-process, e2e, sanitizers, short fuzz runs)
#   make run    build and start zanto on the simulated VMS host
#   make bench  run the benchmarks
#   make fuzz   long fuzz runs (FUZZ_SECONDS each target, default 1800)
#   make install    install into PREFIX (default /usr/local), under DESTDIR if given
#   make uninstall  remove what the last install put there (its manifest in the build dir)
#   make deb    the Debian package zanto_VERSION_ARCH.deb in the build dir (cpack)
#   make screenshots  the README's pictures in docs/, from the real programs
#   make format the C++ sources in the committed style (make test checks it)

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 1800
# 16 fuzz targets: about 5 minutes of fuzzing in all for make test
SHORT_FUZZ_SECONDS ?= 18
# ON in CI: every warning fails the build
WERROR     ?= OFF
PREFIX     ?= /usr/local
DESTDIR    ?=

DEB_PACKAGES = cmake ninja-build g++ clang libclang-rt-14-dev pkg-config \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libncurses-dev libvterm-dev libsdl2-dev libsdl2-ttf-dev libpng-dev fonts-dejavu-core \
  tmux ckermit gkermit socat vttest gnuplot-nox xvfb xdotool python3 util-linux \
  man-db groff-base console-setup-linux locales dpkg-dev file lintian clang-format

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps build test run bench fuzz asan fuzz-build clean install uninstall deb screenshots \
  format format-check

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
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTO_WERROR=$(WERROR)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

asan:
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZANTO_SANITIZE=ON -DZANTO_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

fuzz-build:
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTO_FUZZ=ON -DZANTO_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

test: deps format-check build asan fuzz-build
	cd $(ASAN_BUILD) && ZANTO_FUZZ_SECONDS=$(SHORT_FUZZ_SECONDS) ctest -L unit --output-on-failure -j $(JOBS)
	cd $(FUZZ_BUILD) && ZANTO_FUZZ_SECONDS=$(SHORT_FUZZ_SECONDS) ctest -L fuzz --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@./tools/run-demo.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

fuzz: fuzz-build
	cd $(FUZZ_BUILD) && ZANTO_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest -L fuzz --output-on-failure

# cmake's install_manifest.txt is written again by every install from the build directory,
# cpack's for the package among them: the install keeps its own copy for the uninstall.
INSTALL_MANIFEST = $(BUILD)/zanto-install-manifest.txt

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	cp $(BUILD)/install_manifest.txt $(INSTALL_MANIFEST)

# The manifest lists the files without DESTDIR. The demo tree's names carry ";" (which
# the manifest cannot hold), so share/zanto goes as a whole; it is ours alone.
uninstall:
	@manifest=$(INSTALL_MANIFEST); \
	if [ ! -f $$manifest ]; then echo "uninstall: no $$manifest (nothing installed from $(BUILD))"; exit 1; fi; \
	while IFS= read -r f || [ -n "$$f" ]; do \
	  if [ -n "$$f" ] && { [ -f "$(DESTDIR)$$f" ] || [ -L "$(DESTDIR)$$f" ]; }; then \
	    rm -f -- "$(DESTDIR)$$f" && echo "removed $(DESTDIR)$$f"; fi; \
	done < $$manifest; \
	root="$(DESTDIR)$(PREFIX)"; \
	rm -rf -- "$$root/share/zanto"; \
	for d in lib/zanto share/doc/zanto; do rmdir -- "$$root/$$d" 2>/dev/null || true; done; \
	rm -f $$manifest

deb: build
	cd $(BUILD) && cpack -G DEB

CLANG_FORMAT ?= clang-format
FORMAT_FILES = $(shell find src tools tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)

format:
	$(CLANG_FORMAT) -i $(FORMAT_FILES)

format-check:
	@$(CLANG_FORMAT) --dry-run --Werror $(FORMAT_FILES) && echo "format: every C++ file in the committed style"

screenshots: build
	tools/screenshots/make-screenshots.sh $(BUILD) docs

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
