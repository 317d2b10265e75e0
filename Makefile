# Rubricora — top-level commands. `make run` and `make test` set up everything
# a fresh Debian 12 machine needs (system packages, configure, build).

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PROGDIR    := $(BUILD)/Rubricora
# The second tree: the same program and tests under AddressSanitizer and
# UndefinedBehaviorSanitizer.
SANITIZE_BUILD ?= build-sanitize
# The fuzz tree (clang, libFuzzer) and how long each target runs.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 45

# System packages the build, the tests and the program need.
PACKAGES := $(shell grep -v '^\s*\#' packages.txt | tr '\n' ' ')

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test test-sanitize fuzz bench deb clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(PROGDIR) && ./rubricora

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Every suite again in the sanitizer tree; a report aborts the test and fails
# the run (the options sit in each test's environment, see CMakeLists.txt).
test-sanitize: deps
	@if [ ! -f $(SANITIZE_BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DRUBRICORA_SANITIZE=ON; \
	fi
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each; fails when one finds a crash.
fuzz: deps
	@if [ ! -f $(FUZZ_BUILD)/CMakeCache.txt ]; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DRUBRICORA_FUZZ=ON; \
	fi
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)
	$(FUZZ_BUILD)/fuzz/run-fuzzers $(FUZZ_SECONDS)

bench: build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ./bench/run-benchmarks

# The Debian package, rubricora_<version>_amd64.deb, in the build folder.
deb: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/rubricora_*_amd64.deb

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
