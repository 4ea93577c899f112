ardour {
	["type"]    = "dsp",
	name        = "Brackwater Benchmark Noise",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Brackwater",
	description = [[White noise at -18 dBFS RMS that is the same on every pass: each sample is a hash of its
session position and channel, so every plug-in in the side-by-side benchmark gets the very same audio.]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

-- A uniform distribution's RMS is its peak over sqrt (3).
local peak = 10 ^ (-18 / 20) * math.sqrt (3)

local function hash (n)
	local h = (n * 2654435761) % 4294967296
	h = ((h ~ (h >> 15)) * 2246822519) % 4294967296
	return h ~ (h >> 13)
end

function dsp_run (ins, outs, n_samples)
	local first = Session:transport_sample ()
	for c = 1, #outs do
		local samples = outs[c]:array ()
		for i = 1, n_samples do
			samples[i] = (hash ((first + i) * 2 + c) / 2147483648.0 - 1.0) * peak
		end
	end
end
