// Runs saved fuzz inputs (seed corpora and every input that once crashed) through a fuzz
// target without libFuzzer, so that any build of the tests keeps them as regression tests.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
    // A folder that does not exist yet (no crash was ever kept for a target) holds no inputs.
    juce::Array<juce::File> inputsIn (const juce::File& location)
    {
        if (! location.exists())
            return {};

        if (! location.isDirectory())
            return { location };

        auto files = location.findChildFiles (juce::File::findFiles, true);
        files.sort();
        return files;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <input file or folder>...\n", argv[0]);
        return 2;
    }

    LLVMFuzzerInitialize (&argc, &argv);
    int replayed = 0;

    for (int i = 1; i < argc; ++i)
    {
        for (const auto& input : inputsIn (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i])))
        {
            juce::MemoryBlock data;

            if (! input.loadFileAsData (data))
            {
                std::fprintf (stderr, "cannot read %s\n", input.getFullPathName().toRawUTF8());
                return 1;
            }

            LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (data.getData()), data.getSize());
            ++replayed;
        }
    }

    std::printf ("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
