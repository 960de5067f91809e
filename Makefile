# The two commands of the README. Both set the machine up first (scripts/bootstrap).
BUILD_DIR ?= build
PROGRAM := $(BUILD_DIR)/TarnvelInstaller_artefacts/Release/Tarnvel Installer

.PHONY: run test build setup

setup:
	@scripts/bootstrap

build: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
	@cmake --build $(BUILD_DIR)

run: build
	@if ! xdpyinfo > /dev/null 2>&1; then \
		echo "No X display to open the installer window on (DISPLAY='$$DISPLAY')."; \
		echo "Run it from a desktop session, or in a virtual one: xvfb-run -a make run"; \
		exit 1; \
	fi
	@"$(PROGRAM)"

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error
