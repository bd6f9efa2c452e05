# Two entry points for a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test sanitize bench clean

deps:
	@./scripts/setup-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# make run [FILE=/path/to/picture.jpg]
run: build
	@./$(BUILD)/quadrivo $(if $(FILE),"$(FILE)")

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit and Qt tests once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (the accessibility check starts the whole program under Xvfb and stays out).
sanitize: deps
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DQUADRIVO_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) -E accessibility_atspi

bench: build
	@./$(BUILD)/bench/bench_load_folder

clean:
	rm -rf $(BUILD) $(BUILD)-asan
