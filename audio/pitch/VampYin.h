#pragma once

#include "Yin.h"

#include <vamp-sdk/Plugin.h>

// Plain Yin frequency estimation as a plug-in: one f0 per block, with its periodicity,
// rms and salience.
class VampYin : public Vamp::Plugin
{
public:
    explicit VampYin(float inputSampleRate);
    ~VampYin() override;

    std::string getIdentifier() const override;
    std::string getName() const override;
    std::string getDescription() const override;
    std::string getMaker() const override;
    std::string getCopyright() const override;
    int getPluginVersion() const override;

    ParameterList getParameterDescriptors() const override;
    float getParameter(std::string name) const override;
    void setParameter(std::string name, float value) override;

    ProgramList getPrograms() const override;
    std::string getCurrentProgram() const override;
    void selectProgram(std::string name) override;

    // Accepts one channel and a block size that is a power of two; otherwise
    // returns false and changes nothing.
    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override;
    void reset() override;

    InputDomain getInputDomain() const override;
    size_t getPreferredBlockSize() const override;
    size_t getPreferredStepSize() const override;
    size_t getMinChannelCount() const override;
    size_t getMaxChannelCount() const override;

    OutputList getOutputDescriptors() const override;

    // Reads block-size samples of channel 0.
    FeatureSet process(const float* const* inputBuffers, Vamp::RealTime timestamp) override;
    FeatureSet getRemainingFeatures() override;

private:
    size_t m_channels;
    size_t m_stepSize;
    size_t m_blockSize;
    float m_fmin;
    float m_fmax;
    Yin m_yin;

    mutable int m_outNoF0;
    mutable int m_outNoPeriodicity;
    mutable int m_outNoRms;
    mutable int m_outNoSalience;

    float m_yinParameter;
    float m_outputUnvoiced;
};
