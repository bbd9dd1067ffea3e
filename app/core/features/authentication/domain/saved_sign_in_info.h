#pragma once

#include <QStringList>
#include <QtGlobal>

#include <optional>

// What a sign-in left in the store for the next start: the report type last saved and the
// signed-in user ([company id, user id]); each absent when never stored.
struct SavedSignInInfo
{
    std::optional<qint64> reportTypeIndex;
    std::optional<QStringList> userInfo;
};
