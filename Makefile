# The two commands of the README, and the checks beside them. Everything else is CMake's.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 120
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
CMAKE_ARGS ?=

.PHONY: run test deps configure build test-sanitize format-check fuzz

deps:
	bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	    cmake -S . -B $(BUILD_DIR) -G "$(GENERATOR)" $(CMAKE_ARGS); \
	fi

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	$(BUILD_DIR)/app/TovraLumo

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

# Every test again, in its own tree built with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer.
test-sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/CMakeCache.txt ]; then \
	    cmake -S . -B $(SANITIZE_DIR) -G "$(GENERATOR)" -DSANITIZE="address;undefined" $(CMAKE_ARGS); \
	fi
	cmake --build $(SANITIZE_DIR) --parallel $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure --parallel $(JOBS)

# Every tracked C/C++ source against .clang-format, with Debian's clang-format; changes nothing.
format-check: deps
	bash scripts/format-check.sh

# The libFuzzer targets in their own clang tree, each run FUZZ_SECONDS from its seed corpus.
fuzz:
	bash scripts/install-deps.sh --fuzz
	@if [ ! -f $(FUZZ_DIR)/CMakeCache.txt ]; then \
	    CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G "$(GENERATOR)" -DTOVRA_FUZZ=ON $(CMAKE_ARGS); \
	fi
	cmake --build $(FUZZ_DIR) --parallel $(JOBS) --target fuzz_seeds fuzz_wire_schemas
	bash scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)
