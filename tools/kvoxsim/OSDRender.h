#pragma once
// Draws an OSD text the way the server shows it in a game: the inline tag language (colour, size
// and alignment slots, reset tags), the server's own value tags and embedded graph objects.
// Clients are other programs: every tag is checked, every object is read within the bytes given.
#include "osd/KVOXLayout.h"

#include <windows.h>

#include <functional>
#include <string>

struct OSD_RENDER_CONTEXT {
    HDC dc;
    int x, y;       // top left
    int baseHeight; // font height of size 100
    COLORREF defaultColor;
    const BYTE* objects; // the slot's object buffer
    size_t objectsLength;
    // Text of a server tag ("FR", "FT", "FRMIN", ...) or macro ("FRAMERATE"); "" when unknown.
    std::function<std::string(const std::string& name)> serverValue;
};

// Returns the height drawn.
int RenderOSDText(const OSD_RENDER_CONTEXT& ctx, const std::string& text);
