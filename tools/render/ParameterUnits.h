#pragma once

#include "ParameterIds.h"

#include <cstring>

// The unit each parameter's value is in, for the render tool's parameter list.
// The plug-in labels its parameters with their own names ("Knob6"), so hosts
// and this list cannot read the units from it; these are the ones the window's
// value pop-ups show, and the threshold's depth in dB. The sidechain gain (a
// plain factor) and resonance (0 to 1), the switches and the oversampling choice
// have none; "knob8" is only stored.
namespace ParameterUnits
{
inline const char* of(const char* id)
{
    using namespace ParameterIds;
    for (const char* inHz : {knob3, knob5})
        if (std::strcmp(id, inHz) == 0)
            return "Hz";
    for (const char* inDb : {knob6, knob9, knob10})
        if (std::strcmp(id, inDb) == 0)
            return "dB";
    if (std::strcmp(id, knob7) == 0)
        return "%";
    if (std::strcmp(id, knob8) == 0)
        return "(kept with the state; no effect on the sound)";
    return "";
}
} // namespace ParameterUnits
