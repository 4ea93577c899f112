/*
 * Checks how the processor's state is written into the block a host stores, how such a block or a
 * preset file is read back, and what a restore makes of content that is damaged, incomplete or out
 * of range. The StateRestore tests share one path: a processor's state is taken as an XML
 * document, altered, wrapped into a block and restored, and then the plain parameter values or the
 * preset name are compared. Tests of reading alone call StateDocument directly, with a block or a
 * file. Each test builds its own processors, so no state carries over between tests.
 */
#include "state/StateDocument.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

using StateTestSupport::allValues;
using StateTestSupport::blobAround;
using StateTestSupport::blobOf;
using StateTestSupport::defaultValue;
using StateTestSupport::documentOf;
using StateTestSupport::paramChild;
using StateTestSupport::plainValue;
using StateTestSupport::restore;
using StateTestSupport::setDistinctValues;
using StateTestSupport::setPlainValue;
using StateTestSupport::stateOf;
using StateTestSupport::textOf;

namespace
{
    // Stored little-endian, so a block begins with the bytes 0x56, 0x43, 0x32, 0x21.
    constexpr auto hostMagic = 0x21324356u;
    // Four bytes of magic and four bytes of text length. The text follows, then one zero byte, so
    // a block is nine bytes longer than its text.
    constexpr auto headerSize = 8;

    // Compares plain values with each parameter's own range. Both ends count as inside, so a value
    // clamped to a limit passes.
    bool allFiniteAndInRange (BrackwaterAudioProcessor& processor)
    {
        for (const auto& parameter : Parameters::table)
        {
            const auto* id = parameter.id;
            const auto& range = processor.apvts.getParameter (id)->getNormalisableRange();
            const auto value = plainValue (processor, id);

            // The finite check is needed as well as the two comparisons: NaN compares false with
            // both ends and would otherwise pass as in range.
            if (! std::isfinite (value) || value < range.start || value > range.end)
                return false;
        }

        return true;
    }
}

TEST (StateBlob, FreshInstanceWritesTheDocumentInTheHostLayout)
{
    BrackwaterAudioProcessor processor;
    const auto block = stateOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // Stops the test on a short block, because the checks below read the eight header bytes and
    // the last byte directly.
    ASSERT_GT (block.getSize(), (size_t) headerSize + 1);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), hostMagic);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[3], 0x21);
    // The stored length covers the text alone, without the header and the closing zero: a block of
    // 509 bytes stores 500.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    // The document is written on one line, with a single space between the declaration and the
    // root element.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS ")) << text;

    const auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "PARAMETERS");
    // Exact counts, so an extra attribute on the root or an extra child fails here as surely as a
    // lost one.
    EXPECT_EQ (document->getNumAttributes(), 2);
    EXPECT_EQ (document->getStringAttribute ("metaLoadedPresetName"), "Init");
    EXPECT_EQ (document->getStringAttribute ("bypassed"), "0");
    EXPECT_EQ (document->getNumChildElements(), (int) Parameters::count);

    for (const auto& parameter : Parameters::table)
    {
        const auto* id = parameter.id;
        SCOPED_TRACE (id);
        const auto* child = paramChild (*document, id);
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getTagName(), "PARAM");
        // The attribute holds the value in the parameter's own units, not scaled to 0..1.
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), defaultValue (processor, id));
    }
}

TEST (StateBlob, RoundTripRestoresEveryParameterAndTheName)
{
    BrackwaterAudioProcessor source;
    setDistinctValues (source, 0.3f);
    source.presetLibrary.setCurrentPresetName ("Dusty Tape");

    BrackwaterAudioProcessor destination;
    // The two processors must differ beforehand, or the comparison after the restore would pass
    // even if nothing had been restored.
    ASSERT_NE (allValues (destination), allValues (source));

    restore (destination, stateOf (source));

    EXPECT_EQ (allValues (destination), allValues (source));
    EXPECT_EQ (destination.presetLibrary.getCurrentPresetName(), "Dusty Tape");
}

// Hands each bad block both to a processor, whose values and preset name must stay as they were,
// and to the reader itself.
TEST (StateBlob, RejectedBlobsChangeNothing)
{
    BrackwaterAudioProcessor other;
    setDistinctValues (other, 0.6f);
    other.presetLibrary.setCurrentPresetName ("Theirs");
    const auto valid = stateOf (other);
    const auto validSize = (int) valid.getSize();

    // Overwrites four bytes in a copy of the valid block: offset 0 is the magic, offset 4 the text
    // length. The byte swap gives the same stored order on a machine of either endianness.
    const auto withHeaderInt = [&valid] (size_t offset, juce::uint32 value) {
        auto copy = valid;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (value);
        copy.copyFrom (&littleEndian, (int) offset, sizeof (littleEndian));
        return copy;
    };

    struct RejectedBlob
    {
        juce::String description;
        juce::MemoryBlock bytes;
        // Passed to the reader separately from the bytes, so a case can claim zero, a negative
        // size or half the block while the memory behind it stays whole.
        std::optional<int> size; // the whole block when not given
        bool nullData = false;
    };

    // The header cases change one thing at a time. Flipping the lowest bit of the magic alters
    // only the first byte, and the top-bit case keeps the right length in the lower bits, so it
    // turns negative only when taken as a signed number. Halving the claimed size leaves the
    // stored length pointing past the end.
    std::vector<RejectedBlob> cases {
        { "null data", valid, validSize, true },
        { "size 0", valid, 0 },
        { "negative size", valid, -1 },
        { "wrong magic", withHeaderInt (0, hostMagic ^ 1u), std::nullopt },
        { "length 0", withHeaderInt (4, 0), std::nullopt },
        { "length with its top bit set", withHeaderInt (4, 0x80000000u | (juce::uint32) (validSize - 9)), std::nullopt },
        { "length larger than the data", valid, validSize / 2 },
        { "text that is not XML", blobAround ("no markup here"), std::nullopt },
        { "unbalanced XML", blobAround ("<PARAMETERS><PARAM id=\"feedback\" value=\"0.9\"></PARAMETERS>"), std::nullopt },
        { "another root element",
          blobAround ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OTHERPLUGIN metaLoadedPresetName=\"Theirs\">"
                      "<PARAM id=\"feedback\" value=\"0.9\"/></OTHERPLUGIN>"),
          std::nullopt },
    };

    // Sizes 1 to 8 end inside the header or right after it, so no text is left to read.
    for (int size = 1; size <= headerSize; ++size)
        cases.push_back ({ "blob of " + juce::String (size) + " bytes", valid, size });

    BrackwaterAudioProcessor processor;
    // Set from 0.2 where the rejected blocks carry values set from 0.6, so anything taken over
    // from them would show.
    setDistinctValues (processor, 0.2f);
    processor.presetLibrary.setCurrentPresetName ("Kept");
    const auto before = allValues (processor);

    for (auto& rejected : cases)
    {
        SCOPED_TRACE (rejected.description);
        const auto* data = rejected.nullData ? nullptr : rejected.bytes.getData();
        const auto size = rejected.size.value_or ((int) rejected.bytes.getSize());
        processor.setStateInformation (data, size);

        const auto document = StateDocument::readHostBlob (data, size);
        // A well-formed document with another root may still come out of the reader. The processor
        // must then refuse it by its root, which the checks below confirm.
        EXPECT_TRUE (document == nullptr || ! document->hasTagName ("PARAMETERS"));

        EXPECT_EQ (allValues (processor), before);
        EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Kept");
    }

    // The same blob whole is taken, so each case above was refused for its own fault.
    EXPECT_NE (StateDocument::readHostBlob (valid.getData(), validSize), nullptr);
    restore (processor, valid);
    EXPECT_EQ (allValues (processor), allValues (other));
    EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Theirs");
}

TEST (StateBlob, IndentedDocumentIsReadLikeTheOneLineForm)
{
    BrackwaterAudioProcessor source;
    setDistinctValues (source, 0.45f);
    const auto indented = documentOf (source)->toString();
    // Makes sure the text really spans several lines; otherwise this would only repeat the
    // one-line round trip.
    ASSERT_TRUE (indented.contains ("\n"));

    BrackwaterAudioProcessor destination;
    restore (destination, blobAround (indented));

    EXPECT_EQ (allValues (destination), allValues (source));
}

//==============================================================================
// A document sounds the same whatever was loaded before it: a parameter it does not name
// takes its default, as a preset file's does.
TEST (StateRestore, MissingParamChildTakesTheDefault)
{
    BrackwaterAudioProcessor processor;
    auto document = documentOf (processor);
    document->removeChildElement (paramChild (*document, ParameterIds::feedback), true);
    // A second, changed parameter shows that the document was applied and not refused as a whole.
    paramChild (*document, ParameterIds::dryWet)->setAttribute ("value", 0.8);

    // Set after the document was taken, so 0.6 exists only in the processor. If the missing child
    // were merely skipped, 0.6 would survive the restore.
    setPlainValue (processor, ParameterIds::feedback, 0.6f);
    restore (processor, blobOf (*document));

    const auto feedbackDefault = defaultValue (processor, ParameterIds::feedback);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::feedback), feedbackDefault);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::dryWet), 0.8f);

    // The default must also reach the next save, with the removed child present again.
    const auto written = documentOf (processor);
    ASSERT_NE (paramChild (*written, ParameterIds::feedback), nullptr);
    EXPECT_FLOAT_EQ ((float) paramChild (*written, ParameterIds::feedback)->getDoubleAttribute ("value"), feedbackDefault);
}

// Here the child is present but has no value, so finding a child by its ID is not enough to take a
// value from it.
TEST (StateRestore, ParamWithoutValueTakesTheDefault)
{
    BrackwaterAudioProcessor processor;
    setPlainValue (processor, ParameterIds::feedback, 0.6f);
    auto document = documentOf (processor);
    paramChild (*document, ParameterIds::feedback)->removeAttribute ("value");

    restore (processor, blobOf (*document));

    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::feedback), defaultValue (processor, ParameterIds::feedback));
}

// A child whose ID matches no parameter stays in the state and comes out with its text unchanged,
// yet adds no parameter to the processor.
TEST (StateRestore, UnknownParamIsKeptAndWrittenOutAgain)
{
    BrackwaterAudioProcessor processor;
    auto document = documentOf (processor);
    auto* unknown = document->createNewChildElement ("PARAM");
    unknown->setAttribute ("id", "shimmerAmount");
    unknown->setAttribute ("value", "0.7");

    restore (processor, blobOf (*document));

    const auto written = documentOf (processor);
    const auto* kept = paramChild (*written, "shimmerAmount");
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getStringAttribute ("value"), "0.7");
    EXPECT_EQ (processor.getParameters().size(), (int) Parameters::count);
}

TEST (StateRestore, PresetNameFollowsTheDocument)
{
    struct NameCase
    {
        const char* description;
        // Without a value the attribute is left out altogether, which differs from an attribute
        // that is present but empty.
        std::optional<juce::String> storedName;
        juce::String expectedName;
    };

    // A stored name is taken as it is, an empty one becomes "Init", and a missing one leaves the
    // current name alone.
    const NameCase cases[] {
        { "a name", juce::String ("Night Drive"), "Night Drive" },
        { "an empty name", juce::String(), "Init" },
        { "no name at all", std::nullopt, "Current" },
    };

    for (const auto& nameCase : cases)
    {
        SCOPED_TRACE (nameCase.description);
        BrackwaterAudioProcessor processor;
        processor.presetLibrary.setCurrentPresetName ("Current");

        auto document = documentOf (processor);
        // The document already carries "Current" as its name, so it has to go first or the case
        // without a name would still store one.
        document->removeAttribute ("metaLoadedPresetName");

        if (nameCase.storedName.has_value())
            document->setAttribute ("metaLoadedPresetName", *nameCase.storedName);

        // Shows that the restore took place. Without it, "Current" in the last case could equally
        // come from a refused document.
        paramChild (*document, ParameterIds::grit)->setAttribute ("value", 0.9);
        restore (processor, blobOf (*document));

        EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), nameCase.expectedName);
        EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::grit), 0.9f);
    }
}

//==============================================================================
TEST (StateRestore, ValueThatIsNoFiniteNumberTakesTheDefault)
{
    // "1e999" is written like a number but overflows a double to infinity, and "0.5x" must not be
    // read as 0.5 by stopping at the stray letter.
    const char* const nonFiniteTexts[] { "nan", "-NaN", "inf", "-inf", "1e999", "loud", "0.5x", "" };

    for (const auto* text : nonFiniteTexts)
    {
        SCOPED_TRACE (text);
        BrackwaterAudioProcessor processor;
        setPlainValue (processor, ParameterIds::feedback, 0.6f);
        setPlainValue (processor, ParameterIds::delayTime, 350.0f);

        auto document = documentOf (processor);
        paramChild (*document, ParameterIds::feedback)->setAttribute ("value", text);
        paramChild (*document, ParameterIds::delayTime)->setAttribute ("value", text);
        // One unusable value must not cost the rest of the document: this one still has to arrive.
        paramChild (*document, ParameterIds::grit)->setAttribute ("value", 0.9);
        restore (processor, blobOf (*document));

        EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::feedback), defaultValue (processor, ParameterIds::feedback));
        EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::delayTime), defaultValue (processor, ParameterIds::delayTime));
        EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::grit), 0.9f);

        // The bad text must not remain in the state, where the next save would write it out again.
        const auto written = documentOf (processor);
        EXPECT_TRUE (std::isfinite (paramChild (*written, ParameterIds::feedback)->getDoubleAttribute ("value")));
    }
}

TEST (StateRestore, NonFiniteValueInAChildOfAnotherTypeIsCaughtToo)
{
    // The parameter state binds children by their ID alone, so the child's type gives no cover.
    BrackwaterAudioProcessor processor;
    setPlainValue (processor, ParameterIds::feedback, 0.6f);

    auto document = documentOf (processor);
    // The original child goes first, so the KNOB element is the only one carrying this ID.
    document->removeChildElement (paramChild (*document, ParameterIds::feedback), true);
    auto* stray = document->createNewChildElement ("KNOB");
    stray->setAttribute ("id", ParameterIds::feedback);
    stray->setAttribute ("value", "nan");
    restore (processor, blobOf (*document));

    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::feedback), defaultValue (processor, ParameterIds::feedback));
}

// A finite number outside the range goes to the nearest limit and not to the default, both in the
// processor and in the next save.
TEST (StateRestore, OutOfRangeValueLandsInsideTheRange)
{
    struct RangeCase
    {
        const char* id;
        const char* storedValue;
        float expected;
    };

    // "1e300" is finite as a double but far beyond the largest float, about 3.4e38, so narrowing
    // it before clamping would give infinity. It still has to end at 8000. The upper limit of
    // subdivision is the last index, one less than the count.
    const RangeCase cases[] {
        { ParameterIds::feedback, "7", 0.99f },
        { ParameterIds::feedback, "-1", 0.0f },
        { ParameterIds::delayTime, "-3", 0.1f },
        { ParameterIds::delayTime, "1e300", 8000.0f },
        { ParameterIds::bpm, "0", 40.0f },
        { ParameterIds::subdivision, "40", (float) (Subdivisions::count - 1) },
        { ParameterIds::sync, "-2", 0.0f },
    };

    for (const auto& rangeCase : cases)
    {
        SCOPED_TRACE (juce::String (rangeCase.id) + " = " + rangeCase.storedValue);
        BrackwaterAudioProcessor processor;
        auto document = documentOf (processor);
        paramChild (*document, rangeCase.id)->setAttribute ("value", rangeCase.storedValue);
        restore (processor, blobOf (*document));

        EXPECT_FLOAT_EQ (plainValue (processor, rangeCase.id), rangeCase.expected);
        EXPECT_TRUE (allFiniteAndInRange (processor));

        const auto written = documentOf (processor);
        EXPECT_FLOAT_EQ ((float) paramChild (*written, rangeCase.id)->getDoubleAttribute ("value"), rangeCase.expected);
    }
}

//==============================================================================
TEST (StateDocumentReading, HostileTextIsRefused)
{
    // Picks a name not yet in use, so no existing file in the home folder is overwritten.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("hostile", ".bw");

    for (const auto& hostile : StateTestSupport::hostileTexts())
    {
        SCOPED_TRACE (hostile.description);
        const auto blob = blobAround (hostile.bytes);
        EXPECT_EQ (StateDocument::readHostBlob (blob.getData(), (int) blob.getSize()), nullptr);

        // If the write failed, a null result could come from the file and not from its text, so
        // the test stops here.
        ASSERT_TRUE (file.replaceWithData (hostile.bytes.data(), hostile.bytes.size()));
        EXPECT_EQ (StateDocument::readFile (file), nullptr);
    }

    file.deleteFile();
}

TEST (StateDocumentReading, OrdinaryVariationsOfTheDocumentAreRead)
{
    struct ReadableText
    {
        const char* description;
        const char* text;
        const char* presetName;
    };

    // Each text is valid XML with something a simple scan could trip over: "<<<" inside CDATA is
    // plain text, "/>" inside quotes does not end the tag, and entities are decoded, so
    // "&lt;c&gt;" reads as "<c>".
    const ReadableText cases[] {
        { "no declaration", "<PARAMETERS metaLoadedPresetName=\"Plain\"/>", "Plain" },
        { "a comment and a CDATA section",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- saved by hand -->\r\n"
          "<PARAMETERS metaLoadedPresetName=\"Noted\"><![CDATA[<<<]]><PARAM id=\"feedback\" value=\"0.5\"/></PARAMETERS>",
          "Noted" },
        { "markup characters in an attribute", "<PARAMETERS metaLoadedPresetName=\"a/>b &lt;c&gt; &amp; 'd'\"/>", "a/>b <c> & 'd'" },
        { "a name beyond ASCII", "<PARAMETERS metaLoadedPresetName=\"Caf\xc3\xa9\"/>", "Caf\xc3\xa9" },
    };

    for (const auto& readable : cases)
    {
        SCOPED_TRACE (readable.description);
        const auto blob = blobAround (readable.text);
        const auto document = StateDocument::readHostBlob (blob.getData(), (int) blob.getSize());

        ASSERT_NE (document, nullptr);
        EXPECT_TRUE (document->hasTagName ("PARAMETERS"));
        // The expected names are UTF-8 bytes, where 0xc3 0xa9 is a single character, so they are
        // decoded as such before comparing.
        EXPECT_EQ (StateDocument::presetNameIn (*document), juce::String::fromUTF8 (readable.presetName));
    }
}

TEST (StateDocumentReading, PresetFileWithAByteOrderMarkIsRead)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("marked", ".bw");
    // The three bytes before the root element are the UTF-8 byte order mark. They must be skipped
    // and not taken for text in front of the document.
    const std::string text = "\xef\xbb\xbf<PARAMETERS metaLoadedPresetName=\"Marked\"/>";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    const auto document = StateDocument::readFile (file);
    // Deleted before the assertions, since a failing ASSERT leaves the test at once and the file
    // would stay behind. The document is already in memory.
    file.deleteFile();

    ASSERT_NE (document, nullptr);
    EXPECT_EQ (StateDocument::presetNameIn (*document), juce::String ("Marked"));
}
