# The two commands of the README: `make run` and `make test`. Both set up a fresh
# Debian 12 machine first (packages, node modules), then build.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench clean

all: build

setup:
	scripts/install-deps
	scripts/install-node-modules

configure:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: setup configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	scripts/run-shell $(BUILD_DIR)/kelvorin-desktop

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

clean:
	rm -rf $(BUILD_DIR)
