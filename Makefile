# The two commands of the README: `make run` and `make test`. Both set up a fresh
# Debian 12 machine first (packages, node modules), then build.
#
# `make test` runs the normal suite, then the unit and end-to-end tests under
# AddressSanitizer and UndefinedBehaviorSanitizer (test-asan), the concurrency tests
# under ThreadSanitizer (test-tsan), and every fuzz target for FUZZ_SECONDS each
# (test-fuzz). Each of those also runs on its own; `make test-fuzz FUZZ_SECONDS=1800` is
# the longer fuzzing run.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
ASAN_BUILD_DIR ?= build-asan
TSAN_BUILD_DIR ?= build-tsan
FUZZ_BUILD_DIR ?= build-fuzz
PACKAGE_BUILD_DIR ?= build-package
FUZZ_SECONDS ?= 20
# libFuzzer's compiler: clang 14 and 15 cannot compile libstdc++'s <expected>.
FUZZ_CLANG ?= 16

# Sanitizer and fuzz builds keep assertions (no NDEBUG) and build at -O1: quick to build,
# quick enough to run, and reports that point at the right lines.
CHECKED_CONFIG = -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORIN_BUILD_BENCH=OFF \
	-DCMAKE_C_FLAGS_RELEASE="-O1 -g1" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1"

# ThreadSanitizer's runtime cannot map its shadow memory beside a kernel that randomises
# more address bits than it expects; where the system allows it, the tests run without
# address randomisation.
NO_ASLR := $(shell setarch "$$(uname -m)" -R true >/dev/null 2>&1 && echo setarch "$$(uname -m)" -R)

.PHONY: all setup packages configure build build-program run test test-suite test-asan \
	test-tsan test-fuzz bench package clean
# The test steps run one after another, in the order written, even under make -j.
.NOTPARALLEL:

all: build

setup: packages
	scripts/install-node-modules

packages:
	scripts/install-deps

configure:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: setup configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The first command a newcomer types waits for the program alone: its GTK runtime module
# and the generators of the application definition come with it as its dependencies; the
# tests, fuzz drivers, benchmarks and the page tests' node modules do not.
build-program: packages configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kelvorin-desktop

run: build-program
	scripts/run-shell $(BUILD_DIR)/kelvorin-desktop

test: test-suite test-asan test-tsan test-fuzz

test-suite: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

test-asan: setup
	cmake -S . -B $(ASAN_BUILD_DIR) $(CHECKED_CONFIG) -DKELVORIN_SANITIZE=address,undefined
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS) --target unit_tests e2e_tests
	ASAN_OPTIONS=strict_string_checks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1 \
	tests/sanitizers/run-with-reports $(abspath $(ASAN_BUILD_DIR))/sanitizer-reports \
	  ctest --test-dir $(ASAN_BUILD_DIR) -L '^(unit|e2e)$$' --output-on-failure -j $(JOBS) \
	  --timeout 900

test-tsan: setup
	cmake -S . -B $(TSAN_BUILD_DIR) $(CHECKED_CONFIG) -DKELVORIN_SANITIZE=thread
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS) --target concurrency_tests
	TSAN_OPTIONS=second_deadlock_stack=1 \
	tests/sanitizers/run-with-reports $(abspath $(TSAN_BUILD_DIR))/sanitizer-reports \
	  $(NO_ASLR) ctest --test-dir $(TSAN_BUILD_DIR) -L concurrency --output-on-failure \
	  -j $(JOBS) --timeout 900

test-fuzz: setup
	cmake -S . -B $(FUZZ_BUILD_DIR) $(CHECKED_CONFIG) -DKELVORIN_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-$(FUZZ_CLANG) -DCMAKE_CXX_COMPILER=clang++-$(FUZZ_CLANG) \
	  -DKELVORIN_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_targets
	ctest --test-dir $(FUZZ_BUILD_DIR) -L fuzz --output-on-failure -j $(JOBS)

# Every benchmark in a Release build, summed up in one table.
bench: setup
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORIN_BUILD_TESTS=OFF
	cmake --build build-release -j $(JOBS)
	bench/run-all build-release

# The Debian package, from a Release tree of the program alone (no tests, no benchmarks);
# the last line printed is the package's path.
package: setup
	cmake -S . -B $(PACKAGE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DKELVORIN_BUILD_TESTS=OFF -DKELVORIN_BUILD_BENCH=OFF
	cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS)
	rm -f $(PACKAGE_BUILD_DIR)/*.deb
	cd $(PACKAGE_BUILD_DIR) && cpack -G DEB
	@ls $(abspath $(PACKAGE_BUILD_DIR))/*.deb

clean:
	rm -rf $(BUILD_DIR) build-release $(ASAN_BUILD_DIR) $(TSAN_BUILD_DIR) $(FUZZ_BUILD_DIR) \
	  $(PACKAGE_BUILD_DIR)
