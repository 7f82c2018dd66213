# Set-up and everyday commands. `make demo` and `make test` install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
BENCH_BUILD ?= build-release
SANITIZE_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: deps configure build test test-sanitized journey demo bench fuzz clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The toolkit and engine tests built with AddressSanitizer and UBSan, in a tree of their own. Any
# report fails its test; UBSan's reports carry their call stack. The editor is left out: its Qt
# tests run in the plain build.
test-sanitized: deps
	cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_EDITOR=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

# A new observer's first night through the real editor window under Xvfb, on simulated nights:
# the screenshots of each step and index.html, one line per step, go to $(BUILD)/journey.
journey: configure
	cmake --build $(BUILD) -j $(JOBS) --target korvane_journey
	xvfb-run -a -s "-screen 0 1600x1000x24" $(BUILD)/bin/korvane_journey $(BUILD)/journey

# Only the programs the demo runs, and the program data beside them: no test program is compiled.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target korvane_cli korvane_sim_cli korvane_data
	./scripts/demo.sh $(BUILD)

# Release build of its own, with the benchmark programs and without the tests.
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCHMARKS=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target korvane_cli korvane_sim_cli korvane_benchmarks
	./scripts/bench.sh $(BENCH_BUILD)

# The libFuzzer programs (clang) in a tree of their own, each run FUZZ_SECONDS on its seed corpus.
fuzz:
	./scripts/install-deps.sh --fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_FUZZERS=ON -DKORVANE_BUILD_EDITOR=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target korvane_fuzzers
	./scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
