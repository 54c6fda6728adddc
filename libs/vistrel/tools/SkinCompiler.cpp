// Build-time skin compiler: checks a skin source strictly and writes its compiled form, or
// decompiles a compiled skin back into source.
//   skinc <source.uxf> <output.usf>
//   skinc -d <skin.usf> <output.uxf>
#include "core/SkinData.h"

#include <cstdio>
#include <cstring>

// Maps a SKIN_* result code to the short text of the error line; any code not listed prints as
// "failed".
static const char* ResultText(int r) {
    switch (r) {
    case SKIN_ERR_OPEN:
        return "cannot read";
    case SKIN_ERR_FORMAT:
        return "not a skin file";
    case SKIN_ERR_CORRUPT:
        return "damaged compiled skin";
    case SKIN_ERR_SYNTAX:
        return "syntax error";
    case SKIN_ERR_IMAGE:
        return "image missing or not PNG/BMP";
    case SKIN_ERR_REFERENCE:
        return "unknown reference";
    case SKIN_ERR_EXISTS:
        return "output exists";
    case SKIN_ERR_WRITE:
        return "cannot write";
    default:
        return "failed";
    }
}

int main(int argc, char** argv) {
    bool decompile = argc == 4 && strcmp(argv[1], "-d") == 0;
    if (argc != 3 && !decompile) {
        fprintf(stderr, "usage: skinc <source.uxf> <output.usf>\n       skinc -d <skin.usf> <output.uxf>\n");
        return 2;
    }
    const char* in = argv[decompile ? 2 : 1];
    const char* out = argv[decompile ? 3 : 2];
    CSkinData skin;
    int r = decompile ? skin.Load(in) : skin.LoadSource(in);
    // The version is checked after a successful load and before anything is written, so an
    // unsupported skin produces no output.
    if (r == SKIN_OK && !skin.IsSupported()) {
        fprintf(stderr, "skinc: %s: format version %u is not supported\n", in, (unsigned)skin.GetFormatVersion());
        return 1;
    }
    // References are checked only when compiling from source.
    if (r == SKIN_OK && !decompile)
        r = skin.CheckReferences();
    if (r == SKIN_OK)
        r = decompile ? skin.Decompile(out, true) : skin.SaveCompiled(out, true);
    if (r != SKIN_OK) {
        // The detail text comes from the same skin object, so it describes the step that failed.
        fprintf(stderr, "skinc: %s: %s (%s)\n", in, ResultText(r), skin.GetErrorDetail().c_str());
        return 1;
    }
    return 0;
}
