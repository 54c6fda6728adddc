#pragma once
// The whole public API of the skin engine.
#include "VistrelApi.h"
#include "core/SkinData.h"
#include "core/SliderModel.h"
#include "core/ValueClipper.h"

#ifdef _WIN32
#include "win/DIB.h"
#include "win/DIBCache.h"
#include "win/MMTimer.h"
#include "win/Skin.h"
#include "win/SkinCanvas.h"
#include "win/SkinnedControls.h"
#include "win/SkinnedWnd.h"
#endif
