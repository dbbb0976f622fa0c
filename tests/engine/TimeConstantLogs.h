#pragma once

// The two logarithms of the engine's time rule, written out as the numbers the
// tests hold the engine to rather than read back from it: -4.605 for "settled to
// 99 %" (deliberately not ln 0.01) and the RC constant.
namespace test
{
inline constexpr float settleLog = -4.605f;
inline constexpr float rcLog = -1.0023935f;
} // namespace test
