#pragma once

struct SqliteSchema;

// The layout of the station's state file by version. A change to it adds a step and a fixture
// of the version before, so that its test migrates a real older file.
const SqliteSchema &stateFileSchema();
