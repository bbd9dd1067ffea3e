// Seen only by the sources of the core library: every Qt Widgets header includes this one first.
#error "A core library file includes a Qt Widgets header: widget code belongs to the ui library (tarv_ui)."
