#pragma once

#include "Yin.h"

#include <vamp-sdk/Plugin.h>

#include <utility>
#include <vector>

// Probabilistic Yin pitch tracker: every block yields candidate fundamental frequencies
// with their probabilities; the final pass smooths them into a pitch track and notes.
//
// Until getOutputDescriptors has been called every feature is filed under output 0:
// process then returns, in order, the candidate frequencies, their probabilities,
// the voiced probability and the salience as features 0 .. 3 of output 0.
class PYIN : public Vamp::Plugin
{
public:
    explicit PYIN(float inputSampleRate);
    ~PYIN() override;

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
    Yin m_yin;

    mutable int m_oF0Candidates;
    mutable int m_oF0Probs;
    mutable int m_oVoicedProb;
    mutable int m_oCandidateSalience;
    mutable int m_oSmoothedPitchTrack;
    mutable int m_oNotes;

    float m_threshDistr;
    float m_outputUnvoiced;
    float m_lowAmp;

    std::vector<std::vector<std::pair<double, double>>> m_pitchProb;
    std::vector<Vamp::RealTime> m_timestamp;
};
