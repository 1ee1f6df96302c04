// The entry point of one libFuzzer program; KESKARO_FUZZ_TARGET names its target.
#include "FuzzTargets.h"

#include <QCoreApplication>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Some Qt classes want an application object; it lives as long as the program.
    static const std::unique_ptr<QCoreApplication> application =
        std::make_unique<QCoreApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return KESKARO_FUZZ_TARGET(data, size);
}
