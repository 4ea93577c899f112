-- The renders of the DAW test. Each puts one plug-in format on a stereo track after the test
-- impulse, with the settings below in the plug-in's own units, and names the echo spacing that
-- those settings must give at the new session's tempo of 120 BPM.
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

	-- What a host needs to turn a plain value into a VST3 normalised one: range, skew and the
	-- name under which the parameter is published.
	ranges = {
		delayTime   = { 0.1, 8000,  0.28, "Delay Time" },
		feedback    = { 0,   0.99,  1,    "Feedback" },
		dryWet      = { 0,   1,     1,    "Dry/Wet" },
		grit        = { 0,   1,     1,    "Grit" },
		wowDepth    = { 0,   1,     1,    "Wow & Flutter" },
		cutoff      = { 20,  20000, 0.35, "Cutoff" },
		hpCutoff    = { 20,  8000,  0.35, "Bright" },
		sync        = { 0,   1,     1,    "Sync" },
		subdivision = { 0,   13,    1,    "Subdivision" },
		bpm         = { 40,  260,   1,    "BPM" },
	},

	cases = {
		{ name = "vst3-free", format = "VST3", settings = freeTime,     echoMs = 300 },
		{ name = "lv2-free",  format = "LV2",  settings = freeTime,     echoMs = 300 },
		{ name = "vst3-sync", format = "VST3", settings = syncedToHost, echoMs = 250 },
		{ name = "lv2-sync",  format = "LV2",  settings = syncedToHost, echoMs = 250 },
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
