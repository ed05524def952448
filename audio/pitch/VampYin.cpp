/*
 * Vamp plug-in that runs the plain Yin estimate on each block. initialise checks channels and
 * block size, then calls reset, which pushes the threshold parameter and block size into the Yin
 * object. process analyses one block and files f0, rms, salience and periodicity under the output
 * numbers that getOutputDescriptors assigns. Parameters changed with setParameter reach the
 * analysis only at the next reset. Until getOutputDescriptors runs, every output number is 0, so
 * all features land in output 0 in the order f0 (when reported), rms, salience, periodicity.
 */
#include "VampYin.h"

#include "PluginSupport.h"

#include <cmath>
#include <vector>

using namespace pluginsupport;

// The Yin object is built for the default 2048-sample block with threshold 0; reset replaces both
// with the block size given to initialise and the threshold parameter.
VampYin::VampYin(float inputSampleRate)
    : Plugin(inputSampleRate),
      m_channels(0),
      m_stepSize(256),
      m_blockSize(2048),
      m_fmin(40.0f),
      m_fmax(1000.0f),
      m_yin(2048, wholeSampleRate(inputSampleRate), 0.0),
      m_outNoF0(0),
      m_outNoPeriodicity(0),
      m_outNoRms(0),
      m_outNoSalience(0),
      m_yinParameter(0.15f),
      m_outputUnvoiced(2.0f)
{
}

VampYin::~VampYin() = default;

std::string VampYin::getIdentifier() const
{
    return "yin";
}

std::string VampYin::getName() const
{
    return "Yin";
}

std::string VampYin::getDescription() const
{
    return "A vamp implementation of the Yin algorithm for monophonic frequency estimation.";
}

std::string VampYin::getMaker() const
{
    return "Sondrel";
}

std::string VampYin::getCopyright() const
{
    return "Part of Sondrel, under the same licence.";
}

int VampYin::getPluginVersion() const
{
    return 1;
}

VampYin::ParameterList VampYin::getParameterDescriptors() const
{
    ParameterList list;

    ParameterDescriptor d;
    d.identifier = "yinThreshold";
    d.name = "Yin threshold";
    d.description = "The greedy Yin search for a low value difference function is done once a dip lower than this threshold is reached.";
    d.unit = "";
    d.minValue = 0.025f;
    d.maxValue = 1.0f;
    d.defaultValue = 0.15f;
    // Quantised in steps of 0.025 over 0.025 .. 1.0, which gives 40 settings.
    d.isQuantized = true;
    d.quantizeStep = 0.025f;
    list.push_back(d);

    d.identifier = "outputunvoiced";
    d.name = "Output estimates classified as unvoiced?";
    d.description = ".";
    d.unit = "";
    d.minValue = 0.0f;
    d.maxValue = 2.0f;
    d.defaultValue = 2.0f;
    d.isQuantized = true;
    d.quantizeStep = 1.0f;
    // 0 reports only positive estimates, 1 reports every estimate as a positive frequency, and 2
    // keeps the sign of estimates Yin returns as negative; see process.
    d.valueNames = {"No", "Yes", "Yes, as negative frequencies"};
    list.push_back(d);

    return list;
}

float VampYin::getParameter(std::string name) const
{
    if (name == "yinThreshold")
        return m_yinParameter;
    if (name == "outputunvoiced")
        return m_outputUnvoiced;
    // Unknown names read as 0, and setParameter ignores them.
    return 0.0f;
}

void VampYin::setParameter(std::string name, float value)
{
    if (name == "yinThreshold")
        m_yinParameter = value;
    else if (name == "outputunvoiced")
        m_outputUnvoiced = value;
}

VampYin::ProgramList VampYin::getPrograms() const
{
    return {};
}

std::string VampYin::getCurrentProgram() const
{
    return "";
}

void VampYin::selectProgram(std::string)
{
}

bool VampYin::initialise(size_t channels, size_t stepSize, size_t blockSize)
{
    // Returns before any member is assigned, so a rejected call leaves the previous configuration
    // in place.
    if (channels < getMinChannelCount() || channels > getMaxChannelCount())
        return false;
    if (!isPowerOfTwo(blockSize))
        return false;
    m_blockSize = blockSize;
    m_channels = channels;
    m_stepSize = stepSize;
    reset();
    return true;
}

void VampYin::reset()
{
    // The threshold is stored rounded to float. Setting the frame size rebuilds the difference
    // buffers only when half the block size changes.
    m_yin.setThreshold(m_yinParameter);
    m_yin.setFrameSize(m_blockSize);
}

VampYin::InputDomain VampYin::getInputDomain() const
{
    return TimeDomain;
}

size_t VampYin::getPreferredBlockSize() const
{
    return 2048;
}

size_t VampYin::getPreferredStepSize() const
{
    return 256;
}

size_t VampYin::getMinChannelCount() const
{
    return 1;
}

size_t VampYin::getMaxChannelCount() const
{
    return 1;
}

VampYin::OutputList VampYin::getOutputDescriptors() const
{
    OutputList outputs;
    // Features come once per step, so the fixed output rate is the sample rate over the step size:
    // 44100 / 256 is about 172.3 per second.
    const float blockRate = m_inputSampleRate / static_cast<float>(m_stepSize);
    int outputNumber = 0;

    // One descriptor is reused and only changed fields are reassigned, so later outputs inherit
    // the rest. Periodicity and rms keep one bin and the fixed rate, rms keeps periodicity's 0 ..
    // 1 extents and empty unit, and salience changes only its bin count.
    OutputDescriptor d;
    d.identifier = "f0";
    d.name = "Estimated f0";
    d.description = "Estimated fundamental frequency";
    d.unit = "Hz";
    d.hasFixedBinCount = true;
    d.binCount = 1;
    d.hasKnownExtents = true;
    d.minValue = m_fmin;
    d.maxValue = 500.0f;
    d.isQuantized = false;
    d.sampleType = OutputDescriptor::FixedSampleRate;
    d.sampleRate = blockRate;
    d.hasDuration = false;
    outputs.push_back(d);
    // Although the method is const, it records each output's number in the mutable members, which
    // process then uses as feature-set keys.
    m_outNoF0 = outputNumber++;

    d.identifier = "periodicity";
    d.name = "Periodicity";
    d.description = "by-product of Yin f0 estimation";
    d.unit = "";
    d.minValue = 0.0f;
    d.maxValue = 1.0f;
    outputs.push_back(d);
    m_outNoPeriodicity = outputNumber++;

    d.identifier = "rms";
    d.name = "Root mean square";
    d.description = "Root mean square of the waveform.";
    outputs.push_back(d);
    m_outNoRms = outputNumber++;

    d.identifier = "salience";
    d.name = "Salience";
    d.description = "Yin Salience";
    d.binCount = m_blockSize / 2;
    outputs.push_back(d);
    m_outNoSalience = outputNumber++;

    return outputs;
}

VampYin::FeatureSet VampYin::process(const float* const* inputBuffers, Vamp::RealTime timestamp)
{
    // Each feature is stamped a quarter block after the block start: with 2048 samples at 44100 Hz
    // that is 512 frames, about 11.6 ms.
    timestamp = timestamp + quarterBlockTime(m_blockSize, m_inputSampleRate);

    // The Yin works in double precision, so the block is copied and widened first.
    std::vector<double> samples(inputBuffers[0], inputBuffers[0] + m_blockSize);
    const YinResult yin = m_yin.process(samples.data());

    Feature f;
    f.hasTimestamp = true;
    f.timestamp = timestamp;
    f.hasDuration = false;

    FeatureSet fs;
    const double magnitude = std::fabs(yin.f0);
    // Only estimates whose magnitude lies strictly between m_fmin and m_fmax are reported. A
    // negative f0, which Yin returns when no dip fell below the threshold, is judged by its
    // magnitude.
    if (magnitude > m_fmin && magnitude < m_fmax)
    {
        if (m_outputUnvoiced == 0.0f)
        {
            if (yin.f0 > 0.0)
            {
                f.values.assign(1, static_cast<float>(yin.f0));
                fs[m_outNoF0].push_back(f);
            }
        }
        else
        {
            // Setting 1 reports the magnitude; 2 and any other non-zero value keep the sign, so
            // those estimates appear as negative frequencies.
            f.values.assign(1, static_cast<float>(m_outputUnvoiced == 1.0f ? magnitude : yin.f0));
            fs[m_outNoF0].push_back(f);
        }
    }

    // The same Feature is reused with new values, so its timestamp stays the block's quarter-block
    // time.
    f.values.assign(1, static_cast<float>(yin.rms));
    fs[m_outNoRms].push_back(f);

    f.values.assign(yin.salience.begin(), yin.salience.end());
    fs[m_outNoSalience].push_back(f);

    f.values.assign(1, static_cast<float>(yin.periodicity));
    fs[m_outNoPeriodicity].push_back(f);

    return fs;
}

VampYin::FeatureSet VampYin::getRemainingFeatures()
{
    // Each block is finished within process, so nothing remains.
    return {};
}
