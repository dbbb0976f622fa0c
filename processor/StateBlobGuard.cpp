#include "StateBlobGuard.h"

#include <cmath>

namespace
{
// Saved states are two levels deep; anything near this is not a state of ours and
// would only cost stack.
constexpr int maxNesting = 64;

// The reader stores properties in a list that it searches on every insert, so a
// node with very many of them costs quadratic time.
constexpr int maxPropertiesPerNode = 1024;

// The value markers of the framework's var stream format.
enum VarMarker
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

enum class Outcome
{
    valid,   // the reader returns a tree (or a value) here and goes on
    invalid, // the reader returns an invalid tree here
    unsafe   // the reader would allocate, recurse or loop without bound
};

// Walks the stream with the reader's own primitives and in the reader's order, so
// it consumes exactly the bytes that the reader would.
class Walker
{
public:
    Walker(const void* data, std::size_t numBytes) : in(data, numBytes, false) {}

    Outcome tree(int depth)
    {
        if (depth > maxNesting)
            return Outcome::unsafe;

        if (in.readString().isEmpty())
            return Outcome::invalid;

        const int numProperties = in.readCompressedInt();
        if (numProperties < 0)
            return Outcome::valid;
        if (numProperties > maxPropertiesPerNode || exceedsRemaining(numProperties))
            return Outcome::unsafe;

        for (int i = 0; i < numProperties; ++i)
            if (in.readString().isNotEmpty() && value(depth) == Outcome::unsafe)
                return Outcome::unsafe;

        // The reader reserves room for this many children before it reads any.
        const int numChildren = in.readCompressedInt();
        if (exceedsRemaining(numChildren))
            return Outcome::unsafe;

        for (int i = 0; i < numChildren; ++i)
        {
            const auto child = tree(depth + 1);
            if (child == Outcome::unsafe)
                return Outcome::unsafe;
            if (child == Outcome::invalid)
                return Outcome::valid;
        }

        return Outcome::valid;
    }

private:
    Outcome value(int depth)
    {
        const int numBytes = in.readCompressedInt();
        if (numBytes <= 0)
            return Outcome::valid;

        const int payload = numBytes - 1;
        switch (in.readByte())
        {
        case markerInt:
            in.skipNextBytes(4);
            break;
        case markerInt64:
        case markerDouble:
            in.skipNextBytes(8);
            break;
        case markerBoolTrue:
        case markerBoolFalse:
            break;
        case markerBinary:
            // Allocated in full before it is read.
            if (exceedsRemaining(payload))
                return Outcome::unsafe;
            in.skipNextBytes(payload);
            break;
        case markerArray:
        {
            const int numItems = in.readCompressedInt();
            if (depth + 1 > maxNesting || exceedsRemaining(numItems))
                return Outcome::unsafe;
            for (int i = 0; i < numItems; ++i)
                if (value(depth + 1) == Outcome::unsafe)
                    return Outcome::unsafe;
            break;
        }
        case markerString:
        default:
            in.skipNextBytes(payload);
            break;
        }
        return Outcome::valid;
    }

    // Every entry that a count announces takes at least one byte.
    bool exceedsRemaining(int count)
    {
        return count > 0 && static_cast<juce::int64>(count) > in.getNumBytesRemaining();
    }

    juce::MemoryInputStream in;
};
} // namespace

namespace StateBlobGuard
{
bool isSafeToParse(const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return true;
    return Walker(data, numBytes).tree(0) != Outcome::unsafe;
}

bool hasUsableParameterValues(const juce::ValueTree& tree,
                              const juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idProperty("id");
    static const juce::Identifier valueProperty("value");

    for (const auto& child : tree)
    {
        if (parameters.getParameter(child.getProperty(idProperty).toString()) == nullptr)
            continue;
        if (const auto* v = child.getPropertyPointer(valueProperty))
            if (std::isnan(static_cast<float>(*v)))
                return false;
    }
    return true;
}
} // namespace StateBlobGuard
