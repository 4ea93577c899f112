/*
 * Turns the text of a state document into a tree of juce::XmlElement, or refuses it whole and says
 * why. A file is size-checked, loaded and stripped of its byte order mark, then goes the same way
 * as text in memory: cut at the first zero byte and handed to a Reader. The Reader checks the
 * encoding of the whole text first, then moves one shared cursor through it, choosing a reading
 * function by what stands there. A broken rule throws a Refusal that unwinds to parse(), and the
 * elements built so far are freed with the Reader. The tree holds elements and attributes only;
 * text, comments and CDATA are passed over.
 */
#include "state/StrictXmlReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    using StrictXmlReader::Result;

    // Thrown inside the reader only; parse() turns it into a refusal.
    struct Refusal
    {
        std::string problem;
    };

    bool isWhiteSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // Names are plain ASCII here, fewer than XML itself allows, so an accented letter is accepted
    // in text or a value but not in a name. A colon counts as an ordinary name character, so a
    // prefix stays part of the name.
    bool isNameStart (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
    bool isNameBody (char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    // The characters XML allows in a document at all: no control character but tab and line
    // ends, no U+FFFE or U+FFFF.
    bool isDocumentCharacter (juce::uint32 c)
    {
        // The gap from 0xd800 to 0xdfff keeps surrogates out. Zero is refused too, so no string
        // built from the text holds an embedded terminator.
        return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
               || (c >= 0x10000 && c <= 0x10ffff);
    }

    // Expects a code that isDocumentCharacter has accepted, as nothing is checked here. 0xe9 takes
    // the two-byte branch: 0xe9 >> 6 is 3, giving 0xc3, and the low six bits, 0x29, give 0xa9.
    void appendUtf8 (std::string& out, juce::uint32 c)
    {
        if (c < 0x80)
        {
            out += (char) c;
        }
        else if (c < 0x800)
        {
            out += (char) (0xc0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xe0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3f));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
    }

    // Where the text stops being well-formed UTF-8 of document characters (overlong forms,
    // surrogates and sequences cut short included), or end when it never does.
    const char* firstBadCharacter (const char* position, const char* end)
    {
        while (position < end)
        {
            const auto lead = (juce::uint8) *position;
            // The lead byte's top bits give the length of the sequence. A continuation byte (0x80
            // to 0xbf) or anything from 0xf8 up matches no pattern and gets 0, which is refused
            // below.
            const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2
                                             : (lead >> 4) == 0xe   ? 3
                                             : (lead >> 3) == 0x1e  ? 4
                                                                    : 0;

            // The remaining length is tested before any continuation byte is read, so a sequence
            // cut short at the end is never read past it.
            if (length == 0 || end - position < length)
                return position;

            // The mask keeps the payload bits of the lead: 0x1f, 0x0f or 0x07 for lengths 2, 3 and
            // 4. For e2 82 ac that leaves 2, then 0x82 after the second byte and 0x20ac after the
            // third.
            juce::uint32 c = length == 1 ? lead : (juce::uint32) (lead & (0x7f >> length));

            for (int i = 1; i < length; ++i)
            {
                const auto continuation = (juce::uint8) position[i];

                if ((continuation & 0xc0) != 0x80)
                    return position;

                c = (c << 6) | (continuation & 0x3f);
            }

            // Indexed by length. A smaller code would have fitted a shorter sequence: c0 80
            // decodes to 0, below 0x80, and is refused as overlong.
            constexpr juce::uint32 smallestOfLength[] { 0, 0, 0x80, 0x800, 0x10000 };

            if (c < smallestOfLength[length] || ! isDocumentCharacter (c))
                return position;

            position += length;
        }

        return end;
    }

    // One pass over the text, keeping the open elements on a stack of their own.
    class Reader
    {
    public:
        Reader (const char* textStart, const char* textEnd)
            : start (textStart),
              position (textStart),
              end (textEnd)
        {
        }

        std::unique_ptr<juce::XmlElement> readDocument()
        {
            // Once this has passed, the rest can work byte by byte: '<', '&' and the quotes never
            // occur inside a multi-byte UTF-8 sequence.
            if (const auto* bad = firstBadCharacter (start, end); bad != end)
                refuseAt (bad, "a byte that is not part of a UTF-8 XML character");

            // White space is skipped before the end is tested, so blanks around the root are no
            // text. Each branch either moves position forward or throws, which is what ends the
            // loop. The comment and CDATA tests must come before the one for "<!", which would
            // match both.
            while (skipWhiteSpace(), position < end)
            {
                if (*position != '<')
                    readText();
                else if (startsWith ("<!--"))
                    skipPast (4, "-->", "a comment");
                else if (startsWith ("<?"))
                    skipInstruction();
                else if (startsWith ("<![CDATA["))
                    readCData();
                else if (startsWith ("<!"))
                    refuse ("a DOCTYPE or other declaration, which a state document never has");
                else if (startsWith ("</"))
                    readEndTag();
                else
                    readStartTag();
            }

            if (! open.empty())
                refuse ("the text ends inside <" + open.back().element->getTagName().toStdString() + ">");

            if (root == nullptr)
                refuse ("no element");

            // The root is moved out, so a Reader serves for one document only.
            return std::move (root);
        }

    private:
        // An element still open, with the children it has so far; they are attached when it
        // closes, so that adding each one costs the same however many came before.
        struct OpenElement
        {
            // Not owned here: the element belongs to pendingRoot or to the children of the entry
            // below. It lives on the heap, so the pointer holds when the stack grows and moves its
            // entries.
            juce::XmlElement* element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        const char* const start;
        // The next byte to read; it never passes end.
        const char* position;
        const char* const end;
        std::unique_ptr<juce::XmlElement> pendingRoot; // the root while it is open
        std::unique_ptr<juce::XmlElement> root;        // the root once it has closed
        std::vector<OpenElement> open;

        [[noreturn]] void refuseAt (const char* where, const std::string& problem) const
        {
            // The position counts from 0 at the text given to the Reader, so a byte order mark
            // that readFile removed is not included.
            throw Refusal { problem + " at byte " + std::to_string (where - start) };
        }

        [[noreturn]] void refuse (const std::string& problem) const { refuseAt (position, problem); }

        bool startsWith (const char* prefix) const
        {
            const auto length = std::strlen (prefix);
            // The length is compared first, so that memcmp stays inside the text.
            return (std::size_t) (end - position) >= length && std::memcmp (position, prefix, length) == 0;
        }

        void expect (char c, const char* what)
        {
            if (position == end || *position != c)
                refuse (std::string ("expected ") + what);

            ++position;
        }

        void skipWhiteSpace()
        {
            while (position < end && isWhiteSpace (*position))
                ++position;
        }

        void skipPast (std::size_t openerLength, const char* terminator, const char* what)
        {
            // The search starts behind the opener, so its characters cannot serve as part of the
            // terminator: "<!-->" is still an open comment.
            const auto* found = std::search (position + openerLength, end, terminator, terminator + std::strlen (terminator));

            if (found == end)
                refuse (std::string (what) + " that never ends");

            position = found + std::strlen (terminator);
        }

        juce::String readName()
        {
            const auto* nameStart = position;

            if (position == end || ! isNameStart (*position))
                refuse ("expected a name");

            while (position < end && isNameBody (*position))
                ++position;

            // Every accepted character is one byte, so this limit counts characters as well.
            if ((std::size_t) (position - nameStart) > StrictXmlReader::longestName)
                refuseAt (nameStart, "a name longer than " + std::to_string (StrictXmlReader::longestName) + " bytes");

            return { juce::CharPointer_UTF8 (nameStart), juce::CharPointer_UTF8 (position) };
        }

        // The XML declaration is one of these, and a state document has no other. Inside an
        // element one is refused, as a document we write never holds one there.
        void skipInstruction()
        {
            if (! open.empty())
                refuse ("a processing instruction inside an element");

            position += 2;
            // Only checks that a name follows "<?"; the name itself is not kept.
            readName();
            skipPast (0, "?>", "a processing instruction");
        }

        // Character data is allowed, and passed over, inside the root element only.
        void requireInsideAnElement (const char* what)
        {
            // Callers ask before they move position, so the refusal points at the start of the
            // offending text.
            if (open.empty())
                refuse (std::string (what) + " outside the root element");
        }

        void readCData()
        {
            requireInsideAnElement ("a CDATA section");
            skipPast (9, "]]>", "a CDATA section");
        }

        void readText()
        {
            requireInsideAnElement ("text");
            // References are decoded only to have them checked, so a malformed one is refused even
            // in text that is thrown away.
            std::string ignored;

            while (position < end && *position != '<')
            {
                if (*position == '&')
                    readReference (ignored);
                else
                    ++position;
            }
        }

        // &amp; &lt; &gt; &quot; &apos;, or a character by its number.
        void readReference (std::string& out)
        {
            const auto* referenceStart = position++;
            // The name may have at most ten characters before the semicolon, so a stray '&' is
            // refused without searching the rest of the text.
            const auto* semicolon = std::find (position, std::min (end, position + 10), ';');

            if (semicolon == end || *semicolon != ';')
                refuseAt (referenceStart, "an '&' that starts no reference");

            const std::string name (position, semicolon);
            position = semicolon + 1;

            static constexpr std::pair<const char*, char> predefined[] {
                { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' }
            };

            for (const auto& [entity, character] : predefined)
            {
                if (name == entity)
                {
                    out += character;
                    return;
                }
            }

            // "&#x...;" or "&#...;" with at least one digit; the window above keeps it to 8 digits.
            const bool hex = name.rfind ("#x", 0) == 0;
            // A capital "#X41" is taken as decimal, and its 'X' then fails the digit test.
            const bool decimal = ! hex && name.rfind ("#", 0) == 0;
            const auto digits = hex ? name.substr (2) : decimal ? name.substr (1)
                                                                : std::string();
            // isxdigit is defined only for unsigned char values and EOF, hence the cast.
            const auto isDigit = [hex] (char c) { return hex ? std::isxdigit ((unsigned char) c) != 0 : (c >= '0' && c <= '9'); };

            if (digits.empty() || ! std::all_of (digits.begin(), digits.end(), isDigit))
                refuseAt (referenceStart, "an unknown entity &" + name + ";");

            // Ten characters leave room for eight hex digits after "#x" or nine decimal ones after
            // "#". The largest, 0xffffffff, still fits 32 bits, so stoul cannot throw for range.
            const auto code = (juce::uint32) std::stoul (digits, nullptr, hex ? 16 : 10);

            // The encoding check saw only the digits of the reference, so the character they stand
            // for is checked here; &#0; and &#xD800; end in a refusal.
            if (! isDocumentCharacter (code))
                refuseAt (referenceStart, "a reference to a character XML does not allow");

            appendUtf8 (out, code);
        }

        // Line ends and tabs in a value become spaces, as XML asks of every reader.
        std::string readAttributeValue()
        {
            if (position == end || (*position != '"' && *position != '\''))
                refuse ("expected a quoted attribute value");

            const auto quote = *position++;
            const auto* valueStart = position;
            std::string value;

            for (;;)
            {
                // Tested on every round, before the byte is read, since a missing closing quote
                // would otherwise lead past the end.
                if (position == end)
                    refuseAt (valueStart, "an attribute value that never ends");

                const auto c = *position;

                if (c == quote)
                    break;

                if (c == '<')
                    refuse ("a '<' inside an attribute value");

                if (c == '&')
                {
                    // What a reference yields is appended as it is: &#10; puts a real line feed
                    // into the value, while a line feed typed there becomes a space.
                    readReference (value);
                }
                else
                {
                    // The '\r' of a "\r\n" pair adds nothing and its '\n' adds the space, so the
                    // pair becomes one space. A lone '\r' becomes a space itself.
                    if (c != '\r' || position + 1 == end || position[1] != '\n')
                        value += isWhiteSpace (c) ? ' ' : c;

                    ++position;
                }

                // Counts the decoded bytes, so &amp; counts as one. Checking after each step stops
                // an oversized value early, and a value of exactly the longest length is still
                // accepted.
                if (value.size() > StrictXmlReader::longestAttributeValue)
                    refuseAt (valueStart, "an attribute value longer than " + std::to_string (StrictXmlReader::longestAttributeValue) + " bytes");
            }

            ++position;
            return value;
        }

        void readAttributes (juce::XmlElement& element)
        {
            for (;;)
            {
                const auto* beforeSpace = position;
                skipWhiteSpace();

                // The '>' or '/' is left in place for readStartTag, which tells an empty element
                // by it. The end of the text returns too, and is refused there by expect.
                if (position == end || *position == '>' || *position == '/')
                    return;

                // Catches a="1"b="2", where the second name follows the quote directly.
                if (position == beforeSpace)
                    refuse ("expected a space before an attribute");

                // Tested before the next attribute is read, so an element may hold exactly the
                // limit. It also bounds the search for duplicates below, which grows with the
                // number of attributes.
                if (element.getNumAttributes() == StrictXmlReader::mostAttributesPerElement)
                    refuse ("more than " + std::to_string (StrictXmlReader::mostAttributesPerElement) + " attributes on one element");

                const auto* nameStart = position;
                const auto name = readName();
                skipWhiteSpace();
                expect ('=', "'=' after an attribute name");
                skipWhiteSpace();
                const auto value = readAttributeValue();

                // setAttribute would quietly replace the earlier value, so a repeated name has to
                // be caught before it.
                if (element.hasAttribute (name))
                    refuseAt (nameStart, "the attribute " + name.toStdString() + " twice on one element");

                element.setAttribute (juce::Identifier (name), juce::String::fromUTF8 (value.data(), (int) value.size()));
            }
        }

        void readStartTag()
        {
            const auto* tagStart = position++;

            // The root is set only once the first element has closed, so this catches a sibling of
            // the root and not its children.
            if (root != nullptr)
                refuseAt (tagStart, "a second root element");

            // The root counts as the first level. Deleting a juce::XmlElement deletes its children
            // in turn, so the limit also bounds that recursion.
            if ((int) open.size() == StrictXmlReader::deepestNesting)
                refuseAt (tagStart, "elements nested deeper than " + std::to_string (StrictXmlReader::deepestNesting));

            auto element = std::make_unique<juce::XmlElement> (readName());
            readAttributes (*element);

            const bool empty = position < end && *position == '/';

            if (empty)
                ++position;

            // In an empty tag the '>' must follow the '/' directly; "<a/ >" is refused.
            expect ('>', "'>' at the end of a tag");

            // Taken before the element is moved to its owner, because the stack entry needs the
            // pointer afterwards.
            auto* raw = element.get();

            if (open.empty())
                pendingRoot = std::move (element);
            else
                open.back().children.push_back (std::move (element));

            open.push_back ({ raw, {} });

            // An empty element goes through the same open and close as any other, so "<a/>" alone
            // in a document also becomes the root.
            if (empty)
                close();
        }

        void readEndTag()
        {
            const auto* tagStart = position;
            position += 2;

            if (open.empty())
                refuseAt (tagStart, "an end tag with no element open");

            const auto name = readName();
            skipWhiteSpace();
            expect ('>', "'>' at the end of an end tag");

            // The comparison is case-sensitive, so </A> does not close <a>. Only the innermost
            // open element can be closed, which rules out overlapping elements.
            if (open.back().element->getTagName() != name)
                refuseAt (tagStart, "</" + name.toStdString() + "> closing <" + open.back().element->getTagName().toStdString() + ">");

            close();
        }

        void close()
        {
            // The reference is valid only until pop_back below.
            auto& closing = open.back();

            // Prepending in reverse keeps the document's order at a constant cost per child.
            for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
                closing.element->prependChildElement (child->release());

            open.pop_back();

            // From here on the document has its root: another element is refused, while comments,
            // instructions and white space may still follow.
            if (open.empty())
                root = std::move (pendingRoot);
        }
    };
}

Result StrictXmlReader::parse (const void* text, std::size_t numBytes)
{
    if (text == nullptr)
        return { nullptr, "no text" };

    const auto* begin = static_cast<const char*> (text);
    // Text ends at the first zero byte or after numBytes, whichever comes first, and what follows
    // a zero is ignored. The size limit below applies to the part before it.
    const auto* terminator = std::find (begin, begin + numBytes, '\0');

    if ((std::size_t) (terminator - begin) > largestDocument)
        return { nullptr, "a document larger than " + juce::String ((int) (largestDocument >> 10)) + " KiB" };

    try
    {
        // Text with no bytes gets this far and is refused for having no element.
        return { Reader (begin, terminator).readDocument(), {} };
    }
    catch (const Refusal& refusal)
    {
        return { nullptr, refusal.problem };
    }
}

Result StrictXmlReader::readFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return { nullptr, "no such file" };

    // Asked before loading, so that an oversized file is never brought into memory. The shift
    // turns bytes into KiB for the message: 1048576 >> 10 is 1024.
    if (file.getSize() > (juce::int64) largestDocument)
        return { nullptr, "a file larger than " + juce::String ((int) (largestDocument >> 10)) + " KiB" };

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return { nullptr, "a file that cannot be read" };

    const auto* text = static_cast<const char*> (bytes.getData());
    auto numBytes = bytes.getSize();

    // The mark has to go before parsing: U+FEFF is a valid document character, and the Reader
    // would refuse it as text outside the root element. The size test comes first because the
    // check reads three bytes.
    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        numBytes -= 3;
    }

    return parse (text, numBytes);
}
