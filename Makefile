# Shortcuts for the two README commands (they work without make too: see scripts/).
.PHONY: play test bench format
play:
	bash scripts/play
test:
	bash scripts/test
bench:
	bash scripts/build build && ./build/bench/tapline_bench --benchmark_min_time=0.05
format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')
