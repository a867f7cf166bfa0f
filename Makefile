# The front door. Each target installs the packages that are missing, builds what it needs and runs it.
#
#   make          the release build: build/release/lib/libqorumd.so, build/release/bin/
#   make test     all tests, in a checked build; PRESET=sanitize runs them under the address and undefined-behaviour
#                 sanitizers, PRESET=thread those labelled `threads` under the thread sanitizer
#   make demo     renders three jobs through the driver, as pictures
#   make bench    the benchmarks, in the release build

PRESET ?= check
JOBS ?= $(shell nproc)

# The thread sanitizer's build runs only the tests whose threads meet.
test_targets_thread := thread_tests
test_selection_thread := --label-regex '^threads$$'

.PHONY: all test demo bench packages clean

all: build/release/build.ninja
	cmake --build build/release --parallel $(JOBS) --target qorumd qorhost qorc

test: build/$(PRESET)/build.ninja
	cmake --build build/$(PRESET) --parallel $(JOBS) $(addprefix --target ,$(test_targets_$(PRESET)))
	ctest --test-dir build/$(PRESET) --parallel $(JOBS) --output-on-failure $(test_selection_$(PRESET))

demo: all
	build/release/bin/qorhost run --png build/demo $(addprefix tests/jobs/,lit_sphere.json textured_quad.json triangle.json)
	@echo "The pictures are in $(CURDIR)/build/demo"

bench: build/release/build.ninja
	cmake --build build/release --parallel $(JOBS) --target qorbench
	build/release/bin/qorbench

build/%/build.ninja: | packages
	cmake --preset $*

packages:
	@tools/install-packages

clean:
	rm -rf build
