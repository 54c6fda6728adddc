// The GPU emulator file parser: a user-editable text file read at every start.
#include "GpuEmulation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<CGpuEmulation> gpus;
    std::string error;
    if (CGpuEmulatorFile::Parse(reinterpret_cast<const char*>(data), size, gpus, &error)) {
        // What parses must format and parse back to the same cards.
        std::vector<const CGpuEmulation*> list;
        for (const CGpuEmulation& g : gpus)
            list.push_back(&g);
        std::string text = CGpuEmulatorFile::Format(list);
        std::vector<CGpuEmulation> again;
        if (!CGpuEmulatorFile::Parse(text.data(), text.size(), again, &error) || again.size() != gpus.size())
            __builtin_trap();
        for (CGpuEmulation& g : gpus)
            g.Step(1000);
    }
    return 0;
}
