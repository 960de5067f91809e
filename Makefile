# The two commands of the README. Both set the machine up first (scripts/bootstrap).
# A build folder is configured once; later builds re-run CMake only when its files change,
# since configuring anew makes JUCE regenerate the resource table and relink everything.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
PROGRAM := $(BUILD_DIR)/TarnvelInstaller_artefacts/Release/Tarnvel Installer

.PHONY: run test build build-sanitize setup

setup:
	@scripts/bootstrap

build: setup
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
	@cmake --build $(BUILD_DIR)

# Our code and the JUCE modules with AddressSanitizer, UndefinedBehaviorSanitizer and the
# install fuzzer (clang, debug build with JUCE's leak detector).
build-sanitize: setup
	@test -f $(SANITIZE_DIR)/CMakeCache.txt || CC=clang CXX=clang++ \
		cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNVEL_SANITIZERS=ON > /dev/null
	@cmake --build $(SANITIZE_DIR)

# The program itself says so when there is no display to open its window on.
run: build
	@"$(PROGRAM)"

# Tests that confine themselves (a private mount namespace, an unprivileged user) would skip
# where the rights for that are missing; here, on a machine that the set-up prepared, they fail.
test: export TARNVEL_REQUIRE_CONFINEMENT = 1
test: build build-sanitize
	@cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error
	@cd $(SANITIZE_DIR) && ctest --output-on-failure --no-tests=error
