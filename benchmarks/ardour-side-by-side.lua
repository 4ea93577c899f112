-- One step of the side-by-side benchmark inside Ardour's headless Lua session tool:
--   ardour7-lua ardour-side-by-side.lua create SETTINGS WORK_DIR SECONDS
--   ardour7-lua ardour-side-by-side.lua measure SETTINGS WORK_DIR SECONDS PLUGIN
-- "create" builds the session of one group of settings: a stereo track fed by the benchmark
-- noise, with Brackwater's VST3, Brackwater's LV2 and Ardour's ACE Delay after it, each
-- deactivated, Brackwater set to SETTINGS ("defaults" or "everything-on"), and saves it.
-- "measure" opens that session, activates PLUGIN alone (vst3, lv2 or ace), exports SECONDS of
-- the session (Ardour runs as fast as it can while exporting) and prints the plug-in's mean DSP
-- time per block as Ardour measured it: "RESULT PLUGIN MICROSECONDS". Activating a plug-in
-- resets Ardour's timing of it, so the mean covers the export.

io.stdout:setvbuf ("no")

local mode, settingsName, workDir, seconds, pluginKey = arg[1], arg[2], arg[3], tonumber (arg[4]), arg[5]

local sampleRate = 48000
local blockSize = 512
local floatWavPreset = "6d1f3c1e-8d0b-4c1a-9f4e-2b7a5c9e0a11"
local sessionDir = workDir .. "/" .. settingsName .. "/session"
local sessionName = "side-by-side-" .. settingsName

-- Everything on: each of these parameters runs from 0 to 1, so its plain value is also its
-- normalised one, and the VST3's normalised controls and the LV2's plain ones take the same number.
local settings = {
	["defaults"] = {},
	["everything-on"] = {
		{ id = "grit", name = "Grit", value = 1 },
		{ id = "diffusion", name = "Diffusion", value = 1 },
		{ id = "wowDepth", name = "Wow & Flutter", value = 1 },
		{ id = "duckDepth", name = "Ducking Depth", value = 1 },
		{ id = "width", name = "Width", value = 1 },
		{ id = "sync", name = "Sync", value = 1 },
	},
}

local plugins = {
	vst3 = { name = "Brackwater", type = ARDOUR.PluginType.VST3 },
	lv2 = { name = "Brackwater", type = ARDOUR.PluginType.LV2 },
	ace = { name = "ACE Delay", type = ARDOUR.PluginType.LV2 },
}
local pluginOrder = { "vst3", "lv2", "ace" }

local function startEngine ()
	ARDOUR.config ():set_hide_dummy_backend (false)
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend ~= nil, "the dummy backend is missing")
	backend:set_device_name ("Silence")
	AudioEngine:set_sample_rate (sampleRate)
	AudioEngine:set_buffer_size (blockSize)
	assert (AudioEngine:start (false) == 0, "the audio engine did not start")
end

local function pluginInfo (wanted)
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.name == wanted.name and info.type == wanted.type then return info end
	end
	error ("Ardour does not list " .. wanted.name)
end

-- Both formats publish these parameters as controls named as the host lists them.
local function setBrackwater (processor)
	for _, setting in ipairs (settings[settingsName]) do
		local plugin = processor:to_insert ():plugin (0)
		local index = 0
		for j = 0, plugin:parameter_count () - 1 do
			if plugin:parameter_is_control (j) then
				if plugin:parameter_label (j) == setting.name then
					ARDOUR.LuaAPI.set_processor_param (processor, index, setting.value)
				end
				index = index + 1
			end
		end
	end
end

local function create ()
	Session = create_session (sessionDir, sessionName, sampleRate)
	assert (Session ~= nil, "could not create a session in " .. sessionDir)
	local track = Session:new_audio_track (2, 2, nil, 1, "Noise", ARDOUR.PresentationInfo.max_order,
	                                       ARDOUR.TrackMode.Normal, true):front ()

	for position, key in ipairs (pluginOrder) do
		local info = pluginInfo (plugins[key])
		local processor = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, info.type, "")
		assert (not processor:isnil (), "Ardour could not instantiate " .. key)
		track:add_processor_by_index (processor, position - 1, nil, true)
		if key ~= "ace" then setBrackwater (processor) end
		processor:deactivate ()
	end

	local noise = ARDOUR.LuaAPI.new_luaproc (Session, "Brackwater Benchmark Noise")
	assert (not noise:isnil (), "the benchmark noise script was not found")
	track:add_processor_by_index (noise, 0, nil, true)

	ARDOUR.LuaAPI.usleep (300000)
	Session:save_state ("", false, false, false, false, false)
	print ("DONE")
	close_session ()
end

local function findPlugin (wanted)
	for route in Session:get_routes ():iter () do
		local i = 0
		while true do
			local processor = route:nth_plugin (i)
			if processor:isnil () then break end
			local insert = processor:to_insert ()
			if processor:name () == wanted.name and insert:type () == wanted.type then return processor end
			i = i + 1
		end
	end
	error ("the session has no " .. wanted.name)
end

local function measure ()
	Session = load_session (sessionDir, sessionName)
	assert (Session ~= nil, "could not open the session " .. sessionDir)
	local processor = findPlugin (plugins[pluginKey])

	local export = Session:simple_export ()
	assert (export:set_preset (floatWavPreset), "the float WAV export preset is missing")
	export:set_folder (workDir .. "/" .. settingsName .. "/export-" .. pluginKey)
	export:set_range (0, seconds * sampleRate)
	assert (export:check_outputs (), "the master bus has no outputs to export")

	processor:activate ()
	assert (export:run_export (), "the export did not run")
	-- Ardour 7.3 can crash in its own export code if the exporter outlives the session.
	export = nil
	collectgarbage ()

	local measured, stats = processor:to_insert ():get_stats (0, 0, 0, 0)
	assert (measured, "Ardour has no timing of " .. pluginKey)
	print (string.format ("RESULT %s %.3f", pluginKey, stats[3]))
	close_session ()
end

startEngine ()
if mode == "create" then
	create ()
elseif mode == "measure" then
	measure ()
else
	error ("unknown mode " .. tostring (mode))
end
