// Seen only by the sources of the core library: every Qt Widgets header includes this one first.
#error "A core library file includes a Qt Widgets header: widgets belong to tarv_ui"
