-- The plug-in's own state inside what Ardour saved of an LV2 session, for the DAW tests.
local lv2State = {}

-- JUCE's own base64 (MemoryBlock::toBase64Encoding): the byte count, a full stop, then six bits
-- a character, least significant bit first.
function lv2State.decodeJuceBase64 (text)
	local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
	local size, body = text:match ("^(%d+)%.(.*)$")
	if not size then return "" end
	local bytes = {}
	for i = 1, tonumber (size) do bytes[i] = 0 end
	local bit = 0
	for character in body:gmatch (".") do
		local value = (alphabet:find (character, 1, true) or 1) - 1
		for b = 0, 5 do
			local at = bit + b
			if (value >> b) & 1 == 1 and at // 8 < #bytes then
				bytes[at // 8 + 1] = bytes[at // 8 + 1] | (1 << (at % 8))
			end
		end
		bit = bit + 6
	end
	local characters = {}
	for i, byte in ipairs (bytes) do characters[i] = string.char (byte) end
	return table.concat (characters)
end

-- The state document (the host blob's XML text) of the state Ardour saved last in the session
-- folder, and the file it came from; nil when there is none.
function lv2State.newestDocument (sessionDir)
	local newest
	for path in io.popen ('find "' .. sessionDir .. '/plugins" -name state.ttl | sort -V'):lines () do newest = path end
	local file = newest and io.open (newest, "r")
	if not file then return nil end
	local encoded = file:read ("a"):match ('StateString>%s+"([^"]+)"')
	file:close ()
	return encoded and lv2State.decodeJuceBase64 (encoded) or "", newest
end

return lv2State
