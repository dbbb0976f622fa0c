#pragma once

// What the audio processor drives: a frame-by-frame compressor behind virtual
// operations, so the processor does not depend on the core's layout.
template <typename SampleType> class CompressorEngineBase
{
public:
    virtual ~CompressorEngineBase() = 0;
    virtual void prepare(float sampleRate) = 0;
    virtual void processSample(SampleType* sample, SampleType sidechain) = 0;
    virtual void processStereo(SampleType* left, SampleType* right, SampleType sidechain) = 0;
    virtual void setSidechainEnabled(bool enabled) = 0;

protected:
    CompressorEngineBase() = default;
    CompressorEngineBase(const CompressorEngineBase&) = default;
    CompressorEngineBase& operator=(const CompressorEngineBase&) = default;
};

template <typename SampleType>
inline CompressorEngineBase<SampleType>::~CompressorEngineBase() = default;
