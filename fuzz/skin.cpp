// Skin loader: compiled skins and skin sources are outside input (users install skins).
// Whatever parses must survive a compile and load round trip unchanged.
#include "core/SkinData.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSkinData compiled;
    if (compiled.ReadCompiled(data, size) == SKIN_OK && compiled.IsSupported()) {
        std::vector<BYTE> again = compiled.WriteCompiled();
        CSkinData back;
        if (back.ReadCompiled(again.data(), again.size()) != SKIN_OK || !(back == compiled))
            abort();
    }
    CSkinData source;
    if (source.ParseSource((const char*)data, size) == SKIN_OK && source.IsSupported()) {
        source.CheckReferences();
        std::vector<BYTE> bytes = source.WriteCompiled();
        CSkinData back;
        if (back.ReadCompiled(bytes.data(), bytes.size()) != SKIN_OK || !(back == source))
            abort();
        // The text form parses back to the same sections.
        std::string text = source.WriteSource("");
        CSkinData reparsed;
        if (reparsed.ParseSource(text.data(), text.size()) != SKIN_OK || reparsed.sections != source.sections)
            abort();
    }
    return 0;
}
