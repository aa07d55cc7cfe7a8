# One entry point for building, running, testing and benchmarking Delvix.
#   make run    build and start Delvix
#   make test   build with sanitizers and run every test
#   make bench  build the release configuration and run the benchmarks
#   make install / make uninstall   put Delvix on the desktop under PREFIX

# Debian packages the build, the tests and the benchmarks need.
DEB_PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev \
                qt6-base-dev libgl-dev libzip-dev zip unzip attr findutils grep ripgrep fd-find \
                xvfb xauth desktop-file-utils strace

JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
DIST_DIR := $(CURDIR)/build/dist
PREFIX ?= $(HOME)/.local

.PHONY: deps build run test bench dist install uninstall clean

deps:
	@missing=""; \
	for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing packages. Run: sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	      -DDELVIX_DIST_DIR=$(DIST_DIR) -DDELVIX_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

dist: build

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: run 'xvfb-run make run', or use the command-line tools in build/dist."; \
	  exit 1; \
	fi
	cd build/dist && ./Delvix.exe

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDELVIX_SANITIZE=ON \
	      -DDELVIX_BENCH=OFF
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 120

bench: build
	cmake -S . -B $(RELEASE_DIR) -DDELVIX_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	bench/run.sh $(RELEASE_DIR) $(DIST_DIR)

install: build
	sh tools/desktop/install.sh install "$(DIST_DIR)" "$(PREFIX)"

uninstall:
	sh tools/desktop/install.sh uninstall "$(PREFIX)"

clean:
	rm -rf build
