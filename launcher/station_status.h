#pragma once

// `tarv-printer --status`: prints the station's state for its user (who is signed in, the printer,
// the last answered poll, the reports that wait or are held, its process, and the health with its
// reason) without a display and without touching a running station or its files. The exit
// status is 0 only when the station is printing normally.
int printStationStatus();
