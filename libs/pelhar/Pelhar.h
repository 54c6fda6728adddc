#pragma once
// The whole public API of the hardware abstraction library.
#include "PelharApi.h"

#include "FanSpeedCurve.h"
#include "GpuEmulation.h"
#include "HAL.h"
#include "HALImplementation.h"
#include "VendorLayers.h"
#include "VoltageFrequencyCurve.h"
