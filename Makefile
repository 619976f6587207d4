# The two commands of the README, plus build and bench.
.PHONY: setup build test run bench appimage

setup:
	@scripts/setup

build: setup
	@scripts/configure
	@cmake --build build -j$$(nproc)

test: setup
	@scripts/test

run: setup
	@scripts/run $(if $(FRESH),--fresh)

bench: setup
	@scripts/bench

# build/Corvel-<version>-x86_64.AppImage from a release build in its own folder;
# TEST=1 packs the test images of this version and the next from the test build in build/.
appimage: setup
	@TEST="$(TEST)" packaging/appimage/pack.sh
