#pragma once

#include <QString>

// A safety net for texts that leave the station's memory (log records, error reports): bearer
// tokens, Authorization headers and password-like key/value pairs are replaced by "[Filtered]".
// Callers must still never put secrets into such texts in the first place.
QString scrubSecrets(const QString &text);
