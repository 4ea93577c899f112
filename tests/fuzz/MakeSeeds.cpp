// Writes the seed inputs of the fuzz targets from the real processor: valid host state
// blobs and preset files, and the damaged forms they take in the wild.
//   brackwater_fuzz_seeds <state seed folder> <preset seed folder>

#include "PluginProcessor.h"
#include "state/StateDocument.h"
#include "ThrowAwayHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <functional>

namespace
{
    using DocumentEdit = std::function<void (juce::XmlElement&)>;

    // Looks at direct children only and returns the first match, or null when no child has the id.
    // With duplicates, the later ones are never reached.
    juce::XmlElement* parameterElement (juce::XmlElement& document, const juce::String& id)
    {
        for (auto* child : document.getChildIterator())
            if (child->getStringAttribute ("id") == id)
                return child;

        return nullptr;
    }

    // Takes text rather than a number so that spellings such as "nan" or "wide" reach the document
    // as they are. An id that is not in the document is skipped silently.
    void setValueText (juce::XmlElement& document, const juce::String& id, const juce::String& text)
    {
        if (auto* parameter = parameterElement (document, id))
            parameter->setAttribute ("value", text);
    }

    // Each new element becomes the parent of the next, so a depth of 40 gives one chain of 40
    // elements below the root, not 40 siblings.
    void nestDeeply (juce::XmlElement& document, int depth)
    {
        auto* element = &document;

        for (int i = 0; i < depth; ++i)
            element = element->createNewChildElement ("PARAM");
    }

    // Each edit turns the processor's own document into one seed.
    const std::vector<std::pair<juce::String, DocumentEdit>>& documentEdits()
    {
        // The name becomes the file name in both seed folders, so it must be unique there, also
        // among the damaged seeds, or one seed would overwrite another.
        static const std::vector<std::pair<juce::String, DocumentEdit>> edits {
            { "valid", [] (juce::XmlElement&) {} },
            { "valid-named", [] (juce::XmlElement& d) { d.setAttribute ("metaLoadedPresetName", "Dub Echo"); } },
            { "non-finite-values", [] (juce::XmlElement& d) {
                 setValueText (d, "feedback", "nan");
                 setValueText (d, "delayTime", "inf");
                 setValueText (d, "cutoff", "-inf");
                 // Too large for a double, which ends near 1.8e308, so a parser may turn this
                 // plain-looking number into infinity.
                 setValueText (d, "bpm", "1e999");
             } },
            { "out-of-range-values", [] (juce::XmlElement& d) {
                 setValueText (d, "delayTime", "-5");
                 setValueText (d, "feedback", "1e9");
                 setValueText (d, "subdivision", "99");
                 setValueText (d, "sync", "7");
                 setValueText (d, "damping", "-1e30");
             } },
            { "missing-attributes", [] (juce::XmlElement& d) {
                 // The lookup is dereferenced directly, so both ids must be in the document the
                 // processor writes. One element is left with an id but no value, the other with a
                 // value but no id.
                 parameterElement (d, "feedback")->removeAttribute ("value");
                 parameterElement (d, "grit")->removeAttribute ("id");
             } },
            { "text-values", [] (juce::XmlElement& d) {
                 setValueText (d, "width", "wide");
                 setValueText (d, "bpm", "");
                 // Hexadecimal floating point for 0.125: a parser in the style of strtod accepts
                 // it, while one that stops at the x reads 0.
                 setValueText (d, "dryWet", "0x1p-3");
             } },
            { "unknown-and-duplicate-parameters", [] (juce::XmlElement& d) {
                 auto* unknown = d.createNewChildElement ("PARAM");
                 unknown->setAttribute ("id", "notAParameter");
                 unknown->setAttribute ("value", 3.0);
                 // Appended after the original element, so the document holds two values for the
                 // same id and the reader has to settle on one.
                 auto* duplicate = d.createNewChildElement ("PARAM");
                 duplicate->setAttribute ("id", "feedback");
                 duplicate->setAttribute ("value", 0.9);
             } },
            { "empty-preset-name", [] (juce::XmlElement& d) { d.setAttribute ("metaLoadedPresetName", ""); } },
            { "no-preset-name", [] (juce::XmlElement& d) { d.removeAttribute ("metaLoadedPresetName"); } },
            { "lower-case-root", [] (juce::XmlElement& d) { d.setTagName ("parameters"); } },
            { "other-root", [] (juce::XmlElement& d) { d.setTagName ("SOMEOTHERPLUGIN"); } },
            { "no-parameters", [] (juce::XmlElement& d) { d.deleteAllChildElements(); } },
            { "nested-elements", [] (juce::XmlElement& d) { nestDeeply (d, 40); } },
        };

        return edits;
    }

    // Gives the layout hosts store: magic, little-endian length, the XML text and a terminating
    // zero byte. The offsets used in damagedBlobs() rely on it.
    juce::MemoryBlock blobOf (const juce::XmlElement& document)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (document, blob);
        return blob;
    }

    // The byte count leaves out the terminating zero, so a preset seed ends with its last
    // character, unlike a state blob.
    juce::MemoryBlock textOf (const juce::XmlElement& document, juce::XmlElement::TextFormat format = {})
    {
        const auto text = document.toString (format);
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // Works on its own copy of the blob, so the caller's stays intact for the next seed. The bytes
    // are stored lowest first on any machine: 0x80000010 becomes 10 00 00 80.
    juce::MemoryBlock withInt (juce::MemoryBlock blob, size_t offset, juce::uint32 value)
    {
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (value);
        blob.copyFrom (&littleEndian, (int) offset, sizeof (littleEndian));
        return blob;
    }

    // A size beyond the data is cut to what is there, so short input is never read past its end.
    juce::MemoryBlock prefix (const juce::MemoryBlock& data, size_t size)
    {
        return { data.getData(), juce::jmin (size, data.getSize()) };
    }

    // The fixed seed makes the bytes the same on each run, so regenerating the seeds does not
    // change this one; the state and preset folders get identical noise.
    juce::MemoryBlock noise (size_t size)
    {
        juce::Random random (7);
        juce::MemoryBlock data (size);

        for (size_t i = 0; i < size; ++i)
            data[i] = (char) random.nextInt (256);

        return data;
    }

    // Offset 0 is the magic and offset 4 the length. As a signed integer 0x80000010 is
    // -2147483632, which tests a reader that takes the length as signed. Four times the blob size
    // claims far more than is there: a 1000-byte blob announces 4000. Dropping the last byte
    // removes only the terminating zero and leaves the XML whole.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> damagedBlobs (const juce::MemoryBlock& valid)
    {
        return {
            { "header-only", prefix (valid, 8) },
            { "four-bytes", prefix (valid, 4) },
            { "wrong-magic", withInt (valid, 0, 0x21324357) },
            { "length-zero", withInt (valid, 4, 0) },
            { "length-top-bit", withInt (valid, 4, 0x80000010) },
            { "length-beyond-data", withInt (valid, 4, (juce::uint32) valid.getSize() * 4) },
            { "truncated", prefix (valid, valid.getSize() / 2) },
            { "no-terminator", prefix (valid, valid.getSize() - 1) },
            { "noise", noise (512) },
        };
    }

    std::vector<std::pair<juce::String, juce::MemoryBlock>> damagedPresets (const juce::MemoryBlock& valid)
    {
        const juce::String words ("just some words, not a document");
        // The length is given explicitly so that just the three mark bytes are copied, without the
        // literal's terminating zero; a complete valid document follows them.
        juce::MemoryBlock withByteOrderMark ("\xef\xbb\xbf", 3);
        withByteOrderMark.append (valid.getData(), valid.getSize());

        return {
            { "empty", {} },
            { "truncated", prefix (valid, valid.getSize() / 2) },
            { "not-xml", { words.toRawUTF8(), words.getNumBytesAsUTF8() } },
            { "byte-order-mark", withByteOrderMark },
            { "noise", noise (512) },
        };
    }

    bool write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& data)
    {
        const auto file = folder.getChildFile (name);
        // Deleting a file that does not exist counts as success, so a first run and a repeated one
        // both work. Empty data needs create(), because replaceWithData() with no bytes would
        // leave no file at all.
        return file.deleteFile() && (data.isEmpty() ? file.create().wasOk() : file.replaceWithData (data.getData(), data.getSize()));
    }

    // Expects a value from 0 to 1, which each parameter maps to its own range. The change stays in
    // the processor for whatever is written next.
    void setEveryParameter (BrackwaterAudioProcessor& processor, float normalisedValue)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (normalisedValue);
    }

    bool writeSeeds (BrackwaterAudioProcessor& processor, const juce::File& stateFolder, const juce::File& presetFolder)
    {
        // After the first failure the flag stays false and short-circuits the remaining writes,
        // though the loops still run to their end.
        bool ok = stateFolder.createDirectory() && presetFolder.createDirectory();

        for (const auto& [name, edit] : documentEdits())
        {
            // A fresh document for each edit keeps one edit's damage out of the next seed.
            const auto document = StateDocument::createXml (processor.apvts, "Init");
            edit (*document);
            ok = ok && write (stateFolder, name + ".bin", blobOf (*document))
                 && write (presetFolder, name + ".bw", textOf (*document));
        }

        const auto valid = StateDocument::createXml (processor.apvts, "Init");
        ok = ok && write (presetFolder, "valid-one-line.bw", textOf (*valid, juce::XmlElement::TextFormat().singleLine()));

        for (const auto& [name, data] : damagedBlobs (blobOf (*valid)))
            ok = ok && write (stateFolder, name + ".bin", data);

        for (const auto& [name, data] : damagedPresets (textOf (*valid)))
            ok = ok && write (presetFolder, name + ".bw", data);

        // Has to come last: these passes change the processor itself, whereas the seeds above are
        // made from its initial settings.
        for (const auto& [name, value] : { std::pair { "every-parameter-at-minimum", 0.0f }, std::pair { "every-parameter-at-maximum", 1.0f } })
        {
            setEveryParameter (processor, value);
            const auto document = StateDocument::createXml (processor.apvts, name);
            ok = ok && write (stateFolder, juce::String (name) + ".bin", blobOf (*document))
                 && write (presetFolder, juce::String (name) + ".bw", textOf (*document));
        }

        return ok;
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <state seed folder> <preset seed folder>\n", argv[0]);
        return 2;
    }

    // Made before the processor exists, so that its constructor already runs with the throw-away
    // home.
    const auto home = makeThrowAwayHome ("fuzz-seeds");
    // Declared outside the block so that the result outlives the processor. The block's end
    // destroys the processor first, then shuts JUCE down, and only then is the home deleted.
    bool ok = false;
    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        BrackwaterAudioProcessor processor;
        // Relative arguments are resolved against the working directory; an absolute path is taken
        // as it is.
        const auto here = juce::File::getCurrentWorkingDirectory();
        ok = writeSeeds (processor, here.getChildFile (argv[1]), here.getChildFile (argv[2]));
    }
    home.deleteRecursively();

    if (! ok)
        std::fprintf (stderr, "could not write every seed\n");

    // Seeds written before a failure stay in their folders; the exit code 1 tells a build step
    // that the set is incomplete, and 2 is kept for wrong usage.
    return ok ? 0 : 1;
}
