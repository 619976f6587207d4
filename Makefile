# The two commands of the README, plus build and bench.
.PHONY: setup build test run bench

setup:
	@scripts/setup

build: setup
	@scripts/configure
	@cmake --build build -j$$(nproc)

test: setup
	@scripts/test

run: setup
	@scripts/run

bench: setup
	@scripts/bench
