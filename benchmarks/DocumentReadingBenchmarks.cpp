// What reading a state document costs: the plug-in's own reader beside JUCE's on an ordinary
// document, and how long the reader takes to refuse every input the fuzzers ever flagged and
// to read the largest document it accepts.
//   ./build/benchmarks/brackwater_document_benchmarks --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line)

#include "state/StrictXmlReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
    // The document a fresh instance writes: sixteen parameters and a preset name.
    std::string ordinaryDocument()
    {
        juce::XmlElement document ("PARAMETERS");
        document.setAttribute ("metaLoadedPresetName", "Init");

        for (int i = 0; i < 16; ++i)
        {
            auto* parameter = document.createNewChildElement ("PARAM");
            parameter->setAttribute ("id", "parameter" + juce::String (i));
            parameter->setAttribute ("value", 0.2599999904632568 * i);
        }

        return document.toString().toStdString();
    }

    // As many parameters as fit under the size limit.
    std::string largestDocument()
    {
        const std::string child = "<PARAM id=\"feedback\" value=\"0.25\"/>";
        std::string text = "<PARAMETERS>";

        while (text.size() + child.size() + 13 <= StrictXmlReader::largestDocument)
            text += child;

        return text + "</PARAMETERS>";
    }

    void readWith (benchmark::State& state, const std::string& text, bool strict)
    {
        for (auto _ : state)
        {
            auto document = strict ? StrictXmlReader::parse (text.data(), text.size()).document
                                   : juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
            benchmark::DoNotOptimize (document);
        }

        state.SetBytesProcessed ((int64_t) (state.iterations() * text.size()));
    }

    // Each kept regression, read as the preset loader reads a file.
    void registerRegressions()
    {
        const auto folder = juce::File (BRACKWATER_FUZZ_REGRESSIONS).getChildFile ("preset_file");

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            const auto name = "Refuse/strict/" + file.getFileName().toStdString();
            benchmark::RegisterBenchmark (name.c_str(), [file] (benchmark::State& state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize (StrictXmlReader::readFile (file));
            });
        }
    }
}

int main (int argc, char** argv)
{
    const auto ordinary = ordinaryDocument();
    const auto largest = largestDocument();

    benchmark::RegisterBenchmark ("Read/strict/ordinary", readWith, ordinary, true);
    benchmark::RegisterBenchmark ("Read/juce/ordinary", readWith, ordinary, false);
    benchmark::RegisterBenchmark ("Read/strict/largest", readWith, largest, true)->Unit (benchmark::kMillisecond);
    registerRegressions();

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
