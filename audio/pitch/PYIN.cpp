/*
 * A monophonic pitch and note tracker as a Vamp plugin. process runs probabilistic Yin on one
 * block of channel 0, returns its candidates, probabilities, summed voiced probability and
 * salience, and stores the candidates as MIDI pitches with a timestamp; getRemainingFeatures
 * smooths all stored blocks with MonoPitch and segments that track into notes with MonoNote. The
 * expected order is initialise or the constructor's defaults, getOutputDescriptors to number the
 * outputs, process per block, then getRemainingFeatures; reset drops stored blocks. Without
 * getOutputDescriptors every output number stays 0.
 */
#include "PYIN.h"

#include "MonoNote.h"
#include "MonoPitch.h"
#include "PluginSupport.h"

#include <algorithm>
#include <cmath>

using namespace pluginsupport;

// The defaults match the preferred sizes, 2048-sample blocks stepped by 256, so process works
// without initialise.
PYIN::PYIN(float inputSampleRate)
    : Plugin(inputSampleRate),
      m_channels(0),
      m_stepSize(256),
      m_blockSize(2048),
      m_fmin(50.0f),
      m_yin(2048, wholeSampleRate(inputSampleRate), 0.0),
      m_oF0Candidates(0),
      m_oF0Probs(0),
      m_oVoicedProb(0),
      m_oCandidateSalience(0),
      m_oSmoothedPitchTrack(0),
      m_oNotes(0),
      m_threshDistr(2.0f),
      m_outputUnvoiced(0.0f),
      m_lowAmp(0.3f)
{
}

PYIN::~PYIN() = default;

std::string PYIN::getIdentifier() const
{
    return "pyin";
}

std::string PYIN::getName() const
{
    return "pYin";
}

std::string PYIN::getDescription() const
{
    return "Monophonic pitch and note tracking based on a probabilistic Yin extension.";
}

std::string PYIN::getMaker() const
{
    return "Sondrel";
}

std::string PYIN::getCopyright() const
{
    return "Part of Sondrel, under the same licence.";
}

int PYIN::getPluginVersion() const
{
    return 1;
}

PYIN::ParameterList PYIN::getParameterDescriptors() const
{
    ParameterList list;

    ParameterDescriptor d;
    d.identifier = "threshdistr";
    d.name = "Yin threshold distribution";
    d.description = ".";
    d.unit = "";
    d.minValue = 0.0f;
    d.maxValue = 7.0f;
    d.defaultValue = 2.0f;
    d.isQuantized = true;
    d.quantizeStep = 1.0f;
    d.valueNames = {"Uniform", "Beta (mean 0.10)", "Beta (mean 0.15)", "Beta (mean 0.20)",
                    "Beta (mean 0.30)", "Single Value 0.10", "Single Value 0.15", "Single Value 0.20"};
    list.push_back(d);

    d.identifier = "outputunvoiced";
    d.name = "Output estimates classified as unvoiced?";
    d.description = ".";
    d.unit = "";
    d.minValue = 0.0f;
    d.maxValue = 2.0f;
    d.defaultValue = 0.0f;
    d.isQuantized = true;
    d.quantizeStep = 1.0f;
    d.valueNames = {"No", "Yes", "Yes, as negative frequencies"};
    list.push_back(d);

    return list;
}

// lowampsuppression can be read and set by name though it has no descriptor; unknown names read as
// 0 and are ignored when set.
float PYIN::getParameter(std::string name) const
{
    if (name == "threshdistr")
        return m_threshDistr;
    if (name == "outputunvoiced")
        return m_outputUnvoiced;
    if (name == "lowampsuppression")
        return m_lowAmp;
    return 0.0f;
}

// A new threshdistr only reaches m_yin at the next reset or initialise.
void PYIN::setParameter(std::string name, float value)
{
    if (name == "threshdistr")
        m_threshDistr = value;
    else if (name == "outputunvoiced")
        m_outputUnvoiced = value;
    else if (name == "lowampsuppression")
        m_lowAmp = value;
}

PYIN::ProgramList PYIN::getPrograms() const
{
    return {};
}

std::string PYIN::getCurrentProgram() const
{
    return "";
}

void PYIN::selectProgram(std::string)
{
}

bool PYIN::initialise(size_t channels, size_t stepSize, size_t blockSize)
{
    if (channels < getMinChannelCount() || channels > getMaxChannelCount())
        return false;
    // stepSize is taken as given; only the channel count and the block size are checked.
    if (!isPowerOfTwo(blockSize))
        return false;
    m_channels = channels;
    m_stepSize = stepSize;
    m_blockSize = blockSize;
    // reset hands the threshold distribution and block size to m_yin and clears the stored blocks,
    // so initialise starts a fresh track.
    reset();
    return true;
}

void PYIN::reset()
{
    m_yin.setThresholdDistr(m_threshDistr);
    m_yin.setFrameSize(m_blockSize);
    m_pitchProb.clear();
    m_timestamp.clear();
}

PYIN::InputDomain PYIN::getInputDomain() const
{
    return TimeDomain;
}

size_t PYIN::getPreferredBlockSize() const
{
    return 2048;
}

size_t PYIN::getPreferredStepSize() const
{
    return 256;
}

size_t PYIN::getMinChannelCount() const
{
    return 1;
}

size_t PYIN::getMaxChannelCount() const
{
    return 1;
}

PYIN::OutputList PYIN::getOutputDescriptors() const
{
    OutputList outputs;
    // Features come one per step: 44100 / 256 is about 172.27 per second.
    const float blockRate = m_inputSampleRate / static_cast<float>(m_stepSize);
    int outputNumber = 0;

    // d is reused, so any field not set again carries over from the previous output, such as the
    // fixed sample rate of f0probs or hasDuration false of the smoothed track.
    OutputDescriptor d;
    d.identifier = "f0candidates";
    d.name = "F0 Candidates";
    d.description = "Estimated fundamental frequency candidates.";
    d.unit = "Hz";
    d.hasFixedBinCount = false;
    d.hasKnownExtents = true;
    d.minValue = m_fmin;
    d.maxValue = 500.0f;
    d.isQuantized = false;
    d.sampleType = OutputDescriptor::FixedSampleRate;
    d.sampleRate = blockRate;
    d.hasDuration = false;
    outputs.push_back(d);
    m_oF0Candidates = outputNumber++;

    d.identifier = "f0probs";
    d.name = "Candidate Probabilities";
    d.description = "Probabilities  of estimated fundamental frequency candidates.";
    d.unit = "";
    d.hasFixedBinCount = false;
    d.hasKnownExtents = true;
    d.minValue = 0.0f;
    d.maxValue = 1.0f;
    outputs.push_back(d);
    m_oF0Probs = outputNumber++;

    d.identifier = "voicedprob";
    d.name = "Voiced Probability";
    d.description = "Probability that the signal is voiced according to Probabilistic Yin.";
    d.unit = "";
    d.hasFixedBinCount = true;
    d.binCount = 1;
    d.hasKnownExtents = true;
    d.minValue = 0.0f;
    d.maxValue = 1.0f;
    outputs.push_back(d);
    m_oVoicedProb = outputNumber++;

    d.identifier = "candidatesalience";
    d.name = "Candidate Salience";
    d.description = "Candidate Salience";
    d.unit = "";
    d.hasFixedBinCount = true;
    // Half the block size, 1024 for the default 2048.
    d.binCount = m_blockSize / 2;
    d.hasKnownExtents = true;
    d.minValue = 0.0f;
    d.maxValue = 1.0f;
    outputs.push_back(d);
    m_oCandidateSalience = outputNumber++;

    d.identifier = "smoothedpitchtrack";
    d.name = "Smoothed Pitch Track";
    d.description = ".";
    d.unit = "Hz";
    d.hasFixedBinCount = true;
    d.binCount = 1;
    d.hasKnownExtents = false;
    d.minValue = 0.0f;
    d.maxValue = 0.0f;
    outputs.push_back(d);
    m_oSmoothedPitchTrack = outputNumber++;

    d.identifier = "notes";
    d.name = "Notes";
    d.description = "Derived fixed-pitch note frequencies";
    d.unit = "Hz";
    d.hasFixedBinCount = true;
    d.binCount = 1;
    d.hasKnownExtents = false;
    d.sampleType = OutputDescriptor::VariableSampleRate;
    d.sampleRate = blockRate;
    d.hasDuration = true;
    outputs.push_back(d);
    m_oNotes = outputNumber++;

    return outputs;
}

PYIN::FeatureSet PYIN::process(const float* const* inputBuffers, Vamp::RealTime timestamp)
{
    timestamp = timestamp + quarterBlockTime(m_blockSize, m_inputSampleRate);

    // Reads m_blockSize samples of channel 0, so the caller's buffer must hold that many.
    std::vector<double> samples(m_blockSize);
    float energy = 0.0f;
    for (size_t i = 0; i < m_blockSize; ++i)
    {
        samples[i] = inputBuffers[0][i];
        energy += inputBuffers[0][i] * inputBuffers[0][i];
    }
    const float rms = m_blockSize > 0 ? std::sqrt(energy / static_cast<float>(m_blockSize)) : 0.0f;
    // Below m_lowAmp the stored probabilities are scaled by a factor rising linearly from
    // 0.01/1.01, about 0.0099, at silence to 1 at the threshold: with 0.3 and rms 0.15 it is
    // (0.003 + 0.15) / 0.303, about 0.505. The emitted features keep Yin's values.
    const bool isLowAmplitude = rms < m_lowAmp;

    const YinResult yin = m_yin.processProbabilisticYin(samples.data());

    // Quiet blocks count as less likely voiced in the final pass.
    const double lowAmpFactor = isLowAmplitude
        ? static_cast<float>((0.01 * m_lowAmp + rms) / (1.01 * m_lowAmp))
        : 1.0;
    std::vector<std::pair<double, double>> kept;
    kept.reserve(yin.candidates.size());
    for (const auto& [frequency, probability] : yin.candidates)
        kept.emplace_back(69.0 + 12.0 * std::log2(frequency / 440.0), probability * lowAmpFactor);
    m_pitchProb.push_back(std::move(kept));
    // m_pitchProb and m_timestamp grow together, so index i of each belongs to the same block.
    m_timestamp.push_back(timestamp);

    Feature f;
    f.hasTimestamp = true;
    f.timestamp = timestamp;
    f.hasDuration = false;

    FeatureSet fs;
    // f keeps its timestamp across the four features; only its values change.
    for (const auto& candidate : yin.candidates)
        f.values.push_back(static_cast<float>(candidate.first));
    fs[m_oF0Candidates].push_back(f);

    f.values.clear();
    float voicedProb = 0.0f;
    for (const auto& candidate : yin.candidates)
    {
        f.values.push_back(static_cast<float>(candidate.second));
        voicedProb += static_cast<float>(candidate.second);
    }
    fs[m_oF0Probs].push_back(f);

    f.values.assign(1, voicedProb);
    fs[m_oVoicedProb].push_back(f);

    f.values.assign(yin.salience.begin(), yin.salience.end());
    fs[m_oCandidateSalience].push_back(f);

    return fs;
}

PYIN::FeatureSet PYIN::getRemainingFeatures()
{
    FeatureSet fs;
    if (m_pitchProb.empty())
        return fs;

    Feature f;
    f.hasTimestamp = true;
    f.hasDuration = false;

    const std::vector<float> pitch = MonoPitch().process(m_pitchProb);
    for (size_t i = 0; i < pitch.size(); ++i)
    {
        // outputUnvoiced 0 drops unvoiced blocks, 1 reports them as positive hertz, any other
        // value as MonoPitch's negative values; a 0 from a voiced block without candidates is
        // always reported.
        if (pitch[i] < 0.0f && m_outputUnvoiced == 0.0f)
            continue;
        f.timestamp = m_timestamp[i];
        f.values.assign(1, m_outputUnvoiced == 1.0f ? std::fabs(pitch[i]) : pitch[i]);
        fs[m_oSmoothedPitchTrack].push_back(f);
    }

    std::vector<std::vector<std::pair<double, double>>> noteInput(pitch.size());
    // Each block with a positive pitch gets one note candidate at its MIDI pitch with probability
    // 0.9; other blocks get none.
    for (size_t i = 0; i < pitch.size(); ++i)
        if (pitch[i] > 0.0f)
            noteInput[i].emplace_back(12.0f * std::log2(pitch[i] / 440.0f) + 69.0f, 0.9);
    const std::vector<NoteFrame> notes = MonoNote().process(noteInput);

    bool wasVoiced = false;
    size_t onset = 0;
    std::vector<double> notePitches;
    const size_t last = notes.size() - 1;
    for (size_t j = 0; j < notes.size(); ++j)
    {
        // A block counts as voiced when its state is attack or stable and it had a pitch. The last
        // block never counts, so a run still open there is closed at it.
        const bool isVoiced = (notes[j].noteState == 1 || notes[j].noteState == 2) && !noteInput[j].empty();
        if (isVoiced && j != last)
        {
            if (!wasVoiced)
            {
                notePitches.clear();
                onset = j;
            }
            notePitches.push_back(noteInput[j][0].first);
        }
        else if (wasVoiced && notePitches.size() >= 5)
        {
            // A run ends at its first non-voiced block and becomes a note only with at least five
            // pitches, lasting from its onset's timestamp to that block's.
            std::sort(notePitches.begin(), notePitches.end());
            // For an even count the upper middle is taken; MIDI 59, 60, 60, 60, 61 gives 60, that
            // is 440 * 2^(-9/12), about 261.63 Hz.
            const double median = notePitches[notePitches.size() / 2];
            Feature note;
            note.hasTimestamp = true;
            note.timestamp = m_timestamp[onset];
            note.hasDuration = true;
            note.duration = m_timestamp[j] - m_timestamp[onset];
            note.values.assign(1, static_cast<float>(440.0 * std::pow(2.0, (median - 69.0) / 12.0)));
            fs[m_oNotes].push_back(note);
        }
        wasVoiced = isVoiced;
    }
    return fs;
}
