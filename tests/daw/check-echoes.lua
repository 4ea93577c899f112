-- Checks what Ardour exported for one case of the DAW test:
--   ardour7-lua check-echoes.lua CASE TEST_DIR WORK_DIR [OTHER_CASE]
-- The impulse must come back as repeats spaced exactly by the case's delay, each quieter than the
-- last by the loop gain, with silence in between, on both channels; and the render of the reloaded
-- session must equal the first one. With an automated Feedback the loop gain of each repeat is the
-- one the automation gives at the time it went round the loop. Given OTHER_CASE (the same case in
-- the other plug-in format), the two must render the same audio. Problems are printed as lines
-- starting with "FAIL".

io.stdout:setvbuf ("no")

local caseName, testDir, workDir, otherCaseName = arg[1], arg[2], arg[3], arg[4]
local setup = dofile (testDir .. "/cases.lua")

local case = setup.find (caseName)

-- Half the wet share (dry/wet 0.5) of the 0.5 impulse; each later repeat passes the loop gain
-- (feedback 0.5) and the feedback shaper's 0.98 once more.
local firstEchoArea = setup.impulseLevel * case.settings.dryWet
local shaperGain = 0.98

-- The loop gain at a sample: the automated value from automationAt on, when the case has one.
local function feedbackAt (sample)
	if case.kind == "automation" and sample >= setup.automationAt then return setup.automatedFeedback end
	return case.settings.feedback
end
local echoesChecked = 3
-- Short windows: the loop high-pass gives every later repeat a long, faint negative tail that
-- would otherwise be counted against its area.
local windowBefore, windowAfter = 2, 12
local silenceLimit = 0.01

local failures = 0
local function fail (message)
	failures = failures + 1
	print ("FAIL " .. case.name .. ": " .. message)
end

-- A 32-bit float WAV (Ardour writes a broadcast WAV: RIFF chunks, "data" among them).
local function readFloatWav (path)
	local file = io.open (path, "rb")
	if not file then return nil, "no file " .. path end
	local bytes = file:read ("a")
	file:close ()

	if bytes:sub (1, 4) ~= "RIFF" or bytes:sub (9, 12) ~= "WAVE" then return nil, path .. " is not a WAV file" end

	local channels, bits, format, data
	local position = 13
	while position + 8 <= #bytes do
		local id, size = bytes:sub (position, position + 3), string.unpack ("<I4", bytes, position + 4)
		if id == "fmt " then
			format, channels = string.unpack ("<I2I2", bytes, position + 8)
			bits = string.unpack ("<I2", bytes, position + 22)
		elseif id == "data" then
			data = { first = position + 8, size = size }
		end
		position = position + 8 + size + (size % 2)
	end

	if not data or not channels then return nil, path .. " lacks a fmt or data chunk" end
	if bits ~= 32 or (format ~= 3 and format ~= 0xFFFE) then return nil, path .. " is not 32-bit float" end

	local frames = data.size // (4 * channels)
	local samples = {}
	for c = 1, channels do samples[c] = {} end
	local offset = data.first
	for n = 0, frames - 1 do
		for c = 1, channels do
			samples[c][n], offset = string.unpack ("<f", bytes, offset)
		end
	end
	return { channels = channels, frames = frames, samples = samples }
end

local function largestMagnitude (channel, from, to)
	local largest, at = 0, from
	for n = math.max (from, 0), to - 1 do
		local magnitude = math.abs (channel[n] or 0)
		if magnitude > largest then largest, at = magnitude, n end
	end
	return largest, at
end

local function area (channel, from, to)
	local sum = 0
	for n = from, to - 1 do sum = sum + (channel[n] or 0) end
	return sum
end

local function checkChannel (render, c, label)
	local channel = render.samples[c]
	local spacing = math.floor (case.echoMs * setup.sampleRate / 1000 + 0.5)
	local impulse = setup.impulseAt
	local where = label .. " channel " .. c

	local before = largestMagnitude (channel, 0, impulse)
	if before > 1.0e-4 then fail (string.format ("%s: %.5f before the impulse", where, before)) end

	local dry = channel[impulse] or 0
	local expectedDry = setup.impulseLevel * (1 - case.settings.dryWet)
	if math.abs (dry - expectedDry) > 0.005 then
		fail (string.format ("%s: dry impulse %.5f, expected %.5f", where, dry, expectedDry))
	end

	local previousArea
	local quietFrom = impulse + 1
	for k = 1, echoesChecked do
		local expectedAt = impulse + k * spacing
		local from, to = expectedAt - windowBefore, expectedAt + windowAfter

		local gap = largestMagnitude (channel, quietFrom, from)
		if gap > silenceLimit then
			fail (string.format ("%s: %.4f between repeats %d and %d", where, gap, k - 1, k))
		end

		local peak, peakAt = largestMagnitude (channel, from, to)
		if peakAt < expectedAt or peakAt > expectedAt + 3 then
			fail (string.format ("%s: repeat %d peaks at sample %d, expected %d", where, k, peakAt, expectedAt))
		end

		local echoArea = area (channel, from, to)
		if k == 1 then
			if math.abs (echoArea - firstEchoArea) > 0.12 * firstEchoArea then
				fail (string.format ("%s: first repeat carries %.4f, expected %.4f", where, echoArea, firstEchoArea))
			end
		else
			local ratio = echoArea / previousArea
			local repeatRatio = feedbackAt (impulse + (k - 1) * spacing) * shaperGain
			if math.abs (ratio - repeatRatio) > 0.12 * repeatRatio then
				fail (string.format ("%s: repeat %d is %.3f of the one before, expected %.3f", where, k, ratio, repeatRatio))
			end
		end
		if c == 1 and label == "first" then
			print (string.format ("%s: repeat %d at %.2f ms, peak %.4f, area %.4f", case.name, k,
			                      (peakAt - impulse) * 1000 / setup.sampleRate, peak, echoArea))
		end

		previousArea = echoArea
		quietFrom = to
	end
end

local function checkRender (render, label)
	if render.channels ~= 2 then fail (label .. " has " .. render.channels .. " channels, expected 2") return end
	if render.frames < setup.renderLength then fail (label .. " is shorter than the export range") return end
	for c = 1, 2 do checkChannel (render, c, label) end
end

local function checkSameAudio (first, other, what)
	local largest = 0
	for c = 1, math.min (first.channels, other.channels) do
		for n = 0, math.min (first.frames, other.frames) - 1 do
			largest = math.max (largest, math.abs (first.samples[c][n] - other.samples[c][n]))
		end
	end
	if largest > 1.0e-4 then
		fail (string.format ("%s renders differently (largest difference %.5f)", what, largest))
	end
end

local function renderPath (name, label)
	return string.format ("%s/%s/%s/bw-%s.wav", workDir, name, label, name)
end

local renders = {}
for _, label in ipairs { "first", "reloaded" } do
	local render, problem = readFloatWav (renderPath (case.name, label))
	if render then
		checkRender (render, label)
		renders[label] = render
	else
		fail (problem)
	end
end

if renders.first and renders.reloaded then checkSameAudio (renders.first, renders.reloaded, "the reloaded session") end

if otherCaseName and renders.first then
	local other, problem = readFloatWav (renderPath (otherCaseName, "first"))
	if other then checkSameAudio (renders.first, other, otherCaseName) else fail (problem) end
end

print (string.format ("%s: %s", case.name, failures == 0 and "echo times and levels as set" or (failures .. " problems")))
