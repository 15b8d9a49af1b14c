-- What the Ardour scripts share, loaded with dofile from the script's own folder: the plug-in as
-- Ardour's scan lists it, and a new stereo track with the plug-in as its first processor.
function vardel_plugin_id ()
  for info in ARDOUR.LuaAPI.list_plugins ():iter () do
    if info.type == ARDOUR.PluginType.VST3 and info.name == "VardelOrvanthe" then return info.unique_id end
  end
  assert (false, "Ardour did not find the plug-in")
end

-- Returns the track and the plug-in's processor.
function vardel_track_with_plugin (name, id)
  local tracks = Session:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true)
  local track = tracks:front ()
  local proc = ARDOUR.LuaAPI.new_plugin (Session, id or vardel_plugin_id (), ARDOUR.PluginType.VST3, "")
  assert (not proc:isnil (), "Ardour did not load the plug-in")
  assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "the plug-in did not go on the track")
  return track, proc
end
