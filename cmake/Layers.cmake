# The code's layers, lowest first; the build links each folder's library only
# to the layers below it, and the Layers test keeps every include so. Folders
# of one rank do not include each other.
set(WRIGGLE_LAYERS
  "engine synth"   # the platform (only it knows SDL); our sound synthesiser
  "core"           # level grid, cell codes, level files
  "rules"          # one rule state and a pure step
  "fx audio"       # effects and camera; sound
  "mechanisms"     # the level's objects as the scene shows them
  "scene"          # builds a level's scene and keeps it in step
  "gameplay"       # the controller: moves, the worm, winning
  "undo_hint"      # undo and hints
  "flow"           # which level is played, progress, the store
  "services"       # analytics, remote settings, advertising
  "shop"           # skins and coins
  "ui"             # panels, HUD, screens
  "game"           # one game: the scene of every component; solver, generator
  "app"            # the program and its subcommands
)
# Includes allowed to run up the layers, as "from>to": none. The layer above
# attaches to hooks the lower one declares (PlayHost, ScenePlay, LevelSides);
# the test fails on any upward include not listed here, and on a listed one
# that no longer runs.
set(WRIGGLE_LAYER_DEBT
)
