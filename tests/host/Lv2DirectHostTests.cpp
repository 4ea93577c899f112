/*
 * Loads the built LV2 module with dlopen and checks its behaviour by calling its C function tables
 * directly. Port indices, ranges and defaults are read from the bundle's Turtle files, and one
 * fixture connects the ports to memory that the tests write and read between blocks. A test sets
 * its controls, activates the instance and pushes samples through in blocks, then looks at the
 * output, the latency port or the saved state. A second fixture adds an X11 window and the
 * module's UI on top of the same instance, recording what the UI asks of its host. One URID map
 * serves the plug-in, the UI and the events, so an id means the same to each of them.
 */
#include <juce_audio_processors/juce_audio_processors.h>

#include "RealtimeWatch.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The built LV2 module driven through the LV2 C interface alone, as hosts that keep one instance
// across exports (Ardour) drive it: one instance activated, run, deactivated and activated again,
// its switches and the host's transport fed through its own ports.
namespace
{
    // Tests also use this as a length: `(size_t) sampleRate` samples are one second.
    constexpr double sampleRate = 48000.0;
    constexpr uint32_t blockSize = 512;

    // Gives each distinct URI an id counted up from 1, because LV2 reserves 0 for "no URID".
    class UridMap
    {
    public:
        LV2_URID map (const char* uri)
        {
            // The size is read before the insertion, so the first URI gets 1 and the second 2. A
            // URI seen before keeps its entry and its old id.
            auto [entry, added] = ids.try_emplace (uri, (LV2_URID) ids.size() + 1);
            return entry->second;
        }

        // The feature stores `this` as its handle, so the map has to stay where it was
        // constructed. The lambda captures nothing, which lets it convert to the C function
        // pointer LV2 expects.
        LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); } };

    private:
        std::map<std::string, LV2_URID> ids;
    };

    // The port indices the bundle publishes, by symbol, read from its own description.
    std::map<std::string, uint32_t> publishedPorts (const juce::File& bundle)
    {
        std::map<std::string, uint32_t> ports;
        const auto description = bundle.getChildFile ("dsp.ttl").loadFileAsString();
        auto rest = description;

        // Relies on each port giving its index before its symbol. Every turn cuts the text past
        // the index it found, so the loop ends. An unreadable description yields no ports, and the
        // later `ports.at` calls then throw.
        while (rest.contains ("lv2:index "))
        {
            rest = rest.fromFirstOccurrenceOf ("lv2:index ", false, false);
            // getIntValue reads the leading digits and stops at the first other character, so the
            // rest of the description can stay attached.
            const auto index = (uint32_t) rest.getIntValue();
            const auto symbol = rest.fromFirstOccurrenceOf ("lv2:symbol \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            ports[symbol.toStdString()] = index;
        }

        return ports;
    }

    // The module's file, as the bundle's manifest names it.
    juce::String publishedBinary (const juce::File& bundle)
    {
        const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
        return manifest.fromFirstOccurrenceOf ("lv2:binary <", false, false).upToFirstOccurrenceOf (">", false, false);
    }

    // A time:Position with a tempo and a rolling transport, as the only event of a sequence.
    struct PositionEvents
    {
        struct FloatProperty
        {
            LV2_Atom_Property_Body head;
            float value;
        };

        // Declaration order is memory layout here: the plug-in gets the address of `sequence` and
        // reads on past it into `event` and `object`, so no member may be put between them.
        LV2_Atom_Sequence sequence;
        LV2_Atom_Event event;
        LV2_Atom_Object_Body object;
        FloatProperty tempo, speed;

        // `urids` must be the map the instance was created with, or the plug-in would not
        // recognise the keys and types.
        PositionEvents (UridMap& urids, float bpm)
        {
            const auto floatType = urids.map (LV2_ATOM__Float);
            const auto property = [floatType] (LV2_URID key, float value) {
                return FloatProperty { { key, 0, { sizeof (float), floatType } }, value };
            };

            tempo = property (urids.map (LV2_TIME__beatsPerMinute), bpm);
            speed = property (urids.map (LV2_TIME__speed), 1.0f);
            object = { 0, urids.map (LV2_TIME__Position) };
            const auto objectSize = (uint32_t) (sizeof (object) + sizeof (tempo) + sizeof (speed));
            // Frame 0 puts the event at the first sample of the block.
            event.time.frames = 0;
            event.body = { objectSize, urids.map (LV2_ATOM__Object) };
            sequence.atom = { (uint32_t) (sizeof (LV2_Atom_Sequence_Body) + sizeof (LV2_Atom_Event) + objectSize),
                              urids.map (LV2_ATOM__Sequence) };
            // Unit 0 means the event times count frames rather than beats.
            sequence.body = { 0, 0 };
        }
    };

    // Owns the loaded module and one plug-in instance, made afresh for each test. SetUp stops
    // short of activating, so that a test can set its controls first and decide itself how often
    // to activate.
    class DirectHost : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test.
            // RTLD_LOCAL keeps the module's symbols, its own JUCE among them, out of the lookup
            // for libraries loaded later.
            module = dlopen (bundle.getChildFile (publishedBinary (bundle)).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE (module, nullptr) << dlerror();
            const auto entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (dlsym (module, "lv2_descriptor"));
            ASSERT_NE (entry, nullptr);
            descriptor = entry (0);
            ASSERT_NE (descriptor, nullptr);

            const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
            // LV2 feature arrays carry no length; the null entry ends them.
            const LV2_Feature* features[] { &mapFeature, nullptr };
            instance = descriptor->instantiate (descriptor, sampleRate, bundle.getFullPathName().toRawUTF8(), features);
            ASSERT_NE (instance, nullptr);

            // Ports from index 9 up are treated as the parameters, and two lower ones are controls
            // as well. They start at their published defaults, as a host would start them. Audio,
            // events and latency are connected to their own buffers below.
            for (const auto& [symbol, index] : ports)
                if (index >= 9 || symbol == "enabled" || symbol == "freeWheeling")
                    controls[symbol] = defaultOf (symbol);

            // The ports keep these addresses. A std::map does not move its values when others are
            // added, so writing `controls[symbol]` later is all it takes to move a port. A symbol
            // that is not in the map would merely add an entry that no port reads.
            for (auto& [symbol, value] : controls)
                descriptor->connect_port (instance, ports.at (symbol), &value);

            for (size_t channel = 0; channel < 2; ++channel)
            {
                descriptor->connect_port (instance, ports.at ("audio_in_" + std::to_string (channel + 1)), input[channel].data());
                descriptor->connect_port (instance, ports.at ("audio_out_" + std::to_string (channel + 1)), output[channel].data());
            }

            descriptor->connect_port (instance, ports.at ("latency"), &latency);
            descriptor->connect_port (instance, ports.at ("out"), &notifications);
            // Connects the event input to an empty sequence, so the port is valid even for a test
            // that sends no events.
            connectEvents (nullptr);
        }

        void TearDown() override
        {
            // GoogleTest calls TearDown even when an assertion ended SetUp early, hence the null
            // checks. Cleanup runs code inside the module, so it has to come before dlclose.
            if (instance != nullptr)
                descriptor->cleanup (instance);

            if (module != nullptr)
                dlclose (module);
        }

        float defaultOf (const std::string& symbol) const { return publishedValue (symbol, "lv2:default"); }

        // One of lv2:default, lv2:minimum or lv2:maximum of a port, from the bundle's description.
        float publishedValue (const std::string& symbol, const juce::String& property) const
        {
            // Finds the first mention of the property after the port's symbol, so the description
            // must list it after the symbol. Ask only for properties the port has: the search does
            // not stop at the port's end.
            const auto description = bundle.getChildFile ("dsp.ttl").loadFileAsString();
            const auto afterSymbol = description.fromFirstOccurrenceOf ("lv2:symbol \"" + juce::String (symbol) + "\"", false, false);
            return afterSymbol.fromFirstOccurrenceOf (property + " ", false, false).getFloatValue();
        }

        // A value a fraction of the way through a port's range, whole for a whole-numbered port.
        float pointInRange (const std::string& symbol, float fraction) const
        {
            const auto minimum = publishedValue (symbol, "lv2:minimum");
            const auto maximum = publishedValue (symbol, "lv2:maximum");
            // Fraction 0 gives the minimum and 1 the maximum. On a whole-numbered range of 0 to
            // 10, a third gives 3.33, which rounds to 3.
            const auto value = minimum + fraction * (maximum - minimum);
            return isWholeNumbered (symbol) ? std::round (value) : value;
        }

        bool isWholeNumbered (const std::string& symbol) const
        {
            const auto description = bundle.getChildFile ("dsp.ttl").loadFileAsString();
            // The next port's index marks the end of this port's text. For the last port there is
            // none, and JUCE then returns everything up to the end.
            const auto port = description.fromFirstOccurrenceOf ("lv2:symbol \"" + juce::String (symbol) + "\"", false, false)
                                  .upToFirstOccurrenceOf ("lv2:index", false, false);
            return port.contains ("lv2:integer") || port.contains ("lv2:toggled");
        }

        // The host's side of a state save: the plug-in's state string, decoded to its document.
        std::unique_ptr<juce::XmlElement> savedDocument()
        {
            const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));

            if (state == nullptr)
                return {};

            // A save that stores nothing must not pass off the text of an earlier save as its own.
            savedText.clear();
            // The callback is a plain C function, so the fixture travels as the handle. Key, type
            // and flags are ignored; if several values were stored, the last one would remain.
            const auto store = [] (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
                static_cast<DirectHost*> (handle)->savedText.assign (static_cast<const char*> (value), size);
                return LV2_STATE_SUCCESS;
            };

            const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
            const LV2_Feature* features[] { &mapFeature, nullptr };

            if (state->save (instance, store, this, 0, features) != LV2_STATE_SUCCESS)
                return {};

            juce::MemoryBlock blob;

            // Going through c_str() ends the text at its first null character, so a terminator
            // counted in the stored size does not reach the decoder.
            if (! blob.fromBase64Encoding (juce::String (savedText.c_str())))
                return {};

            // Returns null when the blob is not in JUCE's binary XML format, so callers check the
            // pointer before using it.
            return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        }

        static float savedValue (const juce::XmlElement& document, const juce::String& id)
        {
            for (const auto* parameter : document.getChildWithTagNameIterator ("PARAM"))
                if (parameter->getStringAttribute ("id") == id)
                    return (float) parameter->getDoubleAttribute ("value");

            // NaN equals nothing, itself included, so a parameter absent from the document fails
            // the comparison instead of passing as some default.
            return std::numeric_limits<float>::quiet_NaN();
        }

        // Points the event input at the given sequence, or at an empty one for null. The port
        // holds the pointer, so the sequence must live until the run that reads it is over.
        void connectEvents (const LV2_Atom_Sequence* events)
        {
            // An empty sequence still has its body header, and the atom's size counts that header.
            emptyEvents.atom = { sizeof (LV2_Atom_Sequence_Body), urids.map (LV2_ATOM__Sequence) };
            descriptor->connect_port (instance, ports.at ("in"), const_cast<LV2_Atom_Sequence*> (events != nullptr ? events : &emptyEvents));
        }

        // Runs the input through block by block and returns the left channel of the output.
        std::vector<float> run (const std::vector<float>& in)
        {
            std::vector<float> out;

            for (size_t start = 0; start < in.size(); start += blockSize)
            {
                // The last block may be short: 48000 samples make 93 blocks of 512 and one of 384.
                const auto count = (uint32_t) std::min<size_t> (blockSize, in.size() - start);

                // Both input channels get the same samples, which is why returning the left output
                // alone is enough for the tests.
                for (auto& channel : input)
                    std::copy (in.begin() + (std::ptrdiff_t) start, in.begin() + (std::ptrdiff_t) (start + count), channel.begin());

                // On an output event port this field tells the plug-in how much room it has. The
                // plug-in may overwrite it with what it wrote, so it is set again before each
                // block.
                notifications.atom.size = sizeof (notificationSpace);
                descriptor->run (instance, count);
                out.insert (out.end(), output[0].begin(), output[0].begin() + count);
                // Events connected before this call are heard in the first block only; from then
                // on the input is empty, so a position is not delivered twice.
                connectEvents (nullptr);
            }

            return out;
        }

        static std::vector<float> impulseThenSilence (size_t length)
        {
            std::vector<float> samples (length, 0.0f);
            // Needs a length of at least one.
            samples[0] = 1.0f;
            return samples;
        }

        static float peak (const std::vector<float>& samples)
        {
            float largest = 0.0f;

            for (const auto sample : samples)
                largest = std::max (largest, std::abs (sample));

            return largest;
        }

        static size_t peakIndex (const std::vector<float>& samples)
        {
            // Compares magnitudes, so a negative repeat counts too. Among equal peaks the first
            // wins, and an empty vector gives 0.
            return (size_t) (std::max_element (samples.begin(), samples.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); })
                             - samples.begin());
        }

        // Where the repeat of an impulse comes with an eighth note synced at "bpm" 96, given the
        // host's tempo or none.
        size_t syncedEighthDelay (std::optional<float> hostBpm)
        {
            setCleanSingleRepeat();
            controls["sync"] = 1.0f;
            controls["subdivision"] = 8.0f; // "1/8"
            controls["bpm"] = 96.0f;
            descriptor->activate (instance);

            // Declared outside the `if` because the port points into it until the first block has
            // run.
            std::optional<PositionEvents> position;

            if (hostBpm)
            {
                position.emplace (urids, *hostBpm);
                connectEvents (&position->sequence);
            }

            // The impulse sits at sample 0, so the index of the loudest output sample is the delay
            // in samples. This needs the fully wet mix set above, or the dry impulse could win at
            // index 0.
            const auto delay = peakIndex (run (impulseThenSilence ((size_t) sampleRate)));
            descriptor->deactivate (instance);
            return delay;
        }

        // One clean repeat of an impulse, nothing else.
        void setCleanSingleRepeat()
        {
            // Leaves the other controls as they are, so a test sets its delay time or sync
            // separately. With no feedback the impulse repeats once.
            for (const auto& [symbol, value] : std::map<std::string, float> { { "grit", 0.0f }, { "cutoff", 20000.0f }, { "hpCutoff", 20.0f }, { "wowDepth", 0.0f }, { "dryWet", 1.0f }, { "feedback", 0.0f } })
                controls[symbol] = value;
        }

        const juce::File bundle { BRACKWATER_LV2_BUNDLE };
        // Initialised from `bundle`, which therefore has to be declared first.
        const std::map<std::string, uint32_t> ports = publishedPorts (bundle);
        UridMap urids;
        void* module = nullptr;
        const LV2_Descriptor* descriptor = nullptr;
        LV2_Handle instance = nullptr;
        // The memory behind the control ports, by symbol: the plug-in reads these floats whenever
        // it runs.
        std::map<std::string, float> controls;
        // Each channel holds exactly one block, so no run may ask for more than `blockSize`
        // frames.
        std::array<std::array<float, blockSize>, 2> input {}, output {};
        // Starts at a value no latency can have, so a test that reads 0 knows the plug-in wrote
        // it.
        float latency = -1.0f;
        LV2_Atom_Sequence emptyEvents {};
        std::string savedText;

        // The plug-in writes its events straight after the sequence header; sharing storage with
        // the larger array gives them somewhere to go.
        union
        {
            LV2_Atom_Sequence notifications;
            char notificationSpace[256];
        };
    };
}

// Ardour keeps one instance for every export of a session: the next export must not hear the
// tail of the last one.
TEST_F (DirectHost, ASecondActivationStartsFromSilence)
{
    setCleanSingleRepeat();
    controls["delayTime"] = 300.0f;
    controls["feedback"] = 0.95f;

    descriptor->activate (instance);
    const auto first = run (impulseThenSilence ((size_t) sampleRate));
    // One delay time of 300 ms is 14400 samples. A window that long holds a repeat wherever it
    // falls: with repeats at 14400, 28800 and 43200, the last window starts at 33600 and catches
    // the third.
    const auto lastRepeatTime = (std::ptrdiff_t) (0.3 * sampleRate);
    ASSERT_GT (peak ({ first.end() - lastRepeatTime, first.end() }), 0.1f) << "the loop should still ring when the first run stops";
    descriptor->deactivate (instance);

    descriptor->activate (instance);
    // Feedback is still 0.95, so anything left in the loop would come round within this second.
    // The comparison is exact: a single non-zero sample fails it.
    EXPECT_EQ (peak (run (std::vector<float> ((size_t) sampleRate, 0.0f))), 0.0f);
    descriptor->deactivate (instance);
}

// An automation pass moves control ports every block; the audio thread takes each new value
// without allocating or locking, whatever listens to the parameters.
TEST_F (DirectHost, PortChangesEveryBlockTakeNeitherLocksNorAllocations)
{
    std::vector<std::string> everyParameter;

    for (const auto& [symbol, index] : ports)
        if (index >= 9)
            everyParameter.push_back (symbol);

    struct Case
    {
        const char* description;
        std::vector<std::string> moving;
    };

    descriptor->activate (instance);
    // One block runs unwatched first, so that work done once at the start is not counted against
    // the port changes.
    run (std::vector<float> (blockSize, 0.0f));

    for (const auto& [description, moving] : { Case { "every parameter's port", everyParameter },
                                               Case { "the delay time alone", { "delayTime" } },
                                               Case { "the host's bypass", { "enabled" } } })
    {
        SCOPED_TRACE (description);

        // The fraction steps through 0, 1/3, 2/3 and 1 and then starts over, so 24 blocks make six
        // passes. A switch from 0 to 1 rounds to 0, 0, 1, 1.
        for (int block = 0; block < 24; ++block)
        {
            for (const auto& symbol : moving)
                controls[symbol] = pointInRange (symbol, (float) (block % 4) / 3.0f);

            notifications.atom.size = sizeof (notificationSpace);
            // The watch starts after the ports are set, because pointInRange loads the description
            // and allocates.
            RealtimeWatch::Watch watch;
            // Calls the descriptor directly, since the fixture's own run() grows a vector and
            // would be counted.
            descriptor->run (instance, blockSize);
            // Stops before the checks, whose messages may allocate.
            watch.stop();
            EXPECT_EQ (RealtimeWatch::heapCalls.load(), 0) << "heap calls in block " << block;
            EXPECT_EQ (RealtimeWatch::lockCalls.load(), 0) << "lock calls in block " << block;
        }
    }

    descriptor->deactivate (instance);
}

// The values the host set reach the state a save copies, whether or not the message thread has
// announced them yet.
TEST_F (DirectHost, ASaveHoldsTheValuesTheHostSet)
{
    descriptor->activate (instance);
    run (std::vector<float> (blockSize, 0.0f));

    struct Case
    {
        const char* description;
        int waitMs;
    };

    float feedback = 0.25f;

    for (const auto& [description, waitMs] : { Case { "at once", 0 }, Case { "after the message thread ran", 200 } })
    {
        SCOPED_TRACE (description);
        // The cases save 0.5 and then 0.75, so each has a value the one before could not have left
        // behind.
        feedback += 0.25f;
        controls["feedback"] = feedback;
        // Switches between 3 and 4 whatever the default is, so this port changes in both cases as
        // well.
        controls["subdivision"] = controls["subdivision"] == 3.0f ? 4.0f : 3.0f;
        // The plug-in sees a port's new value when it runs, so one block has to pass before the
        // save.
        run (std::vector<float> (blockSize, 0.0f));
        juce::Thread::sleep (waitMs);

        const auto document = savedDocument();
        ASSERT_NE (document, nullptr);
        EXPECT_FLOAT_EQ (savedValue (*document, "feedback"), feedback);
        EXPECT_FLOAT_EQ (savedValue (*document, "subdivision"), controls["subdivision"]);
        EXPECT_FLOAT_EQ (savedValue (*document, "delayTime"), defaultOf ("delayTime")) << "an unmoved port keeps its value";
    }

    descriptor->deactivate (instance);
}

// The lv2:enabled port is the host's bypass: switched off, the input passes unchanged.
TEST_F (DirectHost, TheEnabledPortBypassesTheEffect)
{
    setCleanSingleRepeat();
    controls["delayTime"] = 100.0f;
    descriptor->activate (instance);

    std::vector<float> phrase ((size_t) sampleRate / 4);
    // The fixed seed gives the same phrase on every run of the test.
    juce::Random random (7);

    for (auto& sample : phrase)
        sample = random.nextFloat() - 0.5f;

    controls["enabled"] = 0.0f;
    // Exact equality of every sample: a bypass that added delay, gain or a fade would fail.
    EXPECT_EQ (run (phrase), phrase);

    controls["enabled"] = 1.0f;
    EXPECT_NE (run (phrase), phrase);
    EXPECT_EQ (latency, 0.0f);
}

// The host's tempo comes as a time:Position on the event input; without one, "bpm" rules.
TEST_F (DirectHost, SyncedRepeatsFollowTheHostsTempo)
{
    // At 120 beats a minute a beat is 0.5 s, or 24000 samples, and an eighth note is half of that.
    // The "bpm" control stays at 96, so 15000 here would mean the host's tempo was ignored.
    EXPECT_EQ (syncedEighthDelay (120.0f), 12000u);
}

TEST_F (DirectHost, WithoutAHostTempoSyncedRepeatsFollowTheirOwn)
{
    // At 96 beats a minute a beat is 0.625 s, or 30000 samples, and half of it is 15000.
    EXPECT_EQ (syncedEighthDelay (std::nullopt), 15000u);
}

namespace
{
    // The module's UI in a window of the test's own, the host's side of it recorded: the sizes
    // the UI asks for and the values it writes to ports.
    class DirectUi : public DirectHost
    {
    protected:
        void SetUp() override
        {
            DirectHost::SetUp();
            // A failed assertion inside the base SetUp returns from that function alone, so its
            // success is checked again before going on.
            ASSERT_NE (instance, nullptr);

            // A bare virtual display refuses a few of JUCE's requests (it has no window manager);
            // a host carries on after them.
            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
            // Every copy of JUCE in the process uses Xlib from several threads, which Xlib allows
            // only when it was told so before its first connection.
            XInitThreads();
            display = XOpenDisplay (nullptr);
            ASSERT_NE (display, nullptr) << "the UI needs a display";
            parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 400, 0, 0, 0);
            XMapWindow (display, parent);
            // Waits until the server has created the window, because the UI may refer to it over a
            // connection of its own.
            XSync (display, False);

            const auto entry = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (module, "lv2ui_descriptor"));
            ASSERT_NE (entry, nullptr);
            uiDescriptor = entry (0);
            ASSERT_NE (uiDescriptor, nullptr);

            // The feature's data is the window's id itself, cast to a pointer, not the address of
            // a variable.
            const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
            const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, instance };
            const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
            const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
            const LV2_Feature* features[] { &parentFeature, &instanceFeature, &resizeFeature, &mapFeature, nullptr };

            LV2UI_Widget widget = nullptr;
            // `this` becomes the controller that recordWrite gets back with each port write.
            ui = uiDescriptor->instantiate (uiDescriptor, descriptor->URI, bundle.getFullPathName().toRawUTF8(), recordWrite, this,
                                            &widget, features);
            ASSERT_NE (ui, nullptr);
            EXPECT_NE (widget, nullptr);

            idleInterface = static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface));
            uiResize = static_cast<const LV2UI_Resize*> (uiDescriptor->extension_data (LV2_UI__resize));
            ASSERT_NE (idleInterface, nullptr);
            ASSERT_NE (uiResize, nullptr);
        }

        void TearDown() override
        {
            // The UI goes first, while its parent window and the plug-in instance still exist; the
            // window and the display connection follow, and the base class unloads the module
            // last.
            if (ui != nullptr)
                uiDescriptor->cleanup (ui);

            if (display != nullptr)
            {
                XDestroyWindow (display, parent);
                XCloseDisplay (display);
            }

            DirectHost::TearDown();
        }

        void idleFor (int milliseconds)
        {
            // The UI gets its turn on this thread only through these calls. 300 ms makes 15 of
            // them, with sleeps between that leave time for other threads.
            for (int elapsed = 0; elapsed < milliseconds; elapsed += 20)
            {
                idleInterface->idle (ui);
                juce::Thread::sleep (20);
            }
        }

        static void recordWrite (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            // Protocol 0 is LV2's plain float control value; writes in other protocols are not
            // recorded. A later write to the same port replaces the earlier one.
            if (size == sizeof (float) && protocol == 0)
                static_cast<DirectUi*> (controller)->written[port] = *static_cast<const float*> (buffer);
        }

        // What the host's state would hand the plug-in: the document in the host blob, in JUCE's base-64 text.
        void restoreState (const juce::String& document)
        {
            juce::MemoryBlock blob;
            // The document must be well-formed XML, because the parsed pointer is used without a
            // check.
            juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (document), blob);
            // Kept in a member because `retrieve` hands out a pointer into it, which has to stay
            // valid while the restore runs.
            stateText = blob.toBase64Encoding().toStdString();

            const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
            ASSERT_NE (state, nullptr);
            const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
                auto& test = *static_cast<DirectUi*> (handle);

                // Null tells the plug-in that the state has no value under that key. For the
                // matching key, the size counts the string's terminator.
                if (key != test.urids.map ((std::string (test.descriptor->URI) + ":StateString").c_str()))
                    return nullptr;

                *size = test.stateText.size() + 1;
                *type = test.urids.map (LV2_ATOM__String);
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return test.stateText.c_str();
            };

            const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
            const LV2_Feature* features[] { &mapFeature, nullptr };
            EXPECT_EQ (state->restore (instance, retrieve, this, 0, features), LV2_STATE_SUCCESS);
        }

        Display* display = nullptr;
        Window parent = 0;
        const LV2UI_Descriptor* uiDescriptor = nullptr;
        LV2UI_Handle ui = nullptr;
        const LV2UI_Idle_Interface* idleInterface = nullptr;
        const LV2UI_Resize* uiResize = nullptr;
        std::string stateText;

        // Empty until the UI first asks for a size, and afterwards its latest request.
        std::optional<std::pair<int, int>> askedSize;
        LV2UI_Resize resize { this, [] (LV2UI_Feature_Handle handle, int width, int height) {
                                 static_cast<DirectUi*> (handle)->askedSize = std::make_pair (width, height);
                                 return 0;
                             } };
        // The last value the UI wrote, by port index.
        std::map<uint32_t, float> written;
    };
}

// The host sizes the window; the editor takes the zoom whose window comes nearest, at the
// design's proportions and within the zoom's range and the screen, and asks for that size.
TEST_F (DirectUi, TakesTheHostsSizeAtTheZoomRules)
{
    constexpr int designWidth = 1080, designHeight = 322;
    idleFor (300);
    ASSERT_TRUE (askedSize.has_value());
    EXPECT_EQ (*askedSize, std::make_pair (designWidth, designHeight)) << "a new window opens at 100 %";

    const auto screenWidth = DisplayWidth (display, DefaultScreen (display));

    struct Case
    {
        const char* description;
        int width, height;
        int lowestWidth, highestWidth; // the zoom's rounding moves the window by a pixel or two
    };

    // 110 % of 1080 by 322 is 1188 by 354. 75 % is 810 wide, so the request for 300 should end
    // there, and the oversized one within 12 pixels of the screen's width.
    for (const auto& [description, width, height, lowestWidth, highestWidth] :
         { Case { "110 %", 1188, 354, 1186, 1190 },
           Case { "below 75 %", 300, 90, 808, 812 },
           Case { "beyond the screen", 5000, 1491, screenWidth - 12, screenWidth } })
    {
        SCOPED_TRACE (description);
        uiResize->ui_resize (ui, width, height);
        idleFor (300);
        ASSERT_TRUE (askedSize.has_value());
        const auto [askedWidth, askedHeight] = *askedSize;
        EXPECT_GE (askedWidth, lowestWidth);
        EXPECT_LE (askedWidth, highestWidth);
        // Integer arithmetic: a width of 1188 gives 1188 * 322 / 1080 = 354.
        EXPECT_NEAR (askedHeight, askedWidth * designHeight / designWidth, 2) << "at the design's proportions";
    }
}

// A change the plug-in makes itself (here a restored state) reaches the host's port too.
TEST_F (DirectUi, WritesTheProcessorsChangesBackToTheirPorts)
{
    descriptor->activate (instance);
    run (std::vector<float> (blockSize, 0.0f));
    idleFor (100);
    // Drops whatever the UI wrote while starting up, so that the checks see what followed the
    // restore.
    written.clear();

    restoreState (R"(<PARAMETERS metaLoadedPresetName="Init"><PARAM id="feedback" value="0.8"/><PARAM id="delayTime" value="250"/></PARAMETERS>)");
    idleFor (200);

    // A port that was not written reads as 0 here, which fails the comparison.
    EXPECT_FLOAT_EQ (written[ports.at ("feedback")], 0.8f);
    EXPECT_FLOAT_EQ (written[ports.at ("delayTime")], 250.0f);
    // Uses count because indexing would add the very entry it looks for.
    EXPECT_EQ (written.count (ports.at ("grit")), 0u) << "an unchanged parameter is left alone";
    descriptor->deactivate (instance);
}

// The UI hears of the host's own changes on the message thread, and never sends them back as
// new ones.
TEST_F (DirectUi, LeavesTheHostsOwnChangesAlone)
{
    descriptor->activate (instance);
    run (std::vector<float> (blockSize, 0.0f));
    idleFor (100);
    written.clear();

    controls["feedback"] = 0.8f;
    controls["sync"] = 1.0f;
    // The block carries the new port values into the processor; the idling after it gives the UI
    // time to hear of them and, if it did so, to write them back.
    run (std::vector<float> (blockSize, 0.0f));
    idleFor (200);

    // The message is built only when the check fails, so begin() is not dereferenced on an empty
    // map.
    EXPECT_TRUE (written.empty()) << written.size() << " ports written, the first " << written.begin()->first;
    descriptor->deactivate (instance);
}
