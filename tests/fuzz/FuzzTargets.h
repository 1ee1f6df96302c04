#pragma once

#include <cstddef>
#include <cstdint>

// The fuzz targets: each takes any bytes, reads them as one kind of outside input, and
// aborts (through require) when a property that must hold does not. libFuzzer calls one
// of them per program (FuzzEntry.cpp); tst_FuzzRegressions replays the kept inputs
// through all of them in every build.
namespace fuzz {

int ofx(const std::uint8_t* data, std::size_t size);
int qif(const std::uint8_t* data, std::size_t size);
int csv(const std::uint8_t* data, std::size_t size);
int encoding(const std::uint8_t* data, std::size_t size);
int importPlan(const std::uint8_t* data, std::size_t size);
int settings(const std::uint8_t* data, std::size_t size);
int settingsMerge(const std::uint8_t* data, std::size_t size);
int journals(const std::uint8_t* data, std::size_t size);
int texts(const std::uint8_t* data, std::size_t size);

// Stops the program with what failed, so that the fuzzer keeps the input.
void require(bool holds, const char* what);

} // namespace fuzz
