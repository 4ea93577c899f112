-- Made the saved session in this folder, with the LV2 build of version 0.0.1 installed:
--   ardour7-lua make-fixture.lua TEST_DIR SESSION_DIR
-- A stereo track with Brackwater, Ardour's preset menu's "Dub Echo" loaded, then every control
-- moved away from both the preset and the default; the session saved. load-fixture.lua checks
-- that a later build opens it with these values and this preset name.

io.stdout:setvbuf ("no")

local testDir, sessionDir = arg[1], arg[2]
local expected = dofile (testDir .. "/saved-session/expected.lua")

ARDOUR.config ():set_hide_dummy_backend (false)
assert (AudioEngine:set_backend ("None (Dummy)", "", "") ~= nil, "the dummy backend is missing")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (1024)
assert (AudioEngine:start (false) == 0, "the audio engine did not start")

local info
for candidate in ARDOUR.LuaAPI.list_plugins ():iter () do
	if candidate.name == "Brackwater" and candidate.type == ARDOUR.PluginType.LV2 then info = candidate end
end
assert (info, "Ardour does not list Brackwater as LV2")

Session = create_session (sessionDir, expected.sessionName, 48000)
assert (Session ~= nil, "could not create the session")
local track = Session:new_audio_track (2, 2, nil, 1, "Echoes", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local brackwater = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, ARDOUR.PluginType.LV2, "")
assert (not brackwater:isnil (), "could not instantiate Brackwater")
track:add_processor_by_index (brackwater, 0, nil, true)

local plugin = brackwater:to_insert ():plugin (0)
assert (plugin:load_preset (plugin:preset_by_label (expected.presetName)), "could not load " .. expected.presetName)
ARDOUR.LuaAPI.usleep (200000)

local index = 0
for j = 0, plugin:parameter_count () - 1 do
	if plugin:parameter_is_control (j) and plugin:parameter_is_input (j) then
		local value = expected.values[plugin:parameter_label (j)]
		if value then assert (ARDOUR.LuaAPI.set_processor_param (brackwater, index, value), "could not set " .. plugin:parameter_label (j)) end
	end
	if plugin:parameter_is_control (j) then index = index + 1 end
end
ARDOUR.LuaAPI.usleep (300000)

Session:save_state ("", false, false, false, false, false)
print ("DONE")
close_session ()
