-- What the saved session in this folder holds: Brackwater's controls, by the names Ardour shows,
-- in the plug-in's own units, and the preset its state names.
return {
	sessionName = "bw-saved-lv2",
	presetName = "Dub Echo",
	values = {
		["Delay Time"] = 437.5,
		["Feedback"] = 0.62,
		["Dry/Wet"] = 0.43,
		["Grit"] = 0.17,
		["Width"] = 0.8,
		["Release"] = 1.25,
		["Ducking Depth"] = 0.35,
		["Cutoff"] = 5400,
		["Bright"] = 240,
		["Sync"] = 1,
		["Subdivision"] = 9,
		["BPM"] = 133.5,
		["Wow & Flutter"] = 0.07,
		["Wow Speed"] = 2.5,
		["Diffusion"] = 0.55,
		["Damping"] = 7300,
		-- The 0.0.1 build had no such switches: a session it saved opens with them off.
		["Trails"] = 0,
		["Freeze"] = 0,
	},
}
