# Every default of the program in one place. simulation/defaults.h.in puts them into the
# programs' table (kDefaults), packaging/ into the man pages; the texts are the fields'
# texts as the window starts with them.
set(WORMDANCE_DEFAULT_NWORMS "1")        # "N worms"
set(WORMDANCE_DEFAULT_SIDE "5")          # "Pixel size"
set(WORMDANCE_DEFAULT_LENGTH "5")        # "Length"
set(WORMDANCE_DEFAULT_LASTVAL "0.75")    # "* lastVal"
set(WORMDANCE_DEFAULT_INTERVAL "50")     # "Interval", milliseconds between ticks
set(WORMDANCE_DEFAULT_FADE "1.5")        # "Fade factor"
set(WORMDANCE_PICTURE_EDGE 553)          # the square picture's edge, in pixels
