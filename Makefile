# The front door. Each target installs the packages that are missing, builds what it needs and runs it.
#
#   make          the release build: build/release/lib/libqorumd.so, build/release/bin/
#   make test     all tests, in a checked build (PRESET=sanitize or PRESET=thread for the sanitizers)
#   make demo     renders three jobs through the driver, as pictures
#   make bench    the benchmarks, in the release build

PRESET ?= check
JOBS ?= $(shell nproc)

.PHONY: all test demo bench packages clean

all: build/release/build.ninja
	cmake --build build/release --target qorumd qorhost qorc

test: build/$(PRESET)/build.ninja
	cmake --build build/$(PRESET)
	ctest --test-dir build/$(PRESET) --parallel $(JOBS) --output-on-failure

demo: all
	build/release/bin/qorhost run --png build/demo $(addprefix tests/jobs/,lit_sphere.json textured_quad.json triangle.json)
	@echo "The pictures are in $(CURDIR)/build/demo"

bench: build/release/build.ninja
	cmake --build build/release --target qorbench
	build/release/bin/qorbench

build/%/build.ninja: | packages
	cmake --preset $*

packages:
	@tools/install-packages

clean:
	rm -rf build
