-- Run by ardour7-lua (see run-in-ardour): "From Play to Stop" in a real DAW. Two tracks with the
-- plug-in: "Material" monitors its input (the Dummy backend's pink noise), "Empty" plays its empty
-- playlist (silence). Ardour's own locate during playback, and a pass over silence, leave
-- learning open; a real stop after a pass over sound learns (pink noise rings at no resonance, so
-- it learns no cut: what counts is that learning completes). What each instance has learned is
-- read from the state Ardour saves for it.
dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "plugin_on_track.lua")
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend:set_device_name ("Pink Noise") == 0, "the Dummy backend has no pink noise")
local path = os.getenv ("VARDEL_ARDOUR_SESSION")
local session = create_session (path, "transport", 48000)
assert (session, "Ardour could not create the session")

local id = vardel_plugin_id ()

local function track_with_plugin (name, monitoring)
  local track, proc = vardel_track_with_plugin (name, id)
  -- "Learn mode" (the fourth input parameter): "From Play to Stop".
  assert (ARDOUR.LuaAPI.set_processor_param (proc, 3, 1), "\"Learn mode\" could not be set")
  track:monitoring_control ():set_value (monitoring, PBD.GroupControlDisposition.NoGroup)
  return track
end
local material = track_with_plugin ("Material", ARDOUR.MonitorChoice.MonitorInput)
local empty = track_with_plugin ("Empty", ARDOUR.MonitorChoice.MonitorDisk)

local function decode_base64 (text)
  local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
  local value = {}
  for i = 1, #alphabet do value[alphabet:sub (i, i)] = i - 1 end
  local out, bits, count = {}, 0, 0
  for c in text:gmatch ("[%w+/]") do
    bits = bits * 64 + value[c]
    count = count + 6
    if count >= 8 then
      count = count - 8
      out[#out + 1] = string.char ((bits >> count) & 0xff)
      bits = bits & ((1 << count) - 1)
    end
  end
  return table.concat (out)
end

-- Whether each instance has completed learning (its state document's "filtersSetup"), and how
-- many bands it cuts with, as the session file stores them.
local function learned ()
  Session:save_state ("", false, false, false, false, false)
  local file = assert (io.open (path .. "/transport.ardour"))
  local xml = file:read ("a")
  file:close ()
  local result = {}
  for route in xml:gmatch ("<Route .-</Route>") do
    local name = route:match ('name="([^"]*)"')
    local chunk = route:match ("<chunk>([^<]*)</chunk>")
    if chunk and (name == "Material" or name == "Empty") then
      local document = decode_base64 (chunk)
      local setup = document:match ('"filtersSetup":(%a+)')
      assert (setup, name .. ": no state document in the saved chunk")
      local bands = 0
      for _ in document:gmatch ('"e":true') do bands = bands + 1 end
      result[name] = { complete = setup == "true", bands = bands }
    end
  end
  assert (result.Material and result.Empty, "the saved session lacks an instance")
  return result
end

local function expect (when, material_complete, empty_complete)
  local state = learned ()
  print (string.format ("%s: Material %s (%d bands), Empty %s", when,
                        state.Material.complete and "learned" or "learning", state.Material.bands,
                        state.Empty.complete and "learned" or "learning"))
  assert (state.Material.complete == material_complete, when .. ": Material is not as expected")
  assert (state.Empty.complete == empty_complete, when .. ": Empty is not as expected")
  return state
end

local function wait (seconds) ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000)) end
local function roll ()
  Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  wait (0.3)
  assert (Session:transport_rolling (), "the transport did not roll")
end

wait (0.3)
expect ("before playing", false, false)

-- Home during playback, then a click on the timeline: each is a locate, the transport rolls on.
roll ()
wait (1.5)
Session:goto_start (true)
wait (1.0)
Session:request_locate (24000, false, ARDOUR.LocateTransportDisposition.MustRoll,
                        ARDOUR.TransportRequestSource.TRS_UI)
wait (1.0)
assert (Session:transport_rolling (), "the transport stopped at a locate")
expect ("after two locates while rolling", false, false)

-- The real stop: Material has heard sound and learns; Empty has heard only silence.
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait (1.5)
expect ("a second and a half after the stop", true, false)

-- Empty's next pass plays sound (its input now), and its stop learns.
empty:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
roll ()
wait (1.5)
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait (1.5)
expect ("after a pass over sound on Empty", true, true)
print ("FROM PLAY TO STOP LEARNED AT THE REAL STOP")
