// A JACK client that sends one short pulse into a port and listens to another: it passes when
// what comes back holds the pulse itself and, the delay time later, a repeat of it, with quiet
// between the two. A pulse of a millisecond passes the loop's low-pass far better than a single
// sample would, so its repeat stands well clear of the noise. It connects its own ports, so only the two port names and the delay time
// are needed.
//   brackwater_jack_echo_probe SEND-TO-PORT LISTEN-TO-PORT DELAY-MS
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // The level checks in main build on this peak: the returning pulse must reach a tenth of it,
    // 0.05.
    constexpr float pulseLevel = 0.5f;
    constexpr double pulseSeconds = 0.001;
    constexpr double listeningSeconds = 1.0;
    constexpr double settleSeconds = 0.3; // lets the connections take hold before the pulse
    // Ends the wait in main when the server stops calling process. A normal run needs about 1.3 s
    // of audio: 0.3 s to settle and 1 s of listening.
    constexpr double timeoutSeconds = 15.0;

    // Shared by main and JACK's process thread. Main fills the ports, buffers and settleFrames
    // before activation and leaves the vectors' sizes alone afterwards, so the callback has
    // nothing to allocate. Main then sets connected, and the callback reports its progress through
    // framesHeard.
    struct Probe
    {
        jack_port_t* send = nullptr;
        jack_port_t* listen = nullptr;
        std::vector<float> heard;
        size_t settleFrames = 0;
        std::vector<float> pulse;
        size_t pulseFramesSent = 0;
        std::atomic<bool> connected { false };
        std::atomic<size_t> framesHeard { 0 };
        size_t framesSinceConnected = 0;
    };

    // Runs once per JACK block and passes through three stages: silence until connected, silence
    // while the settle time is counted, then the pulse together with the recording.
    int process (jack_nframes_t numFrames, void* data)
    {
        auto& probe = *static_cast<Probe*> (data);
        auto* out = static_cast<float*> (jack_port_get_buffer (probe.send, numFrames));
        const auto* in = static_cast<const float*> (jack_port_get_buffer (probe.listen, numFrames));
        // JACK does not clear an output buffer, so each block needs silence first, including the
        // blocks that return early below.
        std::fill (out, out + numFrames, 0.0f);

        if (! probe.connected.load())
            return 0;

        // At 48000 Hz the settle time is 14400 frames. With blocks of 1024, fourteen calls reach
        // 14336 and return; the fifteenth starts the pulse. Once a pulse frame is out, the count
        // is skipped.
        if (probe.pulseFramesSent == 0)
        {
            probe.framesSinceConnected += numFrames;

            if (probe.framesSinceConnected < probe.settleFrames)
                return 0;
        }

        // The position lives in the probe, so a pulse longer than a block carries on in the next:
        // 48 frames in blocks of 32 take two calls.
        for (jack_nframes_t i = 0; i < numFrames && probe.pulseFramesSent < probe.pulse.size(); ++i)
            out[i] = probe.pulse[probe.pulseFramesSent++];

        // Recording starts in the block that starts the pulse. The count shrinks to the room left,
        // down to zero once heard is full, and is stored after the copy so that main does not
        // count samples still being written.
        const auto done = probe.framesHeard.load();
        const auto count = std::min ((size_t) numFrames, probe.heard.size() - done);
        std::copy (in, in + count, probe.heard.begin() + (long) done);
        probe.framesHeard.store (done + count);
        return 0;
    }

    // Returns the largest magnitude in [begin, end), with end cut to the buffer. The first of
    // equal peaks wins. An empty or silent range gives 0 and leaves *where as it was.
    float peakIn (const std::vector<float>& samples, size_t begin, size_t end, size_t* where = nullptr)
    {
        float peak = 0.0f;
        end = std::min (end, samples.size());

        for (size_t i = begin; i < end; ++i)
        {
            if (std::abs (samples[i]) > peak)
            {
                peak = std::abs (samples[i]);

                if (where != nullptr)
                    *where = i;
            }
        }

        return peak;
    }

    int fail (const std::string& message)
    {
        std::fprintf (stderr, "jack echo probe: %s\n", message.c_str());
        return 1;
    }
}

int main (int argc, char** argv)
{
    if (argc != 4)
        return fail ("usage: brackwater_jack_echo_probe SEND-TO-PORT LISTEN-TO-PORT DELAY-MS");

    const std::string sendTo = argv[1];
    const std::string listenTo = argv[2];
    const double delayMs = std::atof (argv[3]);

    jack_status_t status {};
    auto* client = jack_client_open ("brackwater-echo-probe", JackNoStartServer, &status);

    if (client == nullptr)
        return fail ("no JACK server to connect to");

    const double sampleRate = jack_get_sample_rate (client);
    Probe probe;
    probe.heard.assign ((size_t) (listeningSeconds * sampleRate), 0.0f);
    probe.settleFrames = (size_t) (settleSeconds * sampleRate);
    probe.pulse.resize ((size_t) (pulseSeconds * sampleRate));

    // Half a sine wave. Counting from 1 over size + 1 keeps both ends above zero, so every frame
    // of the pulse carries signal.
    for (size_t i = 0; i < probe.pulse.size(); ++i)
        probe.pulse[i] = pulseLevel * (float) std::sin (M_PI * (double) (i + 1) / (double) (probe.pulse.size() + 1));
    probe.send = jack_port_register (client, "send", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    probe.listen = jack_port_register (client, "listen", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    // The callback may run as soon as the client is active, so the ports, buffers and callback
    // must be in place before jack_activate.
    if (probe.send == nullptr || probe.listen == nullptr || jack_set_process_callback (client, process, &probe) != 0
        || jack_activate (client) != 0)
    {
        jack_client_close (client);
        return fail ("could not set up its ports");
    }

    // JACK connects ports of active clients only, and takes the source first, hence the swapped
    // order in the second call.
    if (jack_connect (client, jack_port_name (probe.send), sendTo.c_str()) != 0
        || jack_connect (client, listenTo.c_str(), jack_port_name (probe.listen)) != 0)
    {
        jack_client_close (client);
        return fail ("could not connect to " + sendTo + " and " + listenTo);
    }

    probe.connected.store (true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (timeoutSeconds);

    while (probe.framesHeard.load() < probe.heard.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    // Stops the callback before heard is analysed and before probe, which it points to, goes out
    // of scope.
    jack_deactivate (client);
    jack_client_close (client);

    if (probe.framesHeard.load() < probe.heard.size())
        return fail ("the JACK server stopped running the probe");

    const auto& heard = probe.heard;
    // For 250 ms at 48000 Hz this is 12000 frames: quiet is measured 3000 to 9000 frames after the
    // pulse and the repeat is sought from 6000 to 18000. A repeat that comes much too early lands
    // in both windows and fails the ratio check.
    const auto delayFrames = (size_t) (delayMs * sampleRate / 1000.0);
    size_t dryAt = 0;
    const auto dry = peakIn (heard, 0, heard.size(), &dryAt);
    auto echoAt = dryAt;
    const auto quiet = peakIn (heard, dryAt + delayFrames / 4, dryAt + delayFrames * 3 / 4);
    const auto echo = peakIn (heard, dryAt + delayFrames / 2, dryAt + delayFrames * 3 / 2, &echoAt);
    const auto echoAfterMs = (double) (echoAt - dryAt) * 1000.0 / sampleRate;

    std::printf ("jack echo probe: pulse back at %.3f, repeat %.1f ms later at %.3f, %.5f between them\n",
                 (double) dry, echoAfterMs, (double) echo, (double) quiet);

    if (dry < 0.1f * pulseLevel)
        return fail ("the pulse did not come back");

    if (echo < 0.02f || echo < 10.0f * quiet)
        return fail ("no repeat stands out the delay time after the pulse");

    // A delay of 250 ms accepts a repeat from 187.5 to 312.5 ms after the pulse.
    if (std::abs (echoAfterMs - delayMs) > 0.25 * delayMs)
        return fail ("the repeat is not the delay time after the pulse");

    return 0;
}
