-- Opens the session in this folder, saved with the 0.0.1 LV2 build, with the build under test:
--   ardour7-lua load-fixture.lua TEST_DIR SESSION_DIR
-- SESSION_DIR is a copy of the session that Ardour may write to. Ardour's generic controls must
-- show the saved values; the plug-in must run with them and still know the preset it came
-- from, which the state it gives when the session is saved again tells. Problems are printed as
-- lines starting with "FAIL"; the last line of a check that got through is "DONE".

io.stdout:setvbuf ("no")

local testDir, sessionDir = arg[1], arg[2]
local setup = dofile (testDir .. "/cases.lua")
local lv2State = dofile (testDir .. "/lv2-state.lua")
local expected = dofile (testDir .. "/saved-session/expected.lua")

local function fail (message)
	print ("FAIL saved session: " .. message)
end

ARDOUR.config ():set_hide_dummy_backend (false)
assert (AudioEngine:set_backend ("None (Dummy)", "", "") ~= nil, "the dummy backend is missing")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (1024)
assert (AudioEngine:start (false) == 0, "the audio engine did not start")

Session = load_session (sessionDir, expected.sessionName)
assert (Session ~= nil, "could not open the saved session " .. sessionDir)

local brackwater
for route in Session:get_routes ():iter () do
	local processor = route:nth_plugin (0)
	if not processor:isnil () and processor:name () == "Brackwater" then brackwater = processor end
end

if not brackwater then
	fail ("the session has no Brackwater")
else
	ARDOUR.LuaAPI.usleep (300000)
	local plugin = brackwater:to_insert ():plugin (0)
	local shown = {}
	for j = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (j) and plugin:parameter_is_input (j) then
			local parameter = Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, j)
			shown[plugin:parameter_label (j)] = brackwater:to_automatable ():automation_control (parameter, false):get_value ()
		end
	end

	Session:save_state ("", false, false, false, false, false)
	local document = lv2State.newestDocument (sessionDir) or ""

	if not document:find ('metaLoadedPresetName="' .. expected.presetName .. '"', 1, true) then
		fail ("the plug-in's state does not name " .. expected.presetName)
	end

	for id, description in pairs (setup.parameters) do
		local lowest, highest, label = description[1], description[2], description[4]
		local value = expected.values[label]
		local tolerance = 1.0e-4 * (highest - lowest)
		if not shown[label] then
			fail ("Ardour shows no control " .. label)
		elseif math.abs (shown[label] - value) > tolerance then
			fail (string.format ("%s shows %.5f, the session holds %.5f", label, shown[label], value))
		end
		local inState = tonumber (document:match ('<PARAM id="' .. id .. '" value="([^"]+)"') or "")
		if not inState or math.abs (inState - value) > tolerance then
			fail (string.format ("the plug-in runs with %s = %s, the session holds %.5f", id, tostring (inState), value))
		end
	end
end

print ("DONE")
close_session ()
