-- Run by ardour7-lua (see run-in-ardour): a session with one stereo track, the plug-in on it, the
-- factory preset "Vocals" loaded as a user loads it, and every parameter read back through
-- Ardour's own controls.
dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "plugin_on_track.lua")
AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (os.getenv ("VARDEL_ARDOUR_SESSION"), "preset", 48000)
assert (session, "Ardour could not create the session")

local track, proc = vardel_track_with_plugin ("Vocal")
local plugin = proc:to_insert ():plugin (0)

local preset = plugin:preset_by_label ("Vocals")
assert (preset, "no factory preset \"Vocals\"")
assert (plugin:load_preset (preset), "loading \"Vocals\" failed")
print ("loaded " .. preset.label)
-- Ardour's controls follow while its engine runs a few blocks.
ARDOUR.LuaAPI.usleep (300000)

local expected = { ["Effect amount"] = 69.6875, ["Delta"] = 0, ["Bypass"] = 0, ["Learn mode"] = 1,
                   ["Lower Limit"] = 200, ["Upper Limit"] = 10000 }
local input, seen = 0, {}
for i = 0, plugin:parameter_count () - 1 do
  if plugin:parameter_is_input (i) then
    local label = plugin:parameter_label (i)
    local value = ARDOUR.LuaAPI.get_processor_param (proc, input, true)
    input = input + 1
    print (string.format ("%s = %.6f", label, value))
    local want = expected[label]
    -- Ardour keeps normalised values as single-precision floats.
    if want ~= nil then
      assert (math.abs (value - want) <= 1e-4 * math.max (1, want), label .. " is not the preset's")
      seen[label] = true
    end
  end
end
for label, _ in pairs (expected) do assert (seen[label], label .. " was not found") end
print ("VOCALS READ BACK")
