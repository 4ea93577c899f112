/*
 * Turns the host's time:Position events into the play head that the processor asks for tempo and
 * position. read merges each position's fields into known, getPosition translates known into
 * JUCE's terms, and advance moves it on once the block has been played. The order within a block
 * is therefore read, process, advance; advancing earlier would show the processor the next block's
 * position. Nothing here is locked, so these calls belong on one thread.
 */
#include "lv2/HostTransport.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

HostTransport::HostTransport (const LV2_URID_Map& map)
{
    const auto idOf = [&map] (const char* uri) { return map.map (map.handle, uri); };

    // Filled by position, so the order must match the members of Urids. They all have one type, so
    // the compiler would not notice a swap.
    urids = { idOf (LV2_ATOM__Blank), idOf (LV2_ATOM__Object), idOf (LV2_ATOM__Float),
              idOf (LV2_ATOM__Double), idOf (LV2_ATOM__Int), idOf (LV2_ATOM__Long),
              idOf (LV2_TIME__Position), idOf (LV2_TIME__bar), idOf (LV2_TIME__barBeat),
              idOf (LV2_TIME__beatUnit), idOf (LV2_TIME__beatsPerBar), idOf (LV2_TIME__beatsPerMinute),
              idOf (LV2_TIME__frame), idOf (LV2_TIME__speed) };
}

// Hosts may send the same property as a float, double, int or long, so all four are accepted. The
// size is checked before the body is read. A missing atom or any other type gives no value, which
// leaves the caller's earlier one in place.
std::optional<double> HostTransport::numberIn (const LV2_Atom* atom) const noexcept
{
    if (atom == nullptr)
        return std::nullopt;

    if (atom->type == urids.atomFloat && atom->size >= sizeof (float))
        return (double) reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
    if (atom->type == urids.atomDouble && atom->size >= sizeof (double))
        return reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
    if (atom->type == urids.atomInt && atom->size >= sizeof (int32_t))
        return (double) reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
    if (atom->type == urids.atomLong && atom->size >= sizeof (int64_t))
        return (double) reinterpret_cast<const LV2_Atom_Long*> (atom)->body;

    return std::nullopt;
}

void HostTransport::read (const LV2_Atom_Sequence& events) noexcept
{
    LV2_ATOM_SEQUENCE_FOREACH (&events, event)
    {
        const auto& body = event->body;

        // Blank is the older type for an object and has the same layout, so both are read alike.
        if (body.type != urids.atomObject && body.type != urids.atomBlank)
            continue;

        const auto& object = *reinterpret_cast<const LV2_Atom_Object*> (&body);

        if (object.body.otype == urids.position)
            readPosition (object);
    }
}

void HostTransport::readPosition (const LV2_Atom_Object& position) noexcept
{
    const LV2_Atom* bar = nullptr;
    const LV2_Atom* barBeat = nullptr;
    const LV2_Atom* beatUnit = nullptr;
    const LV2_Atom* beatsPerBar = nullptr;
    const LV2_Atom* beatsPerMinute = nullptr;
    const LV2_Atom* frame = nullptr;
    const LV2_Atom* speed = nullptr;

    // The list of key and pointer pairs ends with the 0. A property the object lacks leaves its
    // pointer null, which numberIn takes as no value.
    lv2_atom_object_get (&position, urids.bar, &bar, urids.barBeat, &barBeat, urids.beatUnit, &beatUnit,
                         urids.beatsPerBar, &beatsPerBar, urids.beatsPerMinute, &beatsPerMinute, urids.frame, &frame,
                         urids.speed, &speed, 0);

    // A position tells only what it carries; the rest stays as the last one told it.
    const auto keep = [this] (std::optional<double>& slot, const LV2_Atom* atom) {
        if (const auto value = numberIn (atom))
            slot = *value;
    };

    keep (known.bar, bar);
    keep (known.barBeat, barBeat);
    keep (known.beatsPerBar, beatsPerBar);
    keep (known.bpm, beatsPerMinute);
    keep (known.frame, frame);

    if (const auto unit = numberIn (beatUnit))
        known.beatUnit = (int) *unit;

    if (const auto newSpeed = numberIn (speed))
        known.speed = *newSpeed;

    anyPosition = true;
}

// Moves the last known position on by one block, so that it stays current while the host sends
// nothing. At speed 1, 120 bpm and 48000 Hz, 24000 frames are half a second, which adds 24000 /
// 48000 * 120 / 60 = 1 beat. A speed of 0 means stopped, and nothing moves.
void HostTransport::advance (uint32_t numFrames) noexcept
{
    if (known.speed == 0.0)
        return;

    const auto frames = known.speed * (double) numFrames;

    if (known.frame)
        *known.frame += frames;

    if (known.bpm && known.barBeat && sampleRate > 0.0)
    {
        *known.barBeat += frames / sampleRate * *known.bpm / 60.0;

        if (known.beatsPerBar && *known.beatsPerBar > 0.0)
        {
            // A loop, since a long block can pass more than one bar line. In a bar of 4 beats, 3.5
            // plus 1 gives 4.5, which becomes beat 0.5 of the next bar.
            while (*known.barBeat >= *known.beatsPerBar)
            {
                *known.barBeat -= *known.beatsPerBar;

                if (known.bar)
                    *known.bar += 1.0;
            }
        }
    }
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostTransport::getPosition() const
{
    // Until the host has sent a position, the processor is told that there is none, rather than
    // that the transport stands at zero.
    if (! anyPosition)
        return {};

    PositionInfo info;
    info.setIsPlaying (known.speed != 0.0);

    if (known.bpm)
        info.setBpm (*known.bpm);

    if (known.beatsPerBar && known.beatUnit)
        info.setTimeSignature (TimeSignature { (int) *known.beatsPerBar, *known.beatUnit });

    // Fields the host never told are left unset, so the processor can tell an unknown value from a
    // zero.
    if (known.frame)
    {
        info.setTimeInSamples ((int64_t) *known.frame);

        if (sampleRate > 0.0)
            info.setTimeInSeconds (*known.frame / sampleRate);
    }

    if (known.bar)
        info.setBarCount ((int64_t) *known.bar);

    // Quarter notes from the session's start, for a meter whose beat is a quarter or not.
    if (known.bar && known.barBeat && known.beatsPerBar && known.beatUnit && *known.beatUnit > 0)
    {
        // In 6/8 a beat is 4 / 8 = 0.5 quarters. With bar 2 and barBeat 3, the bar starts at 2 * 6
        // * 0.5 = 6 and the position is 6 + 3 * 0.5 = 7.5.
        const auto quartersPerBeat = 4.0 / (double) *known.beatUnit;
        const auto barStart = *known.bar * *known.beatsPerBar * quartersPerBeat;
        info.setPpqPositionOfLastBarStart (barStart);
        info.setPpqPosition (barStart + *known.barBeat * quartersPerBeat);
    }

    return info;
}
