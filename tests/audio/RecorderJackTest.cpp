#include "common/TestContext.h"
#include "audio/recording/AudioRecorder.h"

#include <jack/jack.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Records from a real input: a JACK server with its dummy driver, the JACK
// device "system" opened through JUCE, and a JACK client of the test playing
// a known tone into JUCE's input port beside the dummy driver's silent capture.
namespace
{
constexpr int rate = 48000;
constexpr int period = 48;              // 1000 Hz at 48000 Hz
constexpr float amplitude = 0.5f;
constexpr int blockSize = 512;

// Whether the samples are amplitude * sin(2 pi (phase + i) / period) for some phase.
bool isWholeTone (const float* data, int n)
{
    const auto errorAt = [data] (int i, int phase)
    {
        return std::abs (data[i] - amplitude * std::sin (juce::MathConstants<double>::twoPi * ((phase + i) % period) / period));
    };
    for (int phase = 0; phase < period; ++phase)
    {
        double worst = 0.0;
        for (int i = 0; i < n && worst < 1.0e-3; ++i)
            worst = std::max (worst, errorAt (i, phase));
        if (worst < 1.0e-3)
            return true;
    }
    return false;
}

// JACK servers running side by side clash over their clients' names and
// shared files: the tests that start one take turns, across processes.
class JackTestsLock
{
public:
    JackTestsLock()
        : fd (open (juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("sondrel-jack-tests.lock").getFullPathName().toRawUTF8(),
                    O_RDWR | O_CREAT, 0666))
    {
        if (fd >= 0)
            flock (fd, LOCK_EX);
    }

    ~JackTestsLock()
    {
        if (fd >= 0)
        {
            flock (fd, LOCK_UN);
            close (fd);
        }
    }

private:
    int fd;
};

juce::File findOnPath (const juce::String& program)
{
    for (auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {}))
    {
        const auto file = juce::File::createFileWithoutCheckingPath (dir).getChildFile (program);
        if (file.existsAsFile())
            return file;
    }
    return {};
}

// A private jackd, stopped by the destructor and killed with the test process.
class JackServer
{
public:
    explicit JackServer (const juce::File& jackd)
        : name ("sondrel-test-" + juce::String (getpid())), log (".log")
    {
        // The server, JUCE's JACK device and the tone client all find it by this name.
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

        const std::string program = jackd.getFullPathName().toStdString();
        const std::string logPath = log.getFile().getFullPathName().toStdString();
        const char* argv[] = { program.c_str(), "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512", nullptr };

        pid = fork();
        if (pid == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            const int fd = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0)
            {
                dup2 (fd, 1);
                dup2 (fd, 2);
            }
            execv (program.c_str(), const_cast<char* const*> (argv));
            _exit (127);
        }
    }

    ~JackServer()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            for (int i = 0; i < 100 && waitpid (pid, nullptr, WNOHANG) == 0; ++i)
                juce::Thread::sleep (50);
            if (waitpid (pid, nullptr, WNOHANG) == 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
        }
        unsetenv ("JACK_DEFAULT_SERVER");
    }

    // Waits until a client can connect; false when the server ended or never answered.
    bool waitUntilRunning()
    {
        // The probes' failures to connect while the server starts are expected.
        jack_set_error_function ([] (const char*) {});
        for (int i = 0; i < 100; ++i)
        {
            if (pid <= 0 || waitpid (pid, nullptr, WNOHANG) != 0)
            {
                pid = -1;
                return false;
            }
            jack_status_t status {};
            if (auto* probe = jack_client_open ("sondrel-probe", JackNoStartServer, &status))
            {
                jack_client_close (probe);
                return true;
            }
            juce::Thread::sleep (100);
        }
        return false;
    }

    juce::String getLog() const { return log.getFile().loadFileAsString(); }

private:
    juce::String name;
    juce::TemporaryFile log;
    pid_t pid = -1;
};

// A JACK client with one output port that plays amplitude * sin(2 pi n / period).
class ToneClient
{
public:
    ToneClient()
    {
        jack_status_t status {};
        client = jack_client_open ("sondrel-tone", JackNoStartServer, &status);
        if (client == nullptr)
            return;
        port = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, process, this);
        if (port == nullptr || jack_activate (client) != 0)
        {
            jack_client_close (client);
            client = nullptr;
        }
    }

    ~ToneClient()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    bool isRunning() const { return client != nullptr; }

    // Connects the tone to every port that the system capture port feeds; the number connected.
    int connectToReadersOf (const char* capturePort)
    {
        int connected = 0;
        if (auto* source = jack_port_by_name (client, capturePort))
        {
            if (const char** readers = jack_port_get_all_connections (client, source))
            {
                for (auto** r = readers; *r != nullptr; ++r)
                    if (jack_connect (client, jack_port_name (port), *r) == 0)
                        ++connected;
                jack_free (readers);
            }
        }
        return connected;
    }

private:
    static int process (jack_nframes_t n, void* arg)
    {
        auto& self = *static_cast<ToneClient*> (arg);
        auto* out = static_cast<float*> (jack_port_get_buffer (self.port, n));
        for (jack_nframes_t i = 0; i < n; ++i)
        {
            out[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * self.phase / period);
            self.phase = (self.phase + 1) % period;
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    int phase = 0;
};
} // namespace

TEST (AudioRecorderOnJack, RecordsTwoSecondsOfAToneFromTheSystemInput)
{
    const auto jackd = findOnPath ("jackd");
    if (! jackd.existsAsFile())
        GTEST_SKIP() << "jackd is not installed (Debian package jackd2): no real input to record from";

    JackTestsLock lock;
    JackServer server (jackd);
    ASSERT_TRUE (server.waitUntilRunning()) << "jackd did not start:\n" << server.getLog();

    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = folder.getFile().getChildFile ("Snd.wav");
    juce::int64 recorded = 0;
    {
        // Outlives the device, which it may still be registered on when a check fails.
        AudioRecorder recorder;
        // Only the JACK device type, so no other audio system is probed.
        juce::AudioDeviceManager devices;
        std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
        ASSERT_NE (jack, nullptr);
        jack->scanForDevices();
        EXPECT_TRUE (jack->getDeviceNames (true).contains ("system")) << server.getLog();
        devices.addAudioDeviceType (std::move (jack));
        devices.setCurrentAudioDeviceType ("JACK", true);
        auto setup = devices.getAudioDeviceSetup();
        setup.inputDeviceName = "system";
        setup.outputDeviceName = "system";
        setup.useDefaultInputChannels = false;
        setup.useDefaultOutputChannels = false;
        setup.inputChannels.setRange (0, 2, true);
        setup.outputChannels.setRange (0, 2, true);
        const auto error = devices.setAudioDeviceSetup (setup, true);
        ASSERT_TRUE (error.isEmpty()) << error;
        auto* device = devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getName(), "system");
        EXPECT_EQ (device->getCurrentSampleRate(), (double) rate);

        ToneClient tone;
        ASSERT_TRUE (tone.isRunning());
        ASSERT_EQ (tone.connectToReadersOf ("system:capture_1"), 1) << "JUCE's first input port";
        juce::Thread::sleep (100);

        devices.addAudioCallback (&recorder);
        ASSERT_EQ (recorder.startRecording (file), AudioRecorder::StartResult::recording);
        for (int i = 0; i < 200 && recorder.getNumSamplesRecorded() < 2 * rate; ++i)
            juce::Thread::sleep (50);
        recorder.stop();
        devices.removeAudioCallback (&recorder);
        recorded = recorder.getNumSamplesRecorded();
        EXPECT_EQ (recorder.getNumBlocksDropped(), 0);
        devices.closeAudioDevice();
    }

    // Two seconds and the few blocks that arrive before the next look at the count.
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_GE (recorded, 2 * rate);
    EXPECT_LE (recorded, 2 * rate + 8 * blockSize);
    EXPECT_EQ (recorded % blockSize, 0);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, (double) rate);
    ASSERT_EQ (reader->lengthInSamples, recorded);

    juce::AudioBuffer<float> samples (1, (int) recorded);
    reader->read (&samples, 0, (int) recorded, 0, true, true);

    // The level of the tone.
    EXPECT_NEAR (samples.getRMSLevel (0, 0, (int) recorded), amplitude / std::sqrt (2.0f), 0.01f);
    EXPECT_NEAR (samples.getMagnitude (0, 0, (int) recorded), amplitude, 0.002f);

    // Each device block holds the tone whole, in one phase: the recorder neither
    // cuts nor mixes blocks. Under load the server now and then skips the tone
    // client's cycle, so the phase may jump between blocks, and a rare block may
    // hold something else.
    int blocks = 0, toneBlocks = 0;
    for (int start = 0; start + blockSize <= (int) recorded; start += blockSize, ++blocks)
        if (isWholeTone (samples.getReadPointer (0, start), blockSize))
            ++toneBlocks;
    EXPECT_GE (toneBlocks, blocks * 95 / 100) << toneBlocks << " of " << blocks << " blocks hold the tone";
}
