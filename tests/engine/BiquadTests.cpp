#include "BiquadDesign.h"
#include "StereoBiquadFilter.h"

#include "ReferenceBiquadDesign.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#if VELMORA_HAS_MXCSR
#include <xmmintrin.h>
#endif

namespace
{
// Flattens a design into the {a1, a2, b0, b1, b2} order that cookbook and the reference design
// return, so the arrays compare element by element.
template <typename S> std::array<S, 5> asArray(const BiquadCoefficients<S>& c)
{
    return {c.a1, c.a2, c.b0, c.b1, c.b2};
}

// Same order for a section's live coefficients, leaving its x/y history out of the comparison.
template <typename S> std::array<S, 5> sectionCoefficients(const BiquadSection<S>& s)
{
    return {s.a1, s.a2, s.b0, s.b1, s.b2};
}

// The published cookbook formulas in long double, with q read as the reciprocal
// of a bandwidth in octaves (peak, low-pass, high-pass) or mapped to one (shelves).
// Returns {a1, a2, b0, b1, b2} divided by a0.
std::array<long double, 5> cookbook(int type, long double frequency, long double q,
                                    long double gainDb, long double sampleRate)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double ln2 = 0.693147180559945309417232121458176568L;
    // w0 is the frequency as an angle per sample: 1000 Hz at 44100 Hz gives about 0.1425 radians.
    const long double w0 = 2.0L * pi * frequency / sampleRate;
    const long double cw = std::cos(w0);
    const long double sw = std::sin(w0);
    // A is the square root of the linear gain, from gainDb / 40 rather than / 20: 6 dB gives A of
    // about 1.413.
    const long double A = std::pow(10.0L, gainDb / 40.0L);

    long double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    if (type == BiquadType::lowShelf || type == BiquadType::highShelf)
    {
        // Maps q linearly to a reciprocal bandwidth: q 0.2 gives 1 / 0.3, about 3.33 octaves, and
        // q 12 gives 1 / 1.5, about 0.667 octaves.
        const long double octaves = 1.0L / ((q - 0.2L) / 11.8L * 1.2L + 0.3L);
        // Converts that bandwidth in octaves to Q through Q = 1 / (2 sinh(ln 2 / 2 * N)).
        const long double Q = 1.0L / (2.0L * std::sinh(ln2 / 2.0L * octaves));
        // Shelf slope S from the same Q: 1/Q^2 = (A + 1/A)(1/S - 1) + 2.
        const long double S = 1.0L / ((1.0L / (Q * Q) - 2.0L) / (A + 1.0L / A) + 1.0L);
        // Substituting S back makes the square root equal 1 / Q, so alpha works out to sin(w0) /
        // (2Q); S only restates that Q in shelf-slope form.
        const long double alpha = sw / 2.0L * std::sqrt((A + 1.0L / A) * (1.0L / S - 1.0L) + 2.0L);
        const long double twoRootAAlpha = 2.0L * std::sqrt(A) * alpha;
        // One set of lines serves both shelves: the sign is +1 for the low shelf and -1 for the
        // high shelf.
        const long double sign = type == BiquadType::lowShelf ? 1.0L : -1.0L;
        b0 = A * ((A + 1) - sign * (A - 1) * cw + twoRootAAlpha);
        b1 = sign * 2 * A * ((A - 1) - sign * (A + 1) * cw);
        b2 = A * ((A + 1) - sign * (A - 1) * cw - twoRootAAlpha);
        a0 = (A + 1) + sign * (A - 1) * cw + twoRootAAlpha;
        a1 = -sign * 2 * ((A - 1) + sign * (A + 1) * cw);
        a2 = (A + 1) + sign * (A - 1) * cw - twoRootAAlpha;
    }
    else
    {
        // Here q is read as the reciprocal of a bandwidth in octaves, so q 0.5 means two octaves.
        const long double alpha = sw * std::sinh(ln2 / 2.0L * (1.0L / q));
        a0 = 1 + alpha;
        a1 = -2 * cw;
        a2 = 1 - alpha;
        if (type == BiquadType::peak)
        {
            b0 = 1 + alpha * A;
            b1 = -2 * cw;
            b2 = 1 - alpha * A;
            // The peak swaps alpha / A into the denominator, so at 0 dB (A = 1) the numerator
            // equals the denominator and the filter passes the signal through.
            a0 = 1 + alpha / A;
            a2 = 1 - alpha / A;
        }
        else if (type == BiquadType::lowPass)
        {
            b0 = (1 - cw) / 2;
            b1 = 1 - cw;
            b2 = (1 - cw) / 2;
        }
        else
        {
            // Any type that is not a shelf, a peak or a low-pass lands here and gets the high-pass
            // numerator.
            b0 = (1 + cw) / 2;
            b1 = -(1 + cw);
            b2 = (1 + cw) / 2;
        }
    }
    // Dividing by a0 leaves the leading denominator coefficient implied as 1.
    return {a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0};
}

// One row of design inputs; the same table feeds both the tolerance test and the bit-exact test.
struct DesignCase
{
    int type;
    float frequency;
    float q;
    float gainDb;
    float sampleRate;
};

std::string describe(const DesignCase& c)
{
    return "type " + std::to_string(c.type) + ", " + std::to_string(c.frequency) + " Hz, q " +
           std::to_string(c.q) + ", " + std::to_string(c.gainDb) + " dB at " +
           std::to_string(c.sampleRate) + " Hz";
}

// Covers each type, a 30 Hz high-pass at 384 kHz where w0 is tiny, 15 kHz low-passes high in the
// band, q from 0.5 to 12, boosts and cuts, and rates from 44.1 to 384 kHz.
const std::vector<DesignCase> designCases = {
    {BiquadType::highPass, 30.0f, 0.5f, 0.0f, 44100.0f},
    {BiquadType::lowPass, 15000.0f, 0.5f, 0.0f, 44100.0f},
    {BiquadType::highPass, 30.0f, 0.5f, 0.0f, 384000.0f},
    {BiquadType::lowPass, 15000.0f, 0.5f, 0.0f, 96000.0f},
    {BiquadType::lowPass, 1000.0f, 0.5f, 0.0f, 44100.0f},
    {BiquadType::highPass, 2500.0f, 2.0f, 0.0f, 48000.0f},
    {BiquadType::peak, 1000.0f, 1.0f, 6.0f, 44100.0f},
    {BiquadType::peak, 250.0f, 0.7f, -9.0f, 48000.0f},
    {BiquadType::lowShelf, 120.0f, 1.0f, 4.5f, 44100.0f},
    {BiquadType::lowShelf, 400.0f, 8.0f, -6.0f, 48000.0f},
    {BiquadType::highShelf, 8000.0f, 0.7f, 3.0f, 44100.0f},
    {BiquadType::highShelf, 3000.0f, 12.0f, -12.0f, 96000.0f},
};

// Float designs at q 0.5, 0 dB and 44100 Hz, compared with coefficients written out to five
// significant places.
TEST(DesignBiquad, QuotedCoefficientSetsAt44100)
{
    struct Quoted
    {
        int type;
        float frequency;
        std::array<double, 5> expected; // a1, a2, b0, b1, b2
        double tolerance;               // half a unit of the last quoted digit
    };
    const Quoted quoted[] = {
        {BiquadType::highPass, 30.0f, {-1.99359, 0.99361, 0.99680, -1.99360, 0.99680}, 0.5e-5},
        {BiquadType::lowPass, 15000.0f, {0.65717, 0.22481, 0.47050, 0.94099, 0.47050}, 0.5e-5},
        // Not the Q = 0.5 design: q 0.5 means two octaves.
        {BiquadType::lowPass,
         1000.0f,
         {-1.78919, 0.80751, 0.0045787, 0.0091573, 0.0045787},
         0.5e-5},
    };
    for (const auto& q : quoted)
    {
        // Every quoted row is designed with q 0.5, which is why the 1000 Hz low-pass is the
        // two-octave design.
        const auto c = asArray(designBiquad<float>(q.type, q.frequency, 0.5f, 0.0f, 44100.0f));
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(c[i], q.expected[i], q.tolerance)
                << "coefficient " << i << " of type " << q.type << " at " << q.frequency;
    }
    // The small low-pass numerator is quoted to more places.
    const auto lp1k = designBiquad<float>(BiquadType::lowPass, 1000.0f, 0.5f, 0.0f, 44100.0f);
    // The tolerance of 0.5e-7 checks these two numerator coefficients to seven places.
    EXPECT_NEAR(lp1k.b0, 0.0045787, 0.5e-7);
    EXPECT_NEAR(lp1k.b1, 0.0091573, 0.5e-7);
}

namespace
{
// How far each precision's design may stand from the exact formula.
template <typename S> struct DesignPrecision;
template <> struct DesignPrecision<float>
{
    // A few float roundings on terms up to about 4 in size.
    static constexpr double tolerance = 2.0e-6;
};
template <> struct DesignPrecision<double>
{
    // Dominated by the single-precision constants (2 pi, ln 2 / 2, the q map).
    static constexpr double tolerance = 2.0e-7;
};

template <typename S> class DesignBiquadIn : public ::testing::Test
{
};

// Names the typed tests Float or Double instead of by index.
struct PrecisionName
{
    template <typename S> static std::string GetName(int)
    {
        return std::is_same_v<S, float> ? "Float" : "Double";
    }
};

using Precisions = ::testing::Types<float, double>;
} // namespace

TYPED_TEST_SUITE(DesignBiquadIn, Precisions, PrecisionName);

// Every case must land within its precision's tolerance of the long-double formulas, in both
// precisions.
TYPED_TEST(DesignBiquadIn, IsCloseToTheExactFormula)
{
    using S = TypeParam;
    for (const auto& d : designCases)
    {
        const auto c = asArray(designBiquad<S>(d.type, d.frequency, d.q, d.gainDb, d.sampleRate));
        const auto exact = cookbook(d.type, d.frequency, d.q, d.gainDb, d.sampleRate);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(static_cast<double>(c[i]), static_cast<double>(exact[i]),
                        DesignPrecision<S>::tolerance)
                << "coefficient " << i << ", " << describe(d);
    }
}

// EXPECT_EQ on floating values: a change to designBiquad that alters any rounding fails here, even
// if it stays within the tolerance of the exact formula.
TYPED_TEST(DesignBiquadIn, IsBitExactStepByStep)
{
    using S = TypeParam;
    for (const auto& d : designCases)
    {
        const auto c = asArray(designBiquad<S>(d.type, d.frequency, d.q, d.gainDb, d.sampleRate));
        const auto expected =
            referenceBiquadDesign<S>(d.type, d.frequency, d.q, d.gainDb, d.sampleRate);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(c[i], expected[i]) << "coefficient " << i << ", " << describe(d);
    }
}

// At 0 dB the peak's numerator must equal its denominator exactly: b0 is 1 after dividing by a0,
// and b1 and b2 equal a1 and a2.
TEST(DesignBiquad, PeakAtZeroDecibelsPassesThrough)
{
    for (const float frequency : {50.0f, 1000.0f, 12000.0f})
    {
        const auto c = designBiquad<float>(BiquadType::peak, frequency, 0.8f, 0.0f, 48000.0f);
        EXPECT_EQ(c.b0, 1.0f);
        EXPECT_EQ(c.b1, c.a1);
        EXPECT_EQ(c.b2, c.a2);
    }

    // Only type, gain and frequency are set. The right channel carries the negated signal, so
    // pass-through is checked on each channel separately.
    StereoBiquadFilter<float> filter;
    filter.setType(BiquadType::peak);
    filter.setGainDb(0.0f);
    filter.setFrequency(700.0f);
    for (int i = 0; i < 200; ++i)
    {
        const float in = std::sin(0.05f * static_cast<float>(i)) * 0.8f;
        float left = in;
        float right = -in;
        filter.process(&left, &right);
        // Pass-through up to the rounding the recursion accumulates.
        ASSERT_NEAR(left, in, 1.0e-5) << "sample " << i;
        ASSERT_NEAR(right, -in, 1.0e-5) << "sample " << i;
    }
}

// No setter or prepare call is made, so the coefficients are expected to be all zero and every
// input, 1e6 included, comes out as exact zero.
TEST(StereoBiquadFilter, NeverDesignedOutputsZero)
{
    StereoBiquadFilter<float> filter;
    for (const float in : {1.0f, -0.5f, 1.0e6f, 3.0e-3f, 0.0f, -7.0f})
    {
        float left = in;
        float right = in * 2.0f;
        filter.process(&left, &right);
        EXPECT_EQ(left, 0.0f);
        EXPECT_EQ(right, 0.0f);
    }
}

// Each setter runs on a fresh filter that has already processed ten nonzero frames. After the
// call, both channels' x1, x2, y1 and y2 must be unchanged. The coefficients must change and must
// equal a fresh design built from the filter's current getters.
TEST(StereoBiquadFilter, SettersRedesignWithoutClearingTheState)
{
    using Setter = std::function<void(StereoBiquadFilter<float>&)>;
    const std::pair<const char*, Setter> setters[] = {
        {"setFrequency", [](auto& f) { f.setFrequency(2000.0f); }},
        {"setQ", [](auto& f) { f.setQ(1.5f); }},
        {"setType", [](auto& f) { f.setType(BiquadType::highPass); }},
        {"setGainDb", [](auto& f) { f.setGainDb(6.0f); }},
    };
    for (const auto& [name, set] : setters)
    {
        StereoBiquadFilter<float> filter;
        filter.setType(BiquadType::lowShelf);
        filter.setFrequency(800.0f);
        for (int i = 0; i < 10; ++i)
        {
            float left = static_cast<float>(i) * 0.1f;
            float right = 1.0f - static_cast<float>(i) * 0.07f;
            filter.process(&left, &right);
        }
        const auto before = filter.getSection(0);
        const auto beforeRight = filter.getSection(1);
        // With zero history the equality checks below would pass trivially, so nonzero history is
        // required first.
        ASSERT_NE(before.y1, 0.0f);

        set(filter);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& old = channel == 0 ? before : beforeRight;
            const auto& now = filter.getSection(channel);
            EXPECT_EQ(now.x1, old.x1) << name;
            EXPECT_EQ(now.x2, old.x2) << name;
            EXPECT_EQ(now.y1, old.y1) << name;
            EXPECT_EQ(now.y2, old.y2) << name;
            // Requires that the setter changed the design, not just stored the value.
            EXPECT_NE(sectionCoefficients(now), sectionCoefficients(old)) << name;
            const auto expected =
                asArray(designBiquad<float>(filter.getType(), filter.getFrequency(), filter.getQ(),
                                            filter.getGainDb(), filter.getSampleRate()));
            EXPECT_EQ(sectionCoefficients(now), expected) << name;
        }
    }
}

// The expected design uses q 0.5 and 0 dB, so the filter must be running with those values after
// prepare. prepare must also zero both channels' history.
TEST(StereoBiquadFilter, PrepareClearsTheStateAndRedesignsForTheNewRate)
{
    StereoBiquadFilter<float> filter;
    filter.setType(BiquadType::highPass);
    filter.setFrequency(30.0f);
    for (int i = 0; i < 10; ++i)
    {
        float left = 0.5f;
        float right = -0.25f;
        filter.process(&left, &right);
    }

    filter.prepare(48000.0f);
    EXPECT_EQ(filter.getSampleRate(), 48000.0f);
    const auto expected =
        asArray(designBiquad<float>(BiquadType::highPass, 30.0f, 0.5f, 0.0f, 48000.0f));
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& s = filter.getSection(channel);
        EXPECT_EQ(s.x1, 0.0f);
        EXPECT_EQ(s.x2, 0.0f);
        EXPECT_EQ(s.y1, 0.0f);
        EXPECT_EQ(s.y2, 0.0f);
        EXPECT_EQ(sectionCoefficients(s), expected);
    }

    // From a zero state the first output is b0 times the input.
    float left = 0.5f;
    float right = 0.5f;
    filter.process(&left, &right);
    // With all history zero, y = b0 * x; expected[2] is b0.
    EXPECT_EQ(left, expected[2] * 0.5f);
}

// Repeats the filter's arithmetic in float with its grouping, ((b0 x + b1 x1) + b2 x2) - a1 y1 -
// a2 y2, so ASSERT_EQ demands that the filter rounds in exactly this order.
TEST(StereoBiquadFilter, DirectFormOneInTheWrittenOrder)
{
    StereoBiquadFilter<float> filter;
    filter.prepare(44100.0f);
    filter.setFrequency(15000.0f);
    const auto k =
        asArray(designBiquad<float>(BiquadType::lowPass, 15000.0f, 0.5f, 0.0f, 44100.0f));
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int i = 0; i < 64; ++i)
    {
        const float x = std::cos(0.9f * static_cast<float>(i)) * 0.6f;
        // Indices follow asArray: k[0] is a1, k[1] is a2, k[2] is b0, k[3] is b1 and k[4] is b2.
        const float y = ((k[2] * x + k[3] * x1) + k[4] * x2) - k[0] * y1 - k[1] * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        float left = x;
        float right = x;
        filter.process(&left, &right);
        ASSERT_EQ(left, y) << "sample " << i;
        ASSERT_EQ(right, y) << "sample " << i;
    }
}

// The same high-pass runs on both channels together and on each channel alone, with silence on the
// other. Bit-equal outputs show that no state or arithmetic crosses between left and right. The
// right signal is a spike every 17 samples.
TEST(StereoBiquadFilter, ChannelsAreIndependent)
{
    auto leftSignal = [](int i) { return std::sin(0.031f * static_cast<float>(i)); };
    auto rightSignal = [](int i) { return i % 17 == 0 ? 0.9f : -0.1f; };

    StereoBiquadFilter<float> both, leftOnly, rightOnly;
    for (auto* f : {&both, &leftOnly, &rightOnly})
    {
        f->setType(BiquadType::highPass);
        f->setFrequency(200.0f);
    }
    for (int i = 0; i < 500; ++i)
    {
        float l = leftSignal(i), r = rightSignal(i);
        both.process(&l, &r);
        float l1 = leftSignal(i), silent1 = 0.0f;
        leftOnly.process(&l1, &silent1);
        float silent2 = 0.0f, r2 = rightSignal(i);
        rightOnly.process(&silent2, &r2);
        ASSERT_EQ(l, l1) << "sample " << i;
        ASSERT_EQ(r, r2) << "sample " << i;
    }
}

#if VELMORA_HAS_MXCSR
// process must leave flush-to-zero and denormals-are-zero set, whatever the caller had. The
// exception masks and rounding control must stay as they were found; round toward zero is set
// beforehand so that a reset of the rounding mode shows.
TEST(StereoBiquadFilter, ProcessLeavesFlushToZeroAndDenormalsAreZeroSet)
{
    constexpr unsigned int ftzDaz = 0x8040u;
    constexpr unsigned int roundTowardZero = 0x6000u;
    // Exception masks and rounding control; the flags below bit 6 are sticky status.
    constexpr unsigned int controlBits = 0x7F80u;
    // The caller's register is restored before the assertions, so a failure does not leave the
    // changed mode for later tests.
    const unsigned int saved = _mm_getcsr();

    const unsigned int before = (saved & ~ftzDaz) | roundTowardZero;
    _mm_setcsr(before);
    StereoBiquadFilter<float> filter;
    filter.setFrequency(15000.0f);
    float left = 0.25f, right = -0.25f;
    filter.process(&left, &right);
    const unsigned int after = _mm_getcsr();
    _mm_setcsr(saved);

    EXPECT_EQ(after & ftzDaz, ftzDaz);
    EXPECT_EQ(after & controlBits, before & controlBits) << "other control bits were changed";
}

TEST(StereoBiquadFilter, SubnormalInputIsTreatedAsZero)
{
    const unsigned int saved = _mm_getcsr();
    StereoBiquadFilter<float> filter;
    filter.setType(BiquadType::peak);
    filter.setGainDb(12.0f);
    // A thousand times the smallest subnormal is still subnormal. Read as zero, it gives exact
    // zeros even through a 12 dB peak.
    float left = std::numeric_limits<float>::denorm_min() * 1000.0f;
    float right = left;
    filter.process(&left, &right);
    _mm_setcsr(saved);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
}
#endif
} // namespace
