-- One step of the DAW test inside Ardour's headless Lua session tool:
--   ardour7-lua ardour-session.lua create|reload CASE TEST_DIR WORK_DIR
-- "create" builds a session with the test impulse and Brackwater on a stereo track, sets the
-- case's parameters, exports the master bus to WORK_DIR/CASE/first and saves the session.
-- "reload" opens that saved session, checks what the host restored, and exports again to
-- WORK_DIR/CASE/reloaded. Problems are printed as lines starting with "FAIL"; the last line of a
-- step that got through is "DONE".

io.stdout:setvbuf ("no")

local mode, caseName, testDir, workDir = arg[1], arg[2], arg[3], arg[4]
local setup = dofile (testDir .. "/cases.lua")

local case = setup.find (caseName)

local sessionName = "bw-" .. case.name
local sessionDir = workDir .. "/" .. case.name .. "/session"
local floatWavPreset = "6d1f3c1e-8d0b-4c1a-9f4e-2b7a5c9e0a11"
local brackwaterUri = "https://lumivane.example/plugins/brackwater"

local function fail (message)
	print ("FAIL " .. case.name .. " " .. mode .. ": " .. message)
end

local function pluginType ()
	return case.format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
end

local function startEngine ()
	ARDOUR.config ():set_hide_dummy_backend (false)
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend ~= nil, "the dummy backend is missing")
	backend:set_device_name ("Silence")
	AudioEngine:set_sample_rate (setup.sampleRate)
	AudioEngine:set_buffer_size (setup.blockSize)
	assert (AudioEngine:start (false) == 0, "the audio engine did not start")
end

-- The plug-in as Ardour's scan found it: by name and format, from the maker it claims to be.
local function findBrackwater ()
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.name == "Brackwater" and info.type == pluginType () then
			if info.creator ~= "Lumivane" then
				fail ("the plug-in's maker is '" .. info.creator .. "'")
			end
			return info
		end
	end
	return nil
end

local function normalised (id, value)
	local lowest, highest, skew = table.unpack (setup.ranges[id], 1, 3)
	local proportion = (value - lowest) / (highest - lowest)
	return proportion > 0 and proportion ^ skew or 0
end

-- VST3 parameters are addressed by their published names and set normalised.
local function vst3ParameterIndex (processor, id)
	local plugin = processor:to_insert ():plugin (0)
	local wanted = setup.ranges[id][4]
	local index = 0
	for j = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (j) then
			if plugin:parameter_label (j) == wanted then return index end
			index = index + 1
		end
	end
	fail ("no parameter named '" .. wanted .. "'")
	return nil
end

-- JUCE publishes its LV2 parameters as properties, set in plain units.
local function lv2PropertyControl (processor, id)
	local automatable = processor:to_automatable ()
	local wanted = "property-" .. brackwaterUri .. ":" .. id
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		if control:name () == wanted then return control end
	end
	fail ("no property control " .. wanted)
	return nil
end

local function applySettings (processor)
	for id, value in pairs (case.settings) do
		if case.format == "VST3" then
			local index = vst3ParameterIndex (processor, id)
			if index and not ARDOUR.LuaAPI.set_processor_param (processor, index, normalised (id, value)) then
				fail ("could not set " .. id)
			end
		else
			local control = lv2PropertyControl (processor, id)
			if control then control:set_value (value, PBD.GroupControlDisposition.NoGroup) end
		end
	end
end

-- Ardour keeps VST3 values itself, so they can be read back; JUCE's LV2 properties are not
-- reported back to the host, so for LV2 the second render is the proof of the restore.
local function checkRestoredSettings (processor)
	if case.format ~= "VST3" then return end
	for id, value in pairs (case.settings) do
		local index = vst3ParameterIndex (processor, id)
		if index then
			local restored = ARDOUR.LuaAPI.get_processor_param (processor, index)
			if math.abs (restored - normalised (id, value)) > 1.0e-3 then
				fail (string.format ("%s came back as %.5f (normalised), not %.5f", id, restored, normalised (id, value)))
			end
		end
	end
end

local function findInsertedBrackwater ()
	for route in Session:get_routes ():iter () do
		local i = 0
		while true do
			local processor = route:nth_plugin (i)
			if processor:isnil () then break end
			if processor:name () == "Brackwater" then return processor end
			i = i + 1
		end
	end
	return nil
end

local function exportTo (folder)
	local export = Session:simple_export ()
	if not export:set_preset (floatWavPreset) then fail ("the float WAV export preset is missing") end
	export:set_folder (folder)
	export:set_range (0, setup.renderLength)
	if not export:check_outputs () then fail ("the master bus has no outputs to export") end
	if not export:run_export () then fail ("the export did not run") end
	-- Ardour 7.3 can crash in its own export code if the exporter outlives the session.
	export = nil
	collectgarbage ()
end

local function create ()
	local info = findBrackwater ()
	if not info then
		fail ("Ardour does not list Brackwater as " .. case.format)
		return
	end

	Session = create_session (sessionDir, sessionName, setup.sampleRate)
	assert (Session ~= nil, "could not create a session in " .. sessionDir)

	local tracks = Session:new_audio_track (2, 2, nil, 1, "Impulse", ARDOUR.PresentationInfo.max_order,
	                                        ARDOUR.TrackMode.Normal, true)
	local track = tracks:front ()

	local brackwater = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, pluginType (), "")
	if brackwater:isnil () then
		fail ("Ardour could not instantiate the plug-in")
		close_session ()
		return
	end
	track:add_processor_by_index (brackwater, 0, nil, true)

	local impulse = ARDOUR.LuaAPI.new_luaproc (Session, "Brackwater Test Impulse")
	assert (not impulse:isnil (), "the test impulse script was not found")
	track:add_processor_by_index (impulse, 0, nil, true)
	ARDOUR.LuaAPI.set_processor_param (impulse, 0, setup.impulseAt)
	ARDOUR.LuaAPI.set_processor_param (impulse, 1, setup.impulseLevel)

	applySettings (brackwater)
	-- Let the parameter ramps settle while the engine runs, before the transport rolls.
	ARDOUR.LuaAPI.usleep (300000)

	exportTo (workDir .. "/" .. case.name .. "/first")
	Session:save_state ("", false, false, false, false, false)
	print ("DONE")
	close_session ()
end

local function reload ()
	Session = load_session (sessionDir, sessionName)
	assert (Session ~= nil, "could not open the saved session " .. sessionDir)

	local brackwater = findInsertedBrackwater ()
	if not brackwater then
		fail ("the reloaded session has no Brackwater")
		close_session ()
		return
	end
	checkRestoredSettings (brackwater)
	ARDOUR.LuaAPI.usleep (300000)

	exportTo (workDir .. "/" .. case.name .. "/reloaded")
	print ("DONE")
	close_session ()
end

startEngine ()
if mode == "create" then
	create ()
elseif mode == "reload" then
	reload ()
else
	fail ("unknown mode")
end
