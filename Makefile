# The same as the scripts at the root, for those who like make:
# make run [ARGS="folder or files"]   ./run
# make test                           ./test
# make build                          the Release build alone

.PHONY: deps build run test clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build

run:
	./run $(ARGS)

test:
	./test

clean:
	rm -rf build build-test
