-- The renders of the DAW test. Each puts one plug-in format on a stereo track after the test
-- impulse, with the settings below in the plug-in's own units, and names the echo spacing that
-- those settings must give at the new session's tempo of 120 BPM. An "automation" case also
-- automates Feedback; a "preset" case loads factory presets from the host's menu instead.
--
-- Grit and wow are off so that the repeats are exact copies in time, the loop filters are wide
-- open so that each repeat stays a sharp click, and the "bpm" parameter of the synced renders is
-- deliberately not 120: an echo spacing of 250 ms proves that the host's tempo was used.

local function withCommonSettings (extra)
	local settings = { feedback = 0.5, dryWet = 0.5, grit = 0, wowDepth = 0, cutoff = 20000, hpCutoff = 20 }
	for id, value in pairs (extra) do
		settings[id] = value
	end
	return settings
end

local freeTime = withCommonSettings { delayTime = 300 }
local syncedToHost = withCommonSettings { sync = 1, subdivision = 8, bpm = 90 }

local setup = {
	sampleRate = 48000,
	blockSize = 2048,
	impulseAt = 4800,
	impulseLevel = 0.5,
	renderLength = 72000,

	-- Every parameter as a host sees it: range, skew (to turn a plain value into a VST3 normalised
	-- one), the name it is published under, and the value a new instance starts with.
	parameters = {
		delayTime   = { 0.1,   8000,  0.28, "Delay Time",    20 },
		feedback    = { 0,     0.99,  1,    "Feedback",      0.25 },
		dryWet      = { 0,     1,     1,    "Dry/Wet",       0.26 },
		grit        = { 0,     1,     1,    "Grit",          0.41 },
		width       = { 0,     1,     1,    "Width",         0 },
		release     = { 0.001, 2,     0.35, "Release",       0.5 },
		duckDepth   = { 0,     1,     1,    "Ducking Depth", 0 },
		cutoff      = { 20,    20000, 0.35, "Cutoff",        1380 },
		hpCutoff    = { 20,    8000,  0.35, "Bright",        35 },
		sync        = { 0,     1,     1,    "Sync",          0 },
		subdivision = { 0,     17,    1,    "Subdivision",   6 },
		bpm         = { 40,    260,   1,    "BPM",           120 },
		wowDepth    = { 0,     1,     1,    "Wow & Flutter", 0.15 },
		wowSpeed    = { 0.1,   6,     0.4,  "Wow Speed",     1 },
		diffusion   = { 0,     1,     1,    "Diffusion",     0 },
		damping     = { 200,   20000, 0.35, "Damping",       12000 },
		trails      = { 0,     1,     1,    "Trails",        0 },
		freeze      = { 0,     1,     1,    "Freeze",        0 },
	},

	-- Feedback automated from 0.5 down to this by automationAt (between the first and the
	-- second repeat), in samples from the session start, over a short ramp (Ardour keeps the
	-- lane in beats, so the points need to be apart by more than a tick).
	automatedFeedback = 0.2,
	automationAt = 4800 + 21600,
	automationRamp = 480,

	-- The factory preset the preset cases load last from the host's menu, and find again after the reload.
	presetName = "Tape Slapback",

	cases = {
		{ name = "vst3-free",       format = "VST3", kind = "echoes",     settings = freeTime,     echoMs = 300 },
		{ name = "lv2-free",        format = "LV2",  kind = "echoes",     settings = freeTime,     echoMs = 300 },
		{ name = "vst3-sync",       format = "VST3", kind = "echoes",     settings = syncedToHost, echoMs = 250 },
		{ name = "lv2-sync",        format = "LV2",  kind = "echoes",     settings = syncedToHost, echoMs = 250 },
		{ name = "vst3-automation", format = "VST3", kind = "automation", settings = freeTime,     echoMs = 300 },
		{ name = "lv2-automation",  format = "LV2",  kind = "automation", settings = freeTime,     echoMs = 300 },
		{ name = "vst3-preset",     format = "VST3", kind = "preset",     settings = {} },
		{ name = "lv2-preset",      format = "LV2",  kind = "preset",     settings = {} },
	},
}

-- The case a step of the test was started for.
function setup.find (name)
	for _, candidate in ipairs (setup.cases) do
		if candidate.name == name then return candidate end
	end
	error ("unknown case " .. tostring (name))
end

return setup
