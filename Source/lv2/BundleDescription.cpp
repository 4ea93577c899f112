/*
 * Builds the Turtle text of an LV2 bundle as strings in memory: a manifest, a plug-in description,
 * a UI description and the presets. The four builders keep no state between calls and open no
 * files; the caller gets each document as a returned string. The manifest names dsp.ttl, ui.ttl
 * and presets.ttl as the places to read on, so the other texts have to be stored under those
 * names. Subjects that appear in more than one document take their URIs from Lv2Uris, and preset
 * URIs also pass through slugFor, which is what ties the documents together. The small writers
 * append fragments that end in a semicolon, leaving the caller to close the bracket or the
 * statement.
 */
#include "lv2/BundleDescription.h"

#include "lv2/Lv2Uris.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace BundleDescription
{
    namespace
    {
        // Turtle allows a prefix to be declared without being used, so one block can head several
        // documents. A prefix used in the fragments below but not declared here, such as plug,
        // must be added by the function that writes the document.
        const char* const prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                     "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                     "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                     "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                                     "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                     "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                                     "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                     "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                     "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                     "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                     "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                     "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                     "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
                                     "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                                     "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                     "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                                     "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n";

        // Only adds the angle brackets and escapes nothing, so the text passed in must already be
        // a valid IRI.
        std::string iri (const std::string& uri) { return "<" + uri + ">"; }

        // A Turtle string: quotes, backslashes and line breaks escaped.
        std::string quoted (const std::string& text)
        {
            // The opening quote goes in here and the closing one on return, so callers must not
            // add their own. For example, a label Say "hi" comes out as "Say \"hi\"".
            std::string result = "\"";

            for (const auto character : text)
            {
                switch (character)
                {
                    case '"': result += "\\\""; break;
                    case '\\': result += "\\\\"; break;
                    case '\n': result += "\\n"; break;
                    default: result += character; break;
                }
            }

            return result + "\"";
        }

        // Enough digits that the value reads back as the same single-precision number.
        std::string number (float value)
        {
            // Nine significant digits need at most 15 characters, as in -1.17549435e-38, so 32
            // leave ample room for the terminator.
            char text[32];
            std::snprintf (text, sizeof (text), "%.9g", (double) value);
            std::string result (text);

            // A bare 1 would be an integer in Turtle, so it becomes 1.0, and 20000 becomes
            // 20000.0. Text that already has a point or an exponent, such as 0.100000001 for 0.1f
            // or 1e-05, is a decimal or double already and stays as it is.
            if (result.find_first_of (".eE") == std::string::npos)
                result += ".0";

            return result;
        }

        // One row for a port that exists whatever parameters the plug-in has. The index is written
        // out from PortLayout, so the order of the rows affects only the order of the text, not
        // the port numbers.
        struct FixedPort
        {
            uint32_t index;
            // A Turtle object list that is written unquoted after "a", so it needs its own commas
            // and declared prefixes.
            const char* types;
            const char* symbol;
            const char* name;
            // Whole predicate lines, copied unescaped. Each has to end in " ;" and a newline,
            // because the closing bracket follows directly.
            const char* extra;
        };

        // clang-format off
        const FixedPort fixedPorts[] {
            { PortLayout::audioInLeft,   "lv2:InputPort , lv2:AudioPort",  "audio_in_1",   "Audio In 1",
              "\t\tpg:group plug:input ;\n\t\tlv2:designation pg:left ;\n" },
            { PortLayout::audioInRight,  "lv2:InputPort , lv2:AudioPort",  "audio_in_2",   "Audio In 2",
              "\t\tpg:group plug:input ;\n\t\tlv2:designation pg:right ;\n" },
            { PortLayout::audioOutLeft,  "lv2:OutputPort , lv2:AudioPort", "audio_out_1",  "Audio Out 1",
              "\t\tpg:group plug:output ;\n\t\tlv2:designation pg:left ;\n" },
            { PortLayout::audioOutRight, "lv2:OutputPort , lv2:AudioPort", "audio_out_2",  "Audio Out 2",
              "\t\tpg:group plug:output ;\n\t\tlv2:designation pg:right ;\n" },
            { PortLayout::events,        "lv2:InputPort , atom:AtomPort",  "in",           "In",
              "\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports time:Position ;\n\t\tlv2:designation lv2:control ;\n" },
            { PortLayout::notifications, "lv2:OutputPort , atom:AtomPort", "out",          "Out",
              "\t\tatom:bufferType atom:Sequence ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n" },
            { PortLayout::latency,       "lv2:OutputPort , lv2:ControlPort", "latency",    "Latency",
              "\t\tlv2:designation lv2:latency ;\n\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
              "\t\tunits:unit units:frame ;\n" },
            { PortLayout::freeWheeling,  "lv2:InputPort , lv2:ControlPort", "freeWheeling", "Free Wheeling",
              "\t\tlv2:designation lv2:freeWheeling ;\n\t\tlv2:default 0.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n" },
            { PortLayout::enabled,       "lv2:InputPort , lv2:ControlPort", "enabled",     "Enabled",
              "\t\tlv2:designation lv2:enabled ;\n\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n" },
        };
        // clang-format on

        // The preset's subject and what both files say of it.
        std::string presetSubject (const Preset& preset)
        {
            // The statement is left open after the label: the caller adds at least one more
            // predicate and the final full stop. Building the subject in one place gives the
            // manifest and the presets document the same URI for a preset, without which a host
            // could not match the two entries.
            return "\n" + iri (Lv2Uris::preset (slugFor (preset.label))) + "\n\ta pset:Preset ;\n" + "\tlv2:appliesTo "
                   + iri (Lv2Uris::plugin) + " ;\n" + "\trdfs:label " + quoted (preset.label) + " ;\n";
        }

        // Writes only the inside of the port's blank node; plugin() supplies the brackets around
        // it. The trailing semicolon before the closing bracket is legal Turtle.
        void writeFixedPort (std::ostringstream& out, const FixedPort& port)
        {
            out << "\t\ta " << port.types << " ;\n"
                << "\t\tlv2:index " << port.index << " ;\n"
                << "\t\tlv2:symbol " << quoted (port.symbol) << " ;\n"
                << "\t\tlv2:name " << quoted (port.name) << " ;\n"
                << port.extra;
        }

        void writeParameterPort (std::ostringstream& out, const PortLayout::ParameterPort& port)
        {
            out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
                << "\t\tlv2:index " << port.index << " ;\n"
                << "\t\tlv2:symbol " << quoted (port.symbol) << " ;\n"
                << "\t\tlv2:name " << quoted (port.name) << " ;\n"
                << "\t\tlv2:default " << number (port.defaultValue) << " ;\n"
                << "\t\tlv2:minimum " << number (port.minimum) << " ;\n"
                << "\t\tlv2:maximum " << number (port.maximum) << " ;\n";

            // A kind that is neither toggle nor enumeration gets no port property, which leaves it
            // an ordinary control with a range.
            if (port.kind == PortLayout::ControlKind::toggle)
                out << "\t\tlv2:portProperty lv2:toggled ;\n";

            if (port.kind == PortLayout::ControlKind::enumeration)
            {
                out << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n"
                    << "\t\tlv2:scalePoint ";

                // The points form one comma-separated object list: the first opens with a bracket
                // alone, later ones with a comma before it. The predicate is already written at
                // this point, so an enumeration has to bring at least one scale point.
                for (size_t i = 0; i < port.scalePoints.size(); ++i)
                    out << (i == 0 ? "[\n" : " , [\n") << "\t\t\trdfs:label " << quoted (port.scalePoints[i].label) << " ;\n"
                        << "\t\t\trdf:value " << number (port.scalePoints[i].value) << " ;\n\t\t]";

                out << " ;\n";
            }
        }
    }

    // Lowercases letters, keeps digits and turns each run of other characters into one hyphen.
    // "Dub  Echo!" gives "dub-echo". Labels that differ only in case or punctuation give the same
    // slug and so the same preset URI, so labels must differ in more than that.
    std::string slugFor (const std::string& label)
    {
        std::string slug;
        bool pendingHyphen = false;

        for (const auto character : label)
        {
            // The cast matters because std::isalnum and std::tolower are undefined for negative
            // values, which a plain char can hold for bytes above 127.
            if (std::isalnum ((unsigned char) character) == 0)
            {
                // The hyphen is only noted here and written when another letter or digit follows.
                // That keeps it from ending the slug, and the test for an empty slug keeps it from
                // starting one.
                pendingHyphen = ! slug.empty();
                continue;
            }

            if (pendingHyphen)
                slug += '-';

            pendingHyphen = false;
            slug += (char) std::tolower ((unsigned char) character);
        }

        return slug;
    }

    std::string manifest (const std::vector<Preset>& presets)
    {
        std::ostringstream out;
        // The plug-in and its UI name the same binary. It is a relative reference, resolved
        // against the place the manifest is read from.
        out << prefixes << "\n"
            << iri (Lv2Uris::plugin) << "\n\ta lv2:Plugin ;\n\tlv2:binary <" << BRACKWATER_LV2_BINARY << "> ;\n"
            << "\trdfs:seeAlso <dsp.ttl> .\n\n"
            << iri (Lv2Uris::ui) << "\n\ta ui:X11UI ;\n\tlv2:binary <" << BRACKWATER_LV2_BINARY << "> ;\n"
            << "\trdfs:seeAlso <ui.ttl> .\n";

        for (const auto& preset : presets)
            out << presetSubject (preset) << "\trdfs:seeAlso <presets.ttl> .\n";

        return out.str();
    }

    std::string plugin (const Identity& identity, const std::vector<PortLayout::ParameterPort>& parameters)
    {
        // LV2 versions are minor and micro numbers; the major one is the URI's to change.
        int major = 0, minor = 0, micro = 0;
        // Fields that cannot be read keep their zero: "1.4" gives minor 4 and micro 0. The major
        // number is read only to get past it, while the full version text still goes into
        // doap:revision.
        std::sscanf (identity.version.c_str(), "%d.%d.%d", &major, &minor, &micro);

        std::ostringstream out;
        // The plug prefix is the plug-in's URI followed by a colon, so plug:input is that URI with
        // ":input" appended. The fixed audio ports refer to these two groups, so the names must
        // match those in their rows.
        out << prefixes << "@prefix plug:  <" << Lv2Uris::plugin << ":> .\n\n"
            << "plug:input\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:name \"Input\" ;\n\tlv2:symbol \"input\" .\n\n"
            << "plug:output\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:name \"Output\" ;\n\tlv2:symbol \"output\" .\n\n"
            << iri (Lv2Uris::plugin) << "\n"
            << "\ta lv2:Plugin , lv2:" << BRACKWATER_LV2_PLUGIN_CLASS << " , doap:Project ;\n"
            << "\tdoap:name " << quoted (identity.name) << " ;\n"
            << "\tlv2:project " << iri (Lv2Uris::plugin) << " ;\n"
            << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name " << quoted (identity.maker) << " ;\n\t] ;\n"
            << "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision " << quoted (identity.version) << " ;\n\t] ;\n"
            << "\tlv2:minorVersion " << minor << " ;\n"
            << "\tlv2:microVersion " << micro << " ;\n"
            << "\tui:ui " << iri (Lv2Uris::ui) << " ;\n"
            << "\tlv2:requiredFeature urid:map ;\n"
            << "\tlv2:optionalFeature lv2:hardRTCapable , bufs:boundedBlockLength , opts:options ;\n"
            << "\topts:supportedOption bufs:maxBlockLength ;\n"
            << "\tlv2:extensionData state:interface ;\n"
            << "\tpg:mainInput plug:input ;\n"
            << "\tpg:mainOutput plug:output ;\n"
            << "\tlv2:port ";

        bool first = true;
        // Both loops below share this flag, so fixed and parameter ports join into a single
        // lv2:port list with a comma before every entry but the first.
        const auto open = [&out, &first] {
            out << (first ? "[\n" : " , [\n");
            first = false;
        };

        for (const auto& port : fixedPorts)
        {
            open();
            writeFixedPort (out, port);
            out << "\t]";
        }

        for (const auto& port : parameters)
        {
            open();
            writeParameterPort (out, port);
            out << "\t]";
        }

        out << " .\n";
        return out.str();
    }

    // Declares just the two prefixes it uses, so the instance-access feature is spelled out as a
    // full IRI. Requiring that feature means the host has to run the UI in the plug-in's own
    // process.
    std::string ui()
    {
        std::ostringstream out;
        out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
            << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
            << iri (Lv2Uris::ui) << "\n"
            << "\tlv2:requiredFeature ui:parent , ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> ;\n"
            << "\tlv2:optionalFeature ui:resize ;\n"
            << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
        return out.str();
    }

    std::string presets (const std::vector<Preset>& presets)
    {
        std::ostringstream out;
        // The state key is described as a string property because each preset below stores its
        // state under it as a plain quoted literal.
        out << prefixes << "@prefix owl:   <http://www.w3.org/2002/07/owl#> .\n\n"
            << iri (Lv2Uris::stateKey) << "\n\ta rdf:Property , owl:DatatypeProperty ;\n"
            << "\trdfs:label \"plug-in state\" ;\n"
            << "\trdfs:comment \"The plug-in's whole state, as its host state blob in JUCE's base64.\" ;\n"
            << "\trdfs:range xsd:string .\n";

        for (const auto& preset : presets)
        {
            out << presetSubject (preset) << "\tlv2:port ";

            // Values are matched to ports by symbol, not by index, so each symbol here must be the
            // same as the one plugin() wrote for that port.
            for (size_t i = 0; i < preset.portValues.size(); ++i)
                out << (i == 0 ? "[\n" : " , [\n") << "\t\tlv2:symbol " << quoted (preset.portValues[i].first) << " ;\n"
                    << "\t\tpset:value " << number (preset.portValues[i].second) << " ;\n\t]";

            // Ends the port list, adds the state as a blank node with the one key, and closes the
            // statement that presetSubject opened.
            out << " ;\n\tstate:state [\n\t\t" << iri (Lv2Uris::stateKey) << " " << quoted (preset.state) << " ;\n\t] .\n";
        }

        return out.str();
    }
}
