#pragma once

// The station's HTTP requests that have not been answered yet: replies of the network managers
// owned by the application object that are still running. A reply counts until the UI thread
// has taken in its end, so a count of 0 means no answer is on its way to the station either.
int requestsInFlight();
