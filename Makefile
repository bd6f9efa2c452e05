# Two entry points for a fresh Debian machine: `make run` and `make test`.
# The project's own builds treat warnings as errors (QUADRIVO_WERROR) and compress their
# debug sections (QUADRIVO_COMPRESS_DEBUG); a plain cmake build, as a packager runs it, does
# neither.
BUILD ?= build
JOBS ?= $(shell nproc)
OWN_BUILD = -DQUADRIVO_WERROR=ON -DQUADRIVO_COMPRESS_DEBUG=ON

.DEFAULT_GOAL := build
.PHONY: deps configure build run test sanitize release release-build deb clang fuzz bench clean

deps:
	@./scripts/setup-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(OWN_BUILD) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# make run [FILE=/path/to/picture.jpg]
run: build
	@./$(BUILD)/quadrivo $(if $(FILE),-- "$(FILE)")

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit and Qt tests once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (the accessibility check starts the whole program under Xvfb and stays out); the leaks of
# libraries that tests/lsan.supp names are passed over.
sanitize: deps
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DQUADRIVO_SANITIZE=ON $(OWN_BUILD) >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) -E accessibility_atspi

# The Release configuration (-O3), where g++ sees warnings that -O2 does not, and its tests.
release-build: deps
	@cmake -S . -B $(BUILD)-release -DCMAKE_BUILD_TYPE=Release $(OWN_BUILD) >/dev/null
	@cmake --build $(BUILD)-release -j $(JOBS)

release: release-build
	@cd $(BUILD)-release && ctest --output-on-failure -j $(JOBS)

# The Debian package of the Release build, its file list and Depends checked:
# $(BUILD)-release/quadrivo_<version>_<arch>.deb
deb: release-build
	@rm -f $(BUILD)-release/quadrivo_*.deb
	@cd $(BUILD)-release && cpack -G DEB >/dev/null
	@tests/qt/desktop/deb_check.sh $(BUILD)-release/quadrivo_*.deb

# The same sources through Clang, whose warnings differ from g++'s.
clang: deps
	@cmake -S . -B $(BUILD)-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		$(OWN_BUILD) >/dev/null
	@cmake --build $(BUILD)-clang -j $(JOBS)
	@cd $(BUILD)-clang && ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets (Clang, ASan+UBSan) built in $(BUILD)-fuzz and each run for
# FUZZ_SECONDS from the seeds in fuzz/corpus/; only the fuzz targets are built there.
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DQUADRIVO_FUZZ=ON $(OWN_BUILD) >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	@./scripts/run-fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

bench: build
	@./$(BUILD)/bench/bench_load_folder

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-release $(BUILD)-clang $(BUILD)-fuzz
