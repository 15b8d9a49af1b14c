-- Run by ardour7-lua for the GUI test: a saved session with one stereo track and the plug-in on it,
-- made as the headless test makes its own. Prints the ids Ardour's GUI names the plug-in's window by.
AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (os.getenv ("VARDEL_ARDOUR_SESSION"), "editor", 48000)
assert (session, "Ardour could not create the session")

local tracks = Session:new_audio_track (2, 2, nil, 1, "Vocal", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local id = nil
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
  if info.type == ARDOUR.PluginType.VST3 and info.name == "VardelOrvanthe" then id = info.unique_id end
end
assert (id, "Ardour did not find the plug-in")
local proc = ARDOUR.LuaAPI.new_plugin (Session, id, ARDOUR.PluginType.VST3, "")
assert (not proc:isnil (), "Ardour did not load the plug-in")
assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "the plug-in did not go on the track")
Session:save_state ("", false, false, false, false, false)
print ("route " .. track:to_stateful ():id ():to_s ())
print ("processor " .. proc:to_stateful ():id ():to_s ())
