/*
 * Each test hands text to the reader and checks the pair that comes back: a document pointer that
 * is set on success, and a problem text that explains a refusal. Small builders make inputs of an
 * exact depth, length or size, so that a limit can be tested one step either side of its edge.
 * Tables of cases run through one loop, with a trace naming the row that failed. The last test
 * goes through real files in a temporary folder instead of text in memory.
 */
#include "state/StrictXmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // The size is passed along with the pointer, so zero bytes inside the string reach the reader
    // instead of shortening the text here.
    StrictXmlReader::Result parse (const std::string& text)
    {
        return StrictXmlReader::parse (text.data(), text.size());
    }

    std::string repeated (const std::string& piece, size_t count)
    {
        std::string text;

        for (size_t i = 0; i < count; ++i)
            text += piece;

        return text;
    }

    // The root counts as the first level: a depth of 2 gives <A><A></A></A>.
    std::string nested (int depth)
    {
        return repeated ("<A>", (size_t) depth) + repeated ("</A>", (size_t) depth);
    }

    void write (const juce::File& file, const std::string& bytes)
    {
        // An ASSERT leaves only the function it stands in, which must return void. A failed write
        // is recorded, but the calling test carries on.
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    // The numbered names keep the attributes distinct, since a repeated one would be refused for
    // another reason. A count of 2 gives <A a0="" a1=""/>.
    std::string withAttributes (int count)
    {
        std::string text = "<A";

        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"\"";

        return text + "/>";
    }

    // The length counts only the bytes between the quotes.
    std::string withValueOfLength (size_t length)
    {
        return "<A v=\"" + std::string (length, 'x') + "\"/>";
    }

    std::string withNameOfLength (size_t length)
    {
        return "<" + std::string (length, 'n') + "/>";
    }

    // A document of exactly this many bytes: one element padded out by a comment.
    std::string documentOfSize (size_t size)
    {
        const std::string element = "<A/>";
        const std::string commentOpen = "<!--", commentClose = "-->";
        // The fixed parts take 4 + 4 + 3 = 11 bytes, so a size of 20 leaves 9 filler letters. A
        // size below 11 would wrap the unsigned subtraction round to a huge count.
        return element + commentOpen + std::string (size - element.size() - commentOpen.size() - commentClose.size(), 'c') + commentClose;
    }
}

TEST (StrictXmlReader, ReadsTheDocumentsJuceWritesExactly)
{
    juce::XmlElement written ("PARAMETERS");
    // The value mixes markup characters, both kinds of quote, a two-byte UTF-8 letter, a newline
    // and a tab. The reader turns a literal newline or tab in a value into a space, so these two
    // survive only when written as character references.
    written.setAttribute ("metaLoadedPresetName", juce::String::fromUTF8 ("Tape <\"Caf\xc3\xa9\"> & 'Dub'\n\ttab"));

    for (int i = 0; i < 16; ++i)
    {
        auto* child = written.createNewChildElement ("PARAM");
        child->setAttribute ("id", "p" + juce::String (i));
        child->setAttribute ("value", 0.1 * i);
    }

    // The default format puts children on lines of their own and the other keeps everything on one
    // line. White space between elements must not turn into extra children, or the comparison
    // below fails.
    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
    {
        const auto text = written.toString (format).toStdString();
        const auto result = parse (text);

        ASSERT_NE (result.document, nullptr) << result.problem;
        // Passing false makes the order of the attributes count as well.
        EXPECT_TRUE (result.document->isEquivalentTo (&written, false)) << text;
    }
}

TEST (StrictXmlReader, ReadsOrdinaryXmlAndDecodesItsReferences)
{
    struct Readable
    {
        const char* description;
        std::string text;
        const char* expectedName; // the root's "name" attribute as read
        // JUCE counts text nodes as children too, so this number also shows whether text was
        // dropped.
        int expectedChildren;
    };

    // The character references cover one, three and four bytes of UTF-8: 65 and x42 give A and B,
    // x20AC gives three bytes and 128512 gives four. In the line-end row, "\r\n" becomes a single
    // space, not two.
    const Readable cases[] {
        { "single quotes and spaces around '='", "<R name = 'a\"b' ><C/></R>", "a\"b", 1 },
        { "predefined entities", "<R name=\"&lt;&gt;&amp;&quot;&apos;\"/>", "<>&\"'", 0 },
        { "decimal and hex character references", "<R name=\"&#65;&#x42;&#x20AC;&#128512;\"/>", "AB\xe2\x82\xac\xf0\x9f\x98\x80", 0 },
        { "literal line ends and tabs in a value become spaces", "<R name=\"a\r\nb\nc\td\"/>", "a b c d", 0 },
        { "a declaration, comments and an instruction around the root",
          "<?xml version=\"1.0\"?>\n<!-- by hand -->\n<?app keep?><R name=\"x\"><!-- inside --><C/></R>\n<!-- after -->\n",
          "x", 1 },
        { "text and CDATA inside the root are passed over", "<R name=\"x\">text &amp; more<![CDATA[<<>>]]><C/><C/></R>", "x", 2 },
        { "children keep their order", "<R name=\"x\"><C n=\"1\"/><C n=\"2\"></C><C n=\"3\"/></R>", "x", 3 },
    };

    for (const auto& readable : cases)
    {
        SCOPED_TRACE (readable.description);
        const auto result = parse (readable.text);

        ASSERT_NE (result.document, nullptr) << result.problem;
        EXPECT_EQ (result.document->getStringAttribute ("name"), juce::String::fromUTF8 (readable.expectedName));
        EXPECT_EQ (result.document->getNumChildElements(), readable.expectedChildren);
    }

    // The table compares only the number of children, so their order is checked here: the child at
    // index 0 must carry n = 1, and so on.
    const auto ordered = parse ("<R><C n=\"1\"/><C n=\"2\"></C><C n=\"3\"/></R>");
    ASSERT_NE (ordered.document, nullptr);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (ordered.document->getChildElement (i)->getIntAttribute ("n"), i + 1);
}

TEST (StrictXmlReader, RefusesWhatIsNotAWellFormedStateDocumentAndSaysWhy)
{
    struct Refused
    {
        const char* description;
        std::string text;
        const char* problem;
    };

    // Each text is a fragment of the expected message. Some rows sit right at an edge: x110000 is
    // one past the last Unicode code point, the bytes c0 bc spell '<' in two bytes where one is
    // enough, and ed a0 80 encodes the surrogate D800. The name beyond ASCII ends after "Caf", so
    // the complaint is about the missing space before what follows.
    const Refused cases[] {
        { "empty text", "", "no element" },
        { "only white space and a comment", " <!-- nothing --> ", "no element" },
        { "text outside the root", "junk<R/>", "text outside the root element" },
        { "a root left open", "<R><C/>", "the text ends inside <R>" },
        { "a mismatched end tag", "<R><C></R></C>", "</R> closing <C>" },
        { "an end tag with nothing open", "</R>", "an end tag with no element open" },
        { "a second root", "<R/><S/>", "a second root element" },
        { "a DOCTYPE", "<!DOCTYPE R SYSTEM \"/etc/hostname\"><R/>", "a DOCTYPE" },
        { "an instruction inside an element", "<R><?a?>x</R>", "a processing instruction inside an element" },
        { "an instruction with no end", "<?xml version=\"1.0\"", "a processing instruction that never ends" },
        { "a comment with no end", "<R><!-- open", "a comment that never ends" },
        { "CDATA outside the root", "<![CDATA[x]]><R/>", "a CDATA section outside the root element" },
        { "a repeated attribute", "<R v=\"1\" v=\"2\"/>", "the attribute v twice" },
        { "attributes run together", "<R a=\"1\"b=\"2\"/>", "expected a space before an attribute" },
        { "an unquoted value", "<R v=1/>", "expected a quoted attribute value" },
        { "a value that never ends", "<R v=\"1/>", "an attribute value that never ends" },
        { "a raw '<' in a value", "<R v=\"<\"/>", "a '<' inside an attribute value" },
        { "an unknown entity", "<R v=\"&nbsp;\"/>", "an unknown entity &nbsp;" },
        { "an ampersand alone", "<R v=\"a & b\"/>", "an '&' that starts no reference" },
        { "an empty reference", "<R v=\"&;\"/>", "an unknown entity &;" },
        { "a character reference without digits", "<R>&#x;</R>", "an unknown entity &#x;" },
        { "a character reference with a stray letter", "<R>&#1a;</R>", "an unknown entity &#1a;" },
        { "a reference to a control character", "<R v=\"&#1;\"/>", "a character XML does not allow" },
        { "a reference beyond Unicode", "<R v=\"&#x110000;\"/>", "a character XML does not allow" },
        { "a name beyond ASCII", "<Caf\xc3\xa9/>", "expected a space before an attribute" },
        { "a raw control character", "<R v=\"\x01\"/>", "not part of a UTF-8 XML character" },
        { "a byte that is not UTF-8", "<R v=\"\xff\"/>", "not part of a UTF-8 XML character" },
        { "a sequence cut short", "<R/>\xe2\x82", "not part of a UTF-8 XML character" },
        { "an overlong encoding", "<R v=\"\xc0\xbc\"/>", "not part of a UTF-8 XML character" },
        { "an encoded surrogate", "<R v=\"\xed\xa0\x80\"/>", "not part of a UTF-8 XML character" },
    };

    for (const auto& refused : cases)
    {
        SCOPED_TRACE (refused.description);
        const auto result = parse (refused.text);

        EXPECT_EQ (result.document, nullptr);
        EXPECT_TRUE (result.problem.contains (refused.problem)) << result.problem;
        // A refusal gives the byte where reading stopped, except when no element was found at all.
        EXPECT_TRUE (result.problem.contains (" at byte ") || result.problem.contains ("no element")) << result.problem;
    }
}

TEST (StrictXmlReader, TheTextEndsAtTheFirstZeroByte)
{
    // The explicit length of 9 (4 + 1 + 4) keeps the zero byte and what follows it, which the
    // plain constructor would cut off. If the reader went past the zero, <S/> would be refused as
    // a second root.
    const std::string text ("<R/>\0<S/>", 9);
    EXPECT_NE (parse (text).document, nullptr);
    // Here the end tag lies behind the zero, so the root is still open when the text ends.
    EXPECT_EQ (parse (std::string ("<R>\0</R>", 8)).document, nullptr);
    // A null pointer must be refused even when the size claims there are bytes to read.
    EXPECT_EQ (StrictXmlReader::parse (nullptr, 10).document, nullptr);
}

TEST (StrictXmlReader, EachLimitIsTheLastSizeAccepted)
{
    struct Limit
    {
        const char* description;
        std::string atTheLimit;
        std::string beyondIt;
        const char* problem;
    };

    // Inputs are built from the reader's constants, but the expected messages spell the numbers
    // out. Changing a limit therefore means checking the text in its row too.
    const Limit limits[] {
        { "nesting", nested (StrictXmlReader::deepestNesting), nested (StrictXmlReader::deepestNesting + 1), "nested deeper than 8" },
        { "attribute value", withValueOfLength (StrictXmlReader::longestAttributeValue),
          withValueOfLength (StrictXmlReader::longestAttributeValue + 1), "longer than 4096 bytes" },
        { "name", withNameOfLength (StrictXmlReader::longestName), withNameOfLength (StrictXmlReader::longestName + 1),
          "a name longer than 256 bytes" },
        { "attributes on one element", withAttributes (StrictXmlReader::mostAttributesPerElement),
          withAttributes (StrictXmlReader::mostAttributesPerElement + 1), "more than 64 attributes" },
        { "document size", documentOfSize (StrictXmlReader::largestDocument), documentOfSize (StrictXmlReader::largestDocument + 1),
          "larger than 1024 KiB" },
    };

    for (const auto& limit : limits)
    {
        SCOPED_TRACE (limit.description);
        const auto accepted = parse (limit.atTheLimit);
        const auto refused = parse (limit.beyondIt);

        EXPECT_NE (accepted.document, nullptr) << accepted.problem;
        EXPECT_EQ (refused.document, nullptr);
        EXPECT_TRUE (refused.problem.contains (limit.problem)) << refused.problem;
    }
}

TEST (StrictXmlReader, NestingFarBeyondTheLimitIsRefusedWithoutRecursion)
{
    // The 300000 tags take 900000 bytes, less than the 1048576 allowed, so the depth is what gets
    // refused and not the size. A reader that called itself for each open element could run out of
    // stack here.
    const auto result = parse (repeated ("<A>", 300000));

    EXPECT_EQ (result.document, nullptr);
    EXPECT_TRUE (result.problem.contains ("nested deeper than")) << result.problem;
}

TEST (StrictXmlReader, AFileIsReadAfterItsByteOrderMarkAndRefusedWhenTooLarge)
{
    // An unused name is picked, so the test does not touch a folder that is already there.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("strict-xml", {});
    ASSERT_TRUE (folder.createDirectory());

    const auto marked = folder.getChildFile ("marked.bw");
    // The first three bytes are the UTF-8 byte order mark, which must not count as text outside
    // the root.
    write (marked, "\xef\xbb\xbf<R name=\"Marked\"/>");
    const auto read = StrictXmlReader::readFile (marked);
    ASSERT_NE (read.document, nullptr) << read.problem;
    EXPECT_EQ (read.document->getStringAttribute ("name"), "Marked");

    const auto large = folder.getChildFile ("large.bw");
    write (large, documentOfSize (StrictXmlReader::largestDocument + 1));
    EXPECT_TRUE (StrictXmlReader::readFile (large).problem.contains ("a file larger than 1024 KiB"));

    // A missing file is reported through the same result as a parsing problem.
    EXPECT_TRUE (StrictXmlReader::readFile (folder.getChildFile ("missing.bw")).problem.contains ("no such file"));
    folder.deleteRecursively();
}
