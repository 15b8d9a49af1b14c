-- Run by ardour7-lua for the GUI test: a saved session with one stereo track and the plug-in on it,
-- made as the headless test makes its own. Prints the ids Ardour's GUI names the plug-in's window by.
dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "plugin_on_track.lua")
AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (os.getenv ("VARDEL_ARDOUR_SESSION"), "editor", 48000)
assert (session, "Ardour could not create the session")

local track, proc = vardel_track_with_plugin ("Vocal")
Session:save_state ("", false, false, false, false, false)
print ("route " .. track:to_stateful ():id ():to_s ())
print ("processor " .. proc:to_stateful ():id ():to_s ())
