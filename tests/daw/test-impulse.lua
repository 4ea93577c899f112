ardour {
	["type"]    = "dsp",
	name        = "Brackwater Test Impulse",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Brackwater",
	description = [[Replaces a track's audio with silence and one impulse at a fixed session sample.
Ardour's scripting has no call to import audio, so the DAW test makes its signal here.]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

function dsp_params ()
	return {
		{ ["type"] = "input", name = "At sample", min = 0, max = 100000000, default = 4800, integer = true },
		{ ["type"] = "input", name = "Level", min = 0, max = 1, default = 0.5 },
	}
end

function dsp_run (ins, outs, n_samples)
	local ctrl = CtrlPorts:array ()
	local at = math.floor (ctrl[1])
	local cycle_start = Session:transport_sample ()
	local fires = Session:transport_rolling () and at >= cycle_start and at < cycle_start + n_samples

	for c = 1, #outs do
		ARDOUR.DSP.memset (outs[c], 0, n_samples)
		if fires then
			outs[c]:array ()[at - cycle_start + 1] = ctrl[2]
		end
	end
end
