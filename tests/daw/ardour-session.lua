-- One step of the DAW test inside Ardour's headless Lua session tool:
--   ardour7-lua ardour-session.lua create|reload CASE TEST_DIR WORK_DIR
-- "create" builds a session with the test impulse and Brackwater on a stereo track, sets the
-- case's parameters (or loads every factory preset from Ardour's preset menu, or adds an
-- automation lane on Feedback), exports the master bus to WORK_DIR/CASE/first and saves the
-- session. "reload" opens that saved session, checks what the host restored, and exports again to
-- WORK_DIR/CASE/reloaded. After each step the controls of Ardour's generic plug-in window must
-- show the values the plug-in runs with. Problems are printed as lines starting with "FAIL"; the
-- last line of a step that got through is "DONE".

io.stdout:setvbuf ("no")

local mode, caseName, testDir, workDir = arg[1], arg[2], arg[3], arg[4]
local setup = dofile (testDir .. "/cases.lua")
local lv2State = dofile (testDir .. "/lv2-state.lua")

local case = setup.find (caseName)

local sessionName = "bw-" .. case.name
local sessionDir = workDir .. "/" .. case.name .. "/session"
local floatWavPreset = "6d1f3c1e-8d0b-4c1a-9f4e-2b7a5c9e0a11"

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
	local lowest, highest, skew = table.unpack (setup.parameters[id], 1, 3)
	local proportion = (value - lowest) / (highest - lowest)
	return proportion > 0 and proportion ^ skew or 0
end

-- A value as the host holds it: VST3 parameters are normalised, LV2 control ports are in the
-- plug-in's own units.
local function hostValue (id, value)
	return case.format == "VST3" and normalised (id, value) or value
end

-- A parameter's place among the plug-in's controls as Ardour counts them (the index its Lua API
-- takes) and its port or parameter number, found by the name it is published under.
local function findControl (processor, id)
	local plugin = processor:to_insert ():plugin (0)
	local wanted = setup.parameters[id][4]
	local index = 0
	for j = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (j) then
			if plugin:parameter_is_input (j) and plugin:parameter_label (j) == wanted then return index, j end
			index = index + 1
		end
	end
	fail ("no control named '" .. wanted .. "'")
	return nil
end

-- The automation control behind a parameter's control in Ardour's generic plug-in window.
local function automationControl (processor, id)
	local _, number = findControl (processor, id)
	if not number then return nil end
	local parameter = Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, number)
	return processor:to_automatable ():automation_control (parameter, false)
end

-- What the generic plug-in window shows for the parameter.
local function shownValue (processor, id)
	local control = automationControl (processor, id)
	return control and control:get_value ()
end

-- Every parameter's control must show the value the plug-in runs with.
local function checkControls (processor, expected, when)
	for id, description in pairs (setup.parameters) do
		local value = expected[id]
		if value == nil then value = description[5] end
		local shown = shownValue (processor, id)
		local tolerance = 1.0e-3 * (case.format == "VST3" and 1 or (description[2] - description[1]))
		if shown and math.abs (shown - hostValue (id, value)) > tolerance then
			fail (string.format ("%s: %s shows %.5f, the plug-in runs with %.5f", when, id, shown, hostValue (id, value)))
		end
	end
end

local function applySettings (processor)
	for id, value in pairs (case.settings) do
		local index = findControl (processor, id)
		if index and not ARDOUR.LuaAPI.set_processor_param (processor, index, hostValue (id, value)) then
			fail ("could not set " .. id)
		end
	end
end

-- A factory preset's values, read from the file the plug-in was built from.
local function factoryPresetValues (name)
	local file = io.open (testDir .. "/../../presets/" .. name .. ".bw", "r")
	if not file then
		fail ("no factory preset file for " .. name)
		return {}
	end
	local values = {}
	for id, value in file:read ("a"):gmatch ('<PARAM id="(%w+)" value="([^"]+)"') do
		values[id] = tonumber (value)
	end
	file:close ()
	return values
end

local function factoryPresetNames ()
	local names = {}
	for path in io.popen ('ls "' .. testDir .. '/../../presets"'):lines () do
		local name = path:match ("^(.*)%.bw$")
		if name then names[#names + 1] = name end
	end
	return names
end

-- Loads a preset as Ardour's preset menu does; false when the menu does not offer it.
local function loadHostPreset (processor, name)
	local plugin = processor:to_insert ():plugin (0)
	local preset = plugin:preset_by_label (name)
	if not preset or not preset.valid then return false end
	return plugin:load_preset (preset)
end

-- Every factory preset is in the host's menu and, loaded from it, shows its own values; the
-- case's preset is loaded last.
local function loadEveryFactoryPreset (processor)
	for _, name in ipairs (factoryPresetNames ()) do
		if loadHostPreset (processor, name) then
			ARDOUR.LuaAPI.usleep (100000)
			checkControls (processor, factoryPresetValues (name), "after loading " .. name .. " from the host's menu")
		else
			fail ("the host's preset menu does not offer " .. name)
		end
	end
	if not loadHostPreset (processor, setup.presetName) then fail ("could not load " .. setup.presetName) end
	ARDOUR.LuaAPI.usleep (100000)
end

-- An automation lane on Feedback: the case's value, then from automationAt on a lower one.
local function automateFeedback (processor)
	local list, curve = ARDOUR.LuaAPI.plugin_automation (processor, findControl (processor, "feedback"))
	if list:isnil () then
		fail ("Feedback has no automation lane")
		return
	end
	local before, after = hostValue ("feedback", case.settings.feedback), hostValue ("feedback", setup.automatedFeedback)
	curve:add (Temporal.timepos_t (0), before, false, true)
	curve:add (Temporal.timepos_t (setup.automationAt - setup.automationRamp), before, false, true)
	curve:add (Temporal.timepos_t (setup.automationAt), after, false, true)
	automationControl (processor, "feedback"):set_automation_state (ARDOUR.AutoState.Play)
end

-- With the playhead past the change, the control shows the automated value.
local function checkAutomatedControl (processor)
	Session:request_locate (setup.automationAt + setup.sampleRate, false, ARDOUR.LocateTransportDisposition.MustStop,
	                        ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep (500000)
	local expected = {}
	for id, value in pairs (case.settings) do expected[id] = value end
	expected.feedback = setup.automatedFeedback
	checkControls (processor, expected, "while the automation plays")
end

-- The LV2 state Ardour saved last (the plug-in's own blob) must name the preset: the name
-- reaches the plug-in only through the preset's state, so this shows the plug-in took it.
local function checkSavedLv2StateNames (presetName)
	local state, newest = lv2State.newestDocument (sessionDir)
	if not state then
		fail ("Ardour saved no LV2 state")
		return
	end
	if not state:find ('metaLoadedPresetName="' .. presetName .. '"', 1, true) then
		fail ("the plug-in's saved state does not name " .. presetName .. " (" .. newest .. ")")
	end
end

-- The values the plug-in should run with once the case's steps are done.
local function settledValues ()
	if case.kind == "preset" then return factoryPresetValues (setup.presetName) end
	return case.settings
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

-- A preset case has no render to judge (the unit tests compare a preset loaded from the host's
-- menu with one loaded from the editor, sample for sample), so it leaves Ardour's export, and
-- the crash Ardour 7.3 sometimes has in it, alone.
local function exportTo (folder)
	if case.kind == "preset" then return end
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

	checkControls (brackwater, {}, "after instantiation")
	if case.kind == "preset" then
		loadEveryFactoryPreset (brackwater)
	else
		applySettings (brackwater)
	end
	-- Let the parameter ramps settle while the engine runs, before the transport rolls.
	ARDOUR.LuaAPI.usleep (300000)
	checkControls (brackwater, settledValues (), "before the first render")
	if case.kind == "automation" then automateFeedback (brackwater) end

	exportTo (workDir .. "/" .. case.name .. "/first")
	Session:save_state ("", false, false, false, false, false)
	if case.kind == "preset" and case.format == "LV2" then checkSavedLv2StateNames (setup.presetName) end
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
	ARDOUR.LuaAPI.usleep (300000)
	if case.kind == "automation" then
		if automationControl (brackwater, "feedback"):automation_state () ~= ARDOUR.AutoState.Play then
			fail ("the Feedback automation was not restored")
		end
	else
		checkControls (brackwater, settledValues (), "after the session reload")
	end

	exportTo (workDir .. "/" .. case.name .. "/reloaded")
	if case.kind == "automation" then checkAutomatedControl (brackwater) end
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
