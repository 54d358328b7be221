# The two commands of the README, the build for a real server, and the checks beside them.
# Everything else is CMake's.
BUILD_DIR ?= build
RELEASE_DIR ?= release
SERVER_URL ?=
SERVER_PIN ?=
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 120
FUZZ_JOBS ?= 1
# The fuzzing tree's compilers: the ones scripts/install-deps.sh --fuzz installs (Debian's clang-14;
# the unversioned clang comes from another package). Another clang: make fuzz FUZZ_CC=... FUZZ_CXX=...
FUZZ_CC ?= clang-14
FUZZ_CXX ?= clang++-14
JOBS ?= $(shell nproc)
# Looked up when a recipe runs, after install-deps.sh has installed ninja-build on a fresh machine.
GENERATOR = $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
CMAKE_ARGS ?=
# build/ and build-sanitize/ are test trees: their program obeys the end-to-end tests' control
# socket. The build for users (make release) is configured without it and has no such code.
TEST_TREE_ARGS := -DTOVRA_TEST_CONTROL=ON

.PHONY: run test deps configure build release test-sanitize format-check fuzz fuzz-deps try-two \
    bench-startup

deps:
	bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	    cmake -S . -B $(BUILD_DIR) -G "$(GENERATOR)" $(TEST_TREE_ARGS) $(CMAKE_ARGS); \
	elif ! grep -q '^TOVRA_TEST_CONTROL:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt; then \
	    cmake -S . -B $(BUILD_DIR) $(TEST_TREE_ARGS); \
	fi

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# A test deployment on this machine and two signed-in windows (scripts/try-two.sh); Ctrl+C ends
# all three. Its programs are a test build on a placeholder server; the program for a real server
# comes from make release (below).
run: configure
	bash scripts/try-two.sh $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

# Every test again, in its own tree built with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer.
test-sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/CMakeCache.txt ]; then \
	    cmake -S . -B $(SANITIZE_DIR) -G "$(GENERATOR)" -DSANITIZE="address;undefined" $(TEST_TREE_ARGS) $(CMAKE_ARGS); \
	elif ! grep -q '^TOVRA_TEST_CONTROL:BOOL=ON' $(SANITIZE_DIR)/CMakeCache.txt; then \
	    cmake -S . -B $(SANITIZE_DIR) $(TEST_TREE_ARGS); \
	fi
	cmake --build $(SANITIZE_DIR) --parallel $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure --parallel $(JOBS)

# The build for users of a real server (README, "Using it with a real server"): no control socket,
# no tests, the server built in. Its program is $(RELEASE_DIR)/app/TovraLumo.
#   make release SERVER_URL=https://host[:port] [SERVER_PIN=<base64 of the server's DER certificate>]
release: deps
	@if [ -z "$(SERVER_URL)" ]; then \
	    echo "make release: name the server: make release SERVER_URL=https://host[:port] [SERVER_PIN=<base64>]" >&2; \
	    exit 2; \
	fi
	cmake -S . -B $(RELEASE_DIR) -G "$(GENERATOR)" -DTOVRA_TEST_CONTROL=OFF -DTOVRA_BUILD_TESTS=OFF \
	    -DTOVRA_SERVER_URL="$(SERVER_URL)" -DTOVRA_SERVER_PIN="$(SERVER_PIN)" $(CMAKE_ARGS)
	cmake --build $(RELEASE_DIR) --parallel $(JOBS) --target TovraLumo
	@echo "make release: the program for $(SERVER_URL) is $(RELEASE_DIR)/app/TovraLumo"

# The former name of "make run".
try-two: run

# The start-up benchmark beside two other desktop messengers (bench/startup/startup.sh --peers);
# its targets are checked against the leaner peer in each figure.
bench-startup: configure
	bash scripts/install-deps.sh --bench-peers
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target TovraLumo
	TOVRA_BIN=$(BUILD_DIR)/app/TovraLumo bash bench/startup/startup.sh --peers nheko quaternion

# Every tracked C/C++ source against .clang-format, with Debian's clang-format; changes nothing.
format-check: deps
	bash scripts/format-check.sh

# The libFuzzer targets in their own clang tree, each run FUZZ_SECONDS from its seed corpus,
# FUZZ_JOBS of them side by side. Their packages come as a prerequisite: a rule's whole recipe is
# expanded (GENERATOR above) before its first line runs.
fuzz-deps:
	bash scripts/install-deps.sh --fuzz

fuzz: fuzz-deps
	@if [ ! -f $(FUZZ_DIR)/CMakeCache.txt ]; then \
	    CC=$(FUZZ_CC) CXX=$(FUZZ_CXX) cmake -S . -B $(FUZZ_DIR) -G "$(GENERATOR)" -DTOVRA_FUZZ=ON $(CMAKE_ARGS); \
	fi
	cmake --build $(FUZZ_DIR) --parallel $(JOBS) --target fuzz_seeds fuzz_wire_schemas \
	    fuzz_kalo_records fuzz_kalo_decoders fuzz_relay_packets proto_wire_oracles
	FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)
