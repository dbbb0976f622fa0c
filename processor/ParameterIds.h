#pragma once

#include <array>

// The parameters' IDs, shared by the processor, the editor, the presets and the
// tests. They are stored in hosts' sessions and preset files, so they never change.
namespace ParameterIds
{
inline constexpr const char* knob2 = "knob2";              // sidechain gain, linear 0..4
inline constexpr const char* knob3 = "knob3";              // sidechain frequency, Hz
inline constexpr const char* knob4 = "knob4";              // sidechain resonance, 0..1
inline constexpr const char* knob5 = "knob5";              // low-cut frequency, Hz
inline constexpr const char* knob6 = "knob6";              // threshold depth, dB
inline constexpr const char* knob7 = "knob7";              // dry share (wet/dry), percent
inline constexpr const char* knob8 = "knob8";              // stored with the state only
inline constexpr const char* knob9 = "knob9";              // input gain, dB
inline constexpr const char* knob10 = "knob10";            // output gain, dB
inline constexpr const char* filterPower = "filter power"; // detect from the sidechain
inline constexpr const char* drivePower = "drive power";   // automatic make-up gain
inline constexpr const char* compPower = "comp power";     // limit instead of compress
inline constexpr const char* os = "os";                    // oversampling choice

// The same IDs by what they control, for code that reads better that way.
inline constexpr const char* sidechainGain = knob2;
inline constexpr const char* sidechainFrequency = knob3;
inline constexpr const char* sidechainResonance = knob4;
inline constexpr const char* lowCutFrequency = knob5;
inline constexpr const char* threshold = knob6;
inline constexpr const char* dryShare = knob7;
inline constexpr const char* storedOnly = knob8;
inline constexpr const char* inputGain = knob9;
inline constexpr const char* outputGain = knob10;
inline constexpr const char* sidechainOn = filterPower;
inline constexpr const char* autoGain = drivePower;
inline constexpr const char* limit = compPower;
inline constexpr const char* oversampling = os;

// In the order in which the host lists and indexes them.
inline constexpr std::array<const char*, 13> all{knob2,      knob3,     knob4, knob5,  knob6,
                                                 knob7,      knob8,     knob9, knob10, filterPower,
                                                 drivePower, compPower, os};
} // namespace ParameterIds
