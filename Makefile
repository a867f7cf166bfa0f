# The front door. Each target installs the packages that are missing, builds what it needs and runs it.
#
#   make          the release build: build/release/lib/libqorumd.so, build/release/bin/
#   make test     all tests, in a checked build (PRESET=sanitize or PRESET=thread for the sanitizers)

PRESET ?= check
JOBS ?= $(shell nproc)

.PHONY: all test packages clean

all: build/release/build.ninja
	cmake --build build/release --target qorumd qorhost qorc

test: build/$(PRESET)/build.ninja
	cmake --build build/$(PRESET)
	ctest --test-dir build/$(PRESET) --parallel $(JOBS) --output-on-failure

build/%/build.ninja: | packages
	cmake --preset $*

packages:
	@tools/install-packages

clean:
	rm -rf build
